#!/usr/bin/python3
"""A broken or hostile network camera whose MJPEG stream has no end to a part.

usage: hostile_mjpeg_server.py PORT MODE
MODE huge-length: a part that declares Content-Length: 2000000000;
MODE no-boundary: multipart/x-mixed-replace without a boundary, one "--"
line and a body that never meets CR LF "--".
Either way the body then flows as fast as the client takes it, up to 512 MB
per connection. PORT 0 picks a free port; the port is printed as the first
output line, and the server serves until its standard input closes.
"""
import socket
import sys
import threading

LIMIT = 512 * 1024 * 1024

HEADS = {
    "huge-length": b"HTTP/1.0 200 OK\r\n"
                   b"Content-Type: multipart/x-mixed-replace;boundary=frame\r\n\r\n"
                   b"--frame\r\nContent-Type: image/jpeg\r\nContent-Length: 2000000000\r\n\r\n",
    "no-boundary": b"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace\r\n\r\n"
                   b"--\r\nContent-Type: image/jpeg\r\n\r\n",
}


def serve(connection, head):
    # JPEG's start, then bytes that never hold CR LF "--".
    body = bytes(range(256)) * 256
    try:
        connection.recv(4096)
        connection.sendall(head + b"\xff\xd8")
        sent = 0
        while sent < LIMIT:
            connection.sendall(body)
            sent += len(body)
    except OSError:
        pass
    finally:
        connection.close()


def main():
    head = HEADS[sys.argv[2]]
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", int(sys.argv[1])))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)

    def accept():
        while True:
            connection, _ = listener.accept()
            threading.Thread(target=serve, args=(connection, head), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    sys.stdin.buffer.read()
    return 0


if __name__ == "__main__":
    sys.exit(main())

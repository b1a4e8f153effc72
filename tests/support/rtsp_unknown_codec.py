#!/usr/bin/python3
"""An RTSP camera whose video stream uses a codec nobody knows, for the tests.

Answers OPTIONS, DESCRIBE, SETUP, PLAY and TEARDOWN for rtsp://127.0.0.1:PORT/cam
with one video stream of encoding "X-VIGILO-UNKNOWN" and, once playing, sends
RTP packets of it interleaved on the connection. Prints the port it listens
on as its first output line and serves until its standard input closes.

usage: rtsp_unknown_codec.py PORT   (0 picks a free port)
"""
import socket
import struct
import sys
import threading
import time

SDP = ("v=0\r\n"
       "o=- 0 0 IN IP4 127.0.0.1\r\n"
       "s=cam\r\n"
       "c=IN IP4 127.0.0.1\r\n"
       "t=0 0\r\n"
       "m=video 0 RTP/AVP 96\r\n"
       "a=rtpmap:96 X-VIGILO-UNKNOWN/90000\r\n"
       "a=control:track1\r\n")


def read_request(conn, buffer):
    while b"\r\n\r\n" not in buffer:
        data = conn.recv(4096)
        if not data:
            return None, b""
        buffer += data
    head, _, rest = buffer.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return (lines[0].split(" ")[0], lines[0].split(" ")[1], headers), rest


def send_rtp(conn, stop):
    sequence = 0
    while not stop.is_set():
        header = struct.pack("!BBHII", 0x80, 0x80 | 96, sequence & 0xFFFF,
                             (sequence * 3600) & 0xFFFFFFFF, 0x1234)
        packet = header + bytes(200)
        try:
            conn.sendall(b"$\x00" + struct.pack("!H", len(packet)) + packet)
        except OSError:
            return
        sequence += 1
        time.sleep(0.04)


def serve(conn):
    buffer = b""
    stop = threading.Event()
    try:
        while True:
            request, buffer = read_request(conn, buffer)
            if request is None:
                break
            method, url, headers = request
            lines = ["RTSP/1.0 200 OK", "CSeq: " + headers.get("cseq", "0")]
            body = ""
            if method == "OPTIONS":
                lines.append("Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN")
            elif method == "DESCRIBE":
                body = SDP
                lines += ["Content-Type: application/sdp", "Content-Base: " + url + "/"]
            elif method == "SETUP":
                lines += ["Transport: RTP/AVP/TCP;unicast;interleaved=0-1", "Session: 4242"]
            elif method == "PLAY":
                lines.append("Session: 4242")
            lines.append("Content-Length: %d" % len(body))
            conn.sendall(("\r\n".join(lines) + "\r\n\r\n" + body).encode("latin-1"))
            if method == "PLAY":
                threading.Thread(target=send_rtp, args=(conn, stop), daemon=True).start()
            elif method == "TEARDOWN":
                break
    except OSError:
        pass
    finally:
        stop.set()
        conn.close()


def main():
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", int(sys.argv[1])))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)

    def accept():
        while True:
            conn, _ = listener.accept()
            threading.Thread(target=serve, args=(conn,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    sys.stdin.buffer.read()
    return 0


if __name__ == "__main__":
    sys.exit(main())

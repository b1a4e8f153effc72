#!/usr/bin/python3
"""A network camera that serves an MJPEG stream over HTTP, for the capture tests.

GET /video answers multipart/x-mixed-replace with a moving ball as JPEG
parts; GET /snapshot.jpg answers the newest picture alone. With --user and
--password both need a Basic login. Prints the port it listens on as its first
output line and serves until its standard input closes or it is killed.

usage: mjpeg_server.py PORT [--user U --password P] [--size WxH] [--rate N]
PORT 0 picks a free port.
"""
import base64
import http.server
import socketserver
import sys
import threading

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstApp", "1.0")
from gi.repository import Gst  # noqa: E402

from camera_args import camera_parser  # noqa: E402

BOUNDARY = "vigiloframe"


class Pictures:
    """The newest JPEG of a live GStreamer pipeline, and a wake-up for readers."""

    def __init__(self, size, rate):
        width, height = size.split("x")
        self.pipeline = Gst.parse_launch(
            f"videotestsrc is-live=true pattern=ball ! "
            f"video/x-raw,width={width},height={height},framerate={rate}/1 ! "
            f"jpegenc quality=80 ! appsink name=out emit-signals=true max-buffers=1 drop=true")
        self.cond = threading.Condition()
        self.jpeg = None
        self.count = 0
        self.pipeline.get_by_name("out").connect("new-sample", self._on_sample)
        self.pipeline.set_state(Gst.State.PLAYING)

    def _on_sample(self, sink):
        sample = sink.emit("pull-sample")
        buffer = sample.get_buffer()
        data = buffer.extract_dup(0, buffer.get_size())
        with self.cond:
            self.jpeg = data
            self.count += 1
            self.cond.notify_all()
        return Gst.FlowReturn.OK

    def next_after(self, count):
        with self.cond:
            self.cond.wait_for(lambda: self.count > count, timeout=5)
            return self.count, self.jpeg


def make_handler(pictures, credentials):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *_args):
            pass

        def authorised(self):
            if not credentials:
                return True
            expected = "Basic " + base64.b64encode(credentials.encode()).decode()
            if self.headers.get("Authorization") == expected:
                return True
            self.send_response(401)
            self.send_header("WWW-Authenticate", 'Basic realm="camera"')
            self.send_header("Content-Length", "0")
            self.end_headers()
            return False

        def do_GET(self):
            if not self.authorised():
                return
            if self.path.startswith("/video"):
                self.stream()
            elif self.path.startswith("/snapshot"):
                _, jpeg = pictures.next_after(0)
                self.send_response(200)
                self.send_header("Content-Type", "image/jpeg")
                self.send_header("Content-Length", str(len(jpeg)))
                self.end_headers()
                self.wfile.write(jpeg)
            else:
                self.send_error(404)

        def stream(self):
            self.send_response(200)
            self.send_header("Content-Type",
                             f"multipart/x-mixed-replace;boundary={BOUNDARY}")
            self.send_header("Cache-Control", "no-cache")
            self.end_headers()
            count = 0
            try:
                while True:
                    count, jpeg = pictures.next_after(count)
                    if jpeg is None:
                        continue
                    self.wfile.write(
                        f"--{BOUNDARY}\r\nContent-Type: image/jpeg\r\n"
                        f"Content-Length: {len(jpeg)}\r\n\r\n".encode())
                    self.wfile.write(jpeg)
                    self.wfile.write(b"\r\n")
                    self.wfile.flush()
            except (BrokenPipeError, ConnectionResetError):
                pass

    return Handler


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = camera_parser()
    args = parser.parse_args()

    Gst.init(None)
    pictures = Pictures(args.size, args.rate)
    credentials = f"{args.user}:{args.password}" if args.user else ""
    server = Server(("127.0.0.1", args.port), make_handler(pictures, credentials))
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Serve until the test closes our standard input.
    sys.stdin.buffer.read()
    return 0


if __name__ == "__main__":
    sys.exit(main())

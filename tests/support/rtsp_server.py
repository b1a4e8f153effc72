#!/usr/bin/python3
"""A network camera that speaks RTSP, for the capture tests and the benchmark.

Serves a moving ball as H.264 (or H.265) at rtsp://127.0.0.1:PORT/cam over
RTSP, optionally behind a Basic login, or as rtsps:// over TLS with the given
certificate and key (PEM files). Prints the port it listens on as its
first output line and serves until its standard input closes or it is killed.

usage: rtsp_server.py PORT [--user U --password P] [--size WxH] [--rate N]
                           [--codec h264|h265|audio] [--bitrate KBITS] [--file CLIP.mkv]
                           [--pattern NAME] [--tls CERT.pem KEY.pem]
--pattern names a videotestsrc picture instead of the ball, e.g. checkers-1 for
fine detail that only the stream's own size keeps.
PORT 0 picks a free port.
"""
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import Gio, GLib, Gst, GstRtspServer  # noqa: E402

from camera_args import camera_parser  # noqa: E402


def launch_line(args):
    if args.file:
        # A recorded H.264 clip, sent at its own pace: the server costs next
        # to nothing, so a benchmark measures the client alone.
        return (f"( filesrc location={args.file} ! matroskademux ! h264parse ! "
                f"rtph264pay name=pay0 pt=96 config-interval=1 )")
    if args.codec == "audio":
        return ("( audiotestsrc is-live=true ! audio/x-raw,rate=8000,channels=1 ! "
                "mulawenc ! rtppcmupay name=pay0 pt=0 )")
    width, height = args.size.split("x")
    caps = f"video/x-raw,width={width},height={height},framerate={args.rate}/1"
    if args.codec == "h265":
        encoder = (f"x265enc tune=zerolatency speed-preset=ultrafast bitrate={args.bitrate} "
                   f"key-int-max={args.rate} ! rtph265pay name=pay0 pt=96")
    else:
        encoder = (f"x264enc tune=zerolatency speed-preset=ultrafast bitrate={args.bitrate} "
                   f"key-int-max={args.rate} ! rtph264pay name=pay0 pt=96 config-interval=1")
    return f"( videotestsrc is-live=true pattern={args.pattern} ! {caps} ! {encoder} )"


def main():
    parser = camera_parser()
    parser.add_argument("--codec", default="h264", choices=["h264", "h265", "audio"])
    parser.add_argument("--bitrate", type=int, default=1000)
    parser.add_argument("--file", default="", help="serve this H.264 Matroska clip instead")
    parser.add_argument("--pattern", default="ball", help="the videotestsrc pattern to send")
    parser.add_argument("--tls", nargs=2, default=None, metavar=("CERT", "KEY"),
                        help="serve rtsps:// with this certificate and key")
    args = parser.parse_args()

    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service(str(args.port))

    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch(launch_line(args))
    # Every client of a clip gets it from its start.
    factory.set_shared(not args.file)
    if args.user or args.tls:
        auth = GstRtspServer.RTSPAuth()
        token = GstRtspServer.RTSPToken()
        token.set_string("media.factory.role", "viewer")
        if args.user:
            auth.add_basic(GstRtspServer.RTSPAuth.make_basic(args.user, args.password), token)
        else:
            auth.set_default_token(token)
        if args.tls:
            auth.set_tls_certificate(Gio.TlsCertificate.new_from_files(*args.tls))
        server.set_auth(auth)
        factory.add_role_from_structure(Gst.Structure.new_from_string(
            "viewer, media.factory.access=(boolean)true, media.factory.construct=(boolean)true"))
    server.get_mount_points().add_factory("/cam", factory)

    loop = GLib.MainLoop()
    if server.attach(None) == 0:
        sys.stderr.write("cannot listen on port %d\n" % args.port)
        return 1
    print(server.get_bound_port(), flush=True)

    def stdin_closed(_source, _condition):
        loop.quit()
        return False

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()),
                      GLib.IO_HUP | GLib.IO_IN | GLib.IO_ERR, stdin_closed)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""An FTP peer for the upload client tests, on 127.0.0.1 (pyftpdlib).

Prints the port it listens on, then serves until its standard input closes
(so it ends with the test process that started it). Users: "vigilo" may
write into the root folder, "reader" may only read it.
"""
import argparse
import select
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

parser = argparse.ArgumentParser()
parser.add_argument("port", type=int, nargs="?", default=0, help="0 picks a free port")
parser.add_argument("--root", required=True)
# Refuse active mode, as a server behind NAT that cannot reach clients does.
parser.add_argument("--refuse-active", action="store_true")
args = parser.parse_args()


class Handler(FTPHandler):
    def ftp_PORT(self, line):
        if args.refuse_active:
            self.respond("500 Active mode is not available.")
        else:
            super().ftp_PORT(line)

    def ftp_EPRT(self, line):
        if args.refuse_active:
            self.respond("500 Active mode is not available.")
        else:
            super().ftp_EPRT(line)


authorizer = DummyAuthorizer()
authorizer.add_user("vigilo", "secret", args.root, perm="elradfmw")
authorizer.add_user("reader", "secret", args.root, perm="elr")
Handler.authorizer = authorizer
Handler.banner = "Vigilo test FTP server ready."
Handler.auth_failed_timeout = 0  # answer a wrong password at once
server = FTPServer(("127.0.0.1", args.port), Handler)
print(server.socket.getsockname()[1], flush=True)
while True:
    server.serve_forever(timeout=0.05, blocking=False)
    readable, _, _ = select.select([sys.stdin], [], [], 0)
    if readable and not sys.stdin.buffer.read1(4096):
        break
server.close_all()

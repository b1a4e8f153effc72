"""An SMTP peer for the mail client tests, on 127.0.0.1.

Prints the port it listens on, then serves until its standard input closes
(so it ends with the test process that started it). For every connection
it writes session-N.txt with the bytes the client sent (after TLS is taken
off); for every message msg-N.eml as received and msg-N.json with the
envelope and the message as Python's email package reads it, and each
attachment as msg-N.att-K.
"""
import argparse
import asyncio
import email
import email.policy
import hmac
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword, MISSING

parser = argparse.ArgumentParser()
parser.add_argument("port", type=int, nargs="?", default=0, help="0 picks a free port")
parser.add_argument("--out", required=True)
parser.add_argument("--user", default="vigilo")
parser.add_argument("--password", default="secret")
parser.add_argument("--tls", choices=["none", "starttls", "implicit"], default="none")
parser.add_argument("--cert")
parser.add_argument("--key")
# aiosmtpd's own LOGIN prompts are "User Name\0" and "Password\0"; most
# servers say "Username:" and "Password:".
parser.add_argument("--stock-prompts", action="store_true")
# Never answer the end of a message, as a hung server does.
parser.add_argument("--stall-data", action="store_true")
args = parser.parse_args()

counters = {"session": 0, "message": 0}


class Handler:
    async def handle_DATA(self, server, session, envelope):
        if args.stall_data:
            await asyncio.sleep(3600)
        counters["message"] += 1
        base = os.path.join(args.out, "msg-%d" % counters["message"])
        raw = envelope.original_content
        with open(base + ".eml", "wb") as f:
            f.write(raw)
        message = email.message_from_bytes(raw, policy=email.policy.default)
        body = message.get_body(preferencelist=("plain",))
        attachments = []
        for k, part in enumerate(message.iter_attachments(), 1):
            path = "%s.att-%d" % (base, k)
            with open(path, "wb") as f:
                f.write(part.get_content())
            attachments.append({"filename": part.get_filename(), "path": path,
                                "content_type": part.get_content_type()})
        transport = server.transport
        summary = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": session.login_data.decode() if session.login_data else None,
            "tls": transport.get_extra_info("ssl_object") is not None,
            "from": str(message["from"]),
            "to": str(message["to"]),
            "cc": str(message["cc"]) if message["cc"] else None,
            "reply_to": str(message["reply-to"]),
            "subject": str(message["subject"]),
            "x_mailer": str(message["x-mailer"]),
            "date": str(message["date"]),
            "body": body.get_content().replace("\r\n", "\n") if body else None,
            "attachments": attachments,
        }
        with open(base + ".json", "w") as f:
            json.dump(summary, f)
        return "250 OK"

    async def auth_CRAM__MD5(self, server, _args):
        challenge = ("<%d.%d@vigilo.test>" % (os.getpid(), counters["session"])).encode()
        answer = await server.challenge_auth(challenge)
        if answer is MISSING:
            return AuthResult(success=False, handled=True)
        user, _, digest = answer.decode(errors="replace").rpartition(" ")
        expected = hmac.new(args.password.encode(), challenge, "md5").hexdigest()
        ok = user == args.user and hmac.compare_digest(digest, expected)
        return AuthResult(success=ok, handled=False,
                          auth_data=LoginPassword(user.encode(), b""))


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = auth_data.login == args.user.encode() and auth_data.password == args.password.encode()
    return AuthResult(success=ok, handled=False, auth_data=auth_data)


class Server(SMTP):
    if not args.stock_prompts:
        AuthLoginUsernameChallenge = "Username:"
        AuthLoginPasswordChallenge = "Password:"

    def connection_made(self, transport):
        # STARTTLS makes the same connection again, over TLS.
        if not hasattr(self, "_transcript"):
            counters["session"] += 1
            path = os.path.join(args.out, "session-%d.txt" % counters["session"])
            self._transcript = open(path, "wb", buffering=0)
        super().connection_made(transport)

    def data_received(self, data):
        self._transcript.write(data)
        super().data_received(data)


def main():
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    context = None
    if args.tls != "none":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    handler = Handler()

    def factory():
        return Server(handler, loop=loop, hostname="vigilo.test", auth_require_tls=False,
                      authenticator=authenticate,
                      tls_context=context if args.tls == "starttls" else None)

    server = loop.run_until_complete(loop.create_server(
        factory, host="127.0.0.1", port=args.port,
        ssl=context if args.tls == "implicit" else None))
    print(server.sockets[0].getsockname()[1], flush=True)
    loop.add_reader(sys.stdin.fileno(), lambda: sys.stdin.buffer.read1(4096) or loop.stop())
    loop.run_forever()


if __name__ == "__main__":
    main()

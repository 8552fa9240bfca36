#!/usr/bin/env python3
"""A small SMTP server on 127.0.0.1 for the e-mail tests (aiosmtpd).

It listens on --port (default: a free one), writes the port number to
--port-file once it listens, and writes each message it accepts into --out/<n>/ (n = 1, 2, ...):
the envelope, whether the connection was secured and who logged in, the
raw message, and its parts decoded (subject, sender, recipient, body text,
attachment name, type and bytes). The folder appears whole, before the
server answers the message.

Modes: it may offer STARTTLS (--cert/--key), speak TLS from the first byte
(--implicit-tls), require a login (--user/--password, only over TLS),
refuse one recipient (--refuse-recipient), accept connections and never
answer (--hang), close each connection at once, before its greeting
(--close-at-greeting), or fall silent at the DATA command or after the
message (--silent-at data|message). It stops by itself after --lifetime seconds.
"""

import argparse
import asyncio
import email
import email.policy
import os
import pathlib
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    """The handler: refuses one recipient, writes down every message."""

    def __init__(self, out, refuse):
        self.out = pathlib.Path(out)
        self.refuse = refuse.lower()
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.refuse and address.lower() == self.refuse:
            return "550 5.1.1 <%s>: Recipient address rejected: User unknown in local recipient table" % address
        envelope.rcpt_tos.append(address)
        return "250 2.1.5 Ok"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        folder = self.out / str(self.count)
        partial = self.out / (str(self.count) + ".partial")
        partial.mkdir(parents=True)
        raw = envelope.original_content or envelope.content
        secured = server.transport.get_extra_info("ssl_object") is not None
        files = {
            "envelope-from": envelope.mail_from,
            "envelope-to": "\n".join(envelope.rcpt_tos),
            "tls": "yes" if secured else "no",
            "user": getattr(session, "vexo_user", ""),
        }
        message = email.message_from_bytes(raw, policy=email.policy.default)
        files["from"] = str(message.get("From", ""))
        files["to"] = str(message.get("To", ""))
        files["subject"] = str(message.get("Subject", ""))
        body = message.get_body(preferencelist=("plain",))
        text = body.get_content() if body is not None else ""
        files["body"] = text.replace("\r\n", "\n")
        for name, value in files.items():
            (partial / name).write_text(value, encoding="utf-8")
        (partial / "message.eml").write_bytes(raw)
        attachments = list(message.iter_attachments())
        (partial / "attachment-count").write_text(str(len(attachments)))
        if attachments:
            part = attachments[0]
            (partial / "attachment-name").write_text(part.get_filename() or "", encoding="utf-8")
            (partial / "attachment-type").write_text(part.get_content_type())
            (partial / "attachment").write_bytes(part.get_payload(decode=True))
        partial.rename(folder)
        return "250 2.0.0 Ok: queued as VEXOTEST%d" % self.count


def authenticator_for(user, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        if (isinstance(auth_data, LoginPassword) and auth_data.login == user.encode()
                and auth_data.password == password.encode()):
            session.vexo_user = user
            return AuthResult(success=True)
        return AuthResult(success=False, handled=False)
    return authenticate


async def hold(reader, writer):
    """A hung server: takes the connection and never says a word."""
    try:
        await reader.read()
    finally:
        writer.close()


async def falter(reader, writer, silent_at):
    """A plain session that stops answering at `silent_at` (and keeps the connection)."""
    async def say(text):
        writer.write(text.encode() + b"\r\n")
        await writer.drain()
    try:
        await say("220 vexo-test.localhost ESMTP")
        while True:
            line = await reader.readline()
            if not line:
                return
            verb = line[:4].upper()
            if verb == b"QUIT":
                await say("221 Bye")
                return
            if verb != b"DATA":
                await say("250 vexo-test.localhost")
                continue
            if silent_at == "data":
                break
            await say("354 End data with <CR><LF>.<CR><LF>")
            while line not in (b".\r\n", b""):
                line = await reader.readline()
            break
        await reader.read()  # silent until the client goes
    finally:
        writer.close()


async def shut(reader, writer):
    """Closes the connection before the greeting."""
    writer.close()


async def serve(args):
    loop = asyncio.get_running_loop()
    context = None
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    if args.hang:
        server = await asyncio.start_server(hold, "127.0.0.1", args.port)
    elif args.close_at_greeting:
        server = await asyncio.start_server(shut, "127.0.0.1", args.port)
    elif args.silent_at:
        server = await asyncio.start_server(lambda r, w: falter(r, w, args.silent_at), "127.0.0.1", args.port)
    else:
        recorder = Recorder(args.out, args.refuse_recipient)
        options = {"hostname": "vexo-test.localhost"}
        if context is not None and not args.implicit_tls:
            options["tls_context"] = context
        if args.user:
            options["authenticator"] = authenticator_for(args.user, args.password or "")
            options["auth_required"] = True
            # Over implicit TLS the session counts as secured from the start.
            options["auth_require_tls"] = not args.implicit_tls
        server = await loop.create_server(lambda: SMTP(recorder, loop=loop, **options), "127.0.0.1", args.port,
                                          ssl=context if args.implicit_tls else None)
    port = server.sockets[0].getsockname()[1]
    partial = args.port_file + ".partial"
    with open(partial, "w") as f:
        f.write("%d\n" % port)
    os.rename(partial, args.port_file)
    async with server:
        await asyncio.sleep(args.lifetime)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--implicit-tls", action="store_true")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--refuse-recipient", default="")
    parser.add_argument("--hang", action="store_true")
    parser.add_argument("--close-at-greeting", action="store_true")
    parser.add_argument("--silent-at", choices=("data", "message"))
    parser.add_argument("--lifetime", type=float, default=300)
    args = parser.parse_args()
    try:
        asyncio.run(serve(args))
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())

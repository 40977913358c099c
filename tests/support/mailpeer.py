#!/usr/bin/python3
"""A loopback mail peer for the tests: an SMTP server (aiosmtpd) and, on
request, a small POP3 responder, both on 127.0.0.1 ports chosen by the system.

    mailpeer.py --out DIR [--tls none|starttls|implicit] [--auth none|login|cram|any]
                [--user U --password P] [--refuse ADDR]... [--drop] [--no-ehlo] [--pop3]

Prints one line "READY <smtp port> <pop3 port or 0>" once listening, and runs
until its standard input is closed (the test ends it so, or by dying).

With TLS it makes a test CA and a server certificate for 127.0.0.1 and
localhost at start, and writes DIR/ca.pem (the CA that signed the server) and
DIR/otherca.pem (an unrelated CA).

Each message received is parsed with Python's email package and written as
DIR/msg-NNN.json: the envelope, the session number, the login of the
session, and the parsed parts. DIR/events.log gets one line per event:
"<session> connect", "<session> auth <MECH> <user>", "<session> pop3-login <user>",
"<session> quit", "<session> message <n>".
"""
import argparse
import asyncio
import base64
import datetime
import email
import email.policy
import hashlib
import hmac
import json
import os
import secrets
import ssl
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

args = None
counter = {"session": 0, "message": 0, "pop3": 0}


def log_event(text):
    with open(os.path.join(args.out, "events.log"), "a") as f:
        f.write(text + "\n")


def make_certs(folder):
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID
    import ipaddress

    now = datetime.datetime.utcnow()

    def name(cn):
        return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn)])

    def ca(cn):
        key = ec.generate_private_key(ec.SECP256R1())
        cert = (x509.CertificateBuilder().subject_name(name(cn)).issuer_name(name(cn))
                .public_key(key.public_key()).serial_number(x509.random_serial_number())
                .not_valid_before(now - datetime.timedelta(days=1))
                .not_valid_after(now + datetime.timedelta(days=2))
                .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
                .add_extension(x509.KeyUsage(digital_signature=True, content_commitment=False,
                                             key_encipherment=False, data_encipherment=False,
                                             key_agreement=False, key_cert_sign=True, crl_sign=True,
                                             encipher_only=False, decipher_only=False), critical=True)
                .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()), critical=False)
                .sign(key, hashes.SHA256()))
        return key, cert

    ca_key, ca_cert = ca("Rovavozi Test CA")
    _, other_cert = ca("Unrelated Test CA")
    key = ec.generate_private_key(ec.SECP256R1())
    cert = (x509.CertificateBuilder().subject_name(name("localhost")).issuer_name(ca_cert.subject)
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=2))
            .add_extension(x509.SubjectAlternativeName([
                x509.DNSName("localhost"), x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]),
                critical=False)
            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
            .add_extension(x509.ExtendedKeyUsage([x509.oid.ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
            .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(ca_key.public_key()),
                           critical=False)
            .sign(ca_key, hashes.SHA256()))
    pem = serialization.Encoding.PEM
    with open(os.path.join(folder, "ca.pem"), "wb") as f:
        f.write(ca_cert.public_bytes(pem))
    with open(os.path.join(folder, "otherca.pem"), "wb") as f:
        f.write(other_cert.public_bytes(pem))
    with open(os.path.join(folder, "server.pem"), "wb") as f:
        f.write(cert.public_bytes(pem))
    with open(os.path.join(folder, "server.key"), "wb") as f:
        f.write(key.private_bytes(pem, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    return ctx


def describe(raw):
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    out = {
        "subject": str(msg.get("Subject", "")),
        "from": str(msg.get("From", "")),
        "to": str(msg.get("To", "")),
        "date": str(msg.get("Date", "")),
        "content_type": msg.get_content_type(),
        "defects": [type(d).__name__ for d in msg.defects],
        "parts": [],
        "body": "",
        "body_type": "",
    }
    body = msg.get_body(preferencelist=("html", "plain"))
    if body is not None:
        out["body"] = body.get_content()
        out["body_type"] = body.get_content_type()
    for part in msg.walk():
        if part.is_multipart():
            out["parts"].append({"multipart": part.get_content_type()})
            continue
        payload = part.get_payload(decode=True) or b""
        out["parts"].append({
            "content_type": part.get_content_type(),
            "filename": part.get_filename() or "",
            "disposition": part.get_content_disposition() or "",
            "content_id": str(part.get("Content-ID", "")),
            "sha256": hashlib.sha256(payload).hexdigest(),
            "size": len(payload),
        })
    return out


class Handler:
    def __init__(self):
        self.session_of = {}

    def session_number(self, server):
        key = id(server)
        if key not in self.session_of:
            counter["session"] += 1
            self.session_of[key] = counter["session"]
            log_event("%d connect" % counter["session"])
        return self.session_of[key]

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        self.session_number(server)
        if args.no_ehlo:
            return ["502 EHLO not implemented"]
        session.host_name = hostname
        return responses

    async def handle_HELO(self, server, session, envelope, hostname):
        self.session_number(server)
        session.host_name = hostname
        return "250 %s" % server.hostname

    async def handle_QUIT(self, server, session, envelope):
        log_event("%d quit" % self.session_number(server))
        return "221 Bye"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in [a.lower() for a in args.refuse]:
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        number = self.session_number(server)
        if args.drop:
            server.transport.abort()
            return "421 closing"
        counter["message"] += 1
        n = counter["message"]
        with open(os.path.join(args.out, "msg-%03d.eml" % n), "wb") as f:
            f.write(envelope.original_content or envelope.content)
        info = describe(envelope.original_content or envelope.content)
        info.update({
            "session": number,
            "login": getattr(session, "peer_login", "") or "",
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
        })
        with open(os.path.join(args.out, "msg-%03d.json" % n), "w") as f:
            json.dump(info, f, ensure_ascii=False)
        log_event("%d message %d" % (number, n))
        return "250 Message accepted for delivery"

    def record_login(self, server, mechanism, user):
        server.session.peer_login = user
        log_event("%d auth %s %s" % (self.session_number(server), mechanism, user))

    # CRAM-MD5 (RFC 2195), which aiosmtpd does not bring.
    async def auth_CRAM__MD5(self, server, sargs):
        challenge = ("<%s.%d@mailpeer>" % (secrets.token_hex(8), os.getpid())).encode()
        answer = await server.challenge_auth(challenge)
        if not isinstance(answer, bytes):
            return AuthResult(success=False, handled=True)
        if b" " not in answer:
            return AuthResult(success=False, handled=False)
        user, digest = answer.rsplit(b" ", 1)
        good = hmac.new(args.password.encode(), challenge, hashlib.md5).hexdigest().encode()
        if user.decode() == args.user and hmac.compare_digest(digest, good):
            self.record_login(server, "CRAM-MD5", args.user)
            return AuthResult(success=True, auth_data=LoginPassword(user, b""))
        return AuthResult(success=False, handled=False)


def authenticator(server, session, envelope, mechanism, auth_data):
    if (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == args.user
            and auth_data.password.decode() == args.password):
        server.event_handler.record_login(server, mechanism, args.user)
        return AuthResult(success=True)
    return AuthResult(success=False, handled=False)


class Pop3(asyncio.Protocol):
    """USER/PASS, STAT, LIST, UIDL, NOOP, CAPA, QUIT with an empty mailbox."""

    def connection_made(self, transport):
        counter["pop3"] += 1
        self.number = counter["pop3"]
        self.transport = transport
        self.user = None
        self.buffer = b""
        self.ok = False
        transport.write(b"+OK mailpeer POP3 ready\r\n")

    def data_received(self, data):
        self.buffer += data
        while b"\r\n" in self.buffer:
            line, self.buffer = self.buffer.split(b"\r\n", 1)
            self.command(line.decode(errors="replace"))

    def command(self, line):
        word, _, rest = line.partition(" ")
        word = word.upper()
        w = self.transport.write
        if word == "CAPA":
            w(b"+OK\r\nUSER\r\nUIDL\r\n.\r\n")
        elif word == "USER":
            self.user = rest
            w(b"+OK\r\n")
        elif word == "PASS":
            if self.user == args.user and rest == args.password:
                self.ok = True
                log_event("p%d pop3-login %s" % (self.number, self.user))
                w(b"+OK logged in\r\n")
            else:
                w(b"-ERR invalid login\r\n")
        elif word == "QUIT":
            w(b"+OK bye\r\n")
            self.transport.close()
        elif not self.ok:
            w(b"-ERR log in first\r\n")
        elif word == "STAT":
            w(b"+OK 0 0\r\n")
        elif word in ("LIST", "UIDL"):
            w(b"+OK 0 messages\r\n.\r\n")
        elif word == "NOOP":
            w(b"+OK\r\n")
        else:
            w(b"-ERR unknown command\r\n")


async def main():
    loop = asyncio.get_running_loop()
    ctx = make_certs(args.out) if args.tls != "none" else None
    handler = Handler()
    exclude = []
    if args.auth == "login":
        exclude = ["PLAIN", "CRAM-MD5"]
    elif args.auth == "cram":
        exclude = ["PLAIN", "LOGIN"]

    def factory():
        return SMTP(handler, hostname="mailpeer", tls_context=ctx if args.tls == "starttls" else None,
                    require_starttls=args.tls == "starttls",
                    auth_required=args.auth != "none", auth_require_tls=False,
                    auth_exclude_mechanism=exclude, authenticator=authenticator, loop=loop)

    server = await loop.create_server(factory, "127.0.0.1", 0,
                                      ssl=ctx if args.tls == "implicit" else None)
    smtp_port = server.sockets[0].getsockname()[1]
    pop_port = 0
    if args.pop3:
        pop = await loop.create_server(Pop3, "127.0.0.1", 0)
        pop_port = pop.sockets[0].getsockname()[1]
    stop = loop.create_future()

    def watch_stdin():
        sys.stdin.buffer.read()
        loop.call_soon_threadsafe(lambda: stop.done() or stop.set_result(None))

    threading.Thread(target=watch_stdin, daemon=True).start()
    print("READY %d %d" % (smtp_port, pop_port), flush=True)
    await stop
    server.close()


if __name__ == "__main__":
    import warnings
    import logging
    warnings.simplefilter("ignore")
    logging.disable(logging.CRITICAL)
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--tls", default="none", choices=["none", "starttls", "implicit"])
    p.add_argument("--auth", default="none", choices=["none", "login", "cram", "any"])
    p.add_argument("--user", default="")
    p.add_argument("--password", default="")
    p.add_argument("--refuse", action="append", default=[])
    p.add_argument("--drop", action="store_true")
    p.add_argument("--no-ehlo", action="store_true")
    p.add_argument("--pop3", action="store_true")
    args = p.parse_args()
    asyncio.run(main())

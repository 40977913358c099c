"""A loopback FTP server for the tests (pyftpdlib).

Usage: python3 ftp_server.py FOLDER OPTIONS_JSON
FOLDER/root is the served folder. Users: "ana" with the password from the
options (full rights) and "leitor" (same password, read and list only).
Options: {"password": "...", "tls": false, "throttle": 0 (bytes/s, 0 none),
"lie": 0 (SIZE answers that many bytes more than the file holds: a
transfer then arrives cut), "refuse_sessions": 0 (uploads of the first that
many connections are refused with 550, as a server that is full or busy)}. The server listens on 127.0.0.1, prints its
port on a line of its own, appends one line to FOLDER/connections for
every connection it accepts, and every command line it receives (the
password of PASS included) to FOLDER/commands.
"""
import json
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
import logging

logging.basicConfig(level=logging.CRITICAL)

folder = sys.argv[1]
opts = json.loads(sys.argv[2])
root = os.path.join(folder, "root")
os.makedirs(root, exist_ok=True)

auth = DummyAuthorizer()
auth.add_user("ana", opts["password"], root, perm="elradfmwMT")
auth.add_user("leitor", opts["password"], root, perm="elr")

base = TLS_FTPHandler if opts.get("tls") else FTPHandler


accepted = [0]


class Handler(base):
    def on_connect(self):
        accepted[0] += 1
        self.session_number = accepted[0]
        with open(os.path.join(folder, "connections"), "a") as f:
            f.write("1\n")

    def ftp_STOR(self, file, mode="w"):
        if self.session_number <= int(opts.get("refuse_sessions", 0)):
            self.respond("550 Upload refused for this session.")
            return
        return super().ftp_STOR(file, mode)

    def pre_process_command(self, line, cmd, arg):
        with open(os.path.join(folder, "commands"), "a") as f:
            f.write(line + "\n")
        return super().pre_process_command(line, cmd, arg)

    def ftp_SIZE(self, path):
        lie = int(opts.get("lie", 0))
        if not lie:
            return super().ftp_SIZE(path)
        try:
            size = self.run_as_current_user(self.fs.getsize, path)
        except OSError as err:
            self.respond("550 %s." % err)
            return
        self.respond("213 %s" % (size + lie))


Handler.authorizer = auth
Handler.passive_ports = None
if opts.get("tls"):
    from OpenSSL import SSL
    ctx = SSL.Context(SSL.TLS_SERVER_METHOD)
    ctx.use_certificate_chain_file(os.path.join(folder, "server.pem"))
    ctx.use_privatekey_file(os.path.join(folder, "server.key"))
    ctx.set_options(SSL.OP_NO_SSLv2 | SSL.OP_NO_SSLv3 | SSL.OP_NO_COMPRESSION)
    # Data connections resume the control connection's session.
    ctx.set_session_id(b"rv-test-ftp")
    Handler.ssl_context = ctx

    class DataChannel(TLS_DTPHandler):
        # libcurl secures a data connection as soon as it connects, before
        # the command that uses it; pyftpdlib would take that early
        # handshake for a hang-up and close the channel.
        def readable(self):
            if self._ssl_accepting or self._ssl_want_read:
                return True
            if not self.receive and not self._initialized:
                return False
            return super().readable()

    Handler.dtp_handler = DataChannel
    Handler.tls_control_required = True
    Handler.tls_data_required = True
if opts.get("throttle"):
    dtp = ThrottledDTPHandler
    dtp.read_limit = int(opts["throttle"])
    dtp.write_limit = int(opts["throttle"])
    Handler.dtp_handler = dtp

server = FTPServer(("127.0.0.1", 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()

"""A loopback HTTPS server for the tests.

Usage: python3 https_server.py FOLDER
FOLDER holds server.pem and server.key (the certificate the server shows).
The server listens on 127.0.0.1, prints its port on a line of its own, and
answers every request as FOLDER/reply.json says at that moment:
  {"status": 200, "body": "...", "type": "text/xml; charset=utf-8",
   "delay": 0, "truncate": false}
"delay" waits that many seconds before answering; "truncate" announces a
body longer than the one sent and closes the connection. Every request is
appended to FOLDER/requests.jsonl as {"method", "path", "headers", "body"}.
"""
import http.server
import json
import os
import ssl
import sys
import threading
import time

folder = sys.argv[1]
log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        with log_lock:
            with open(os.path.join(folder, "requests.jsonl"), "a", encoding="utf-8") as f:
                f.write(json.dumps({"method": self.command, "path": self.path,
                                    "headers": {k: v for k, v in self.headers.items()},
                                    "body": body.decode("utf-8", "replace")}) + "\n")
        try:
            with open(os.path.join(folder, "reply.json"), encoding="utf-8") as f:
                wanted = json.load(f)
        except OSError:
            wanted = {"status": 404, "body": ""}
        if wanted.get("delay"):
            time.sleep(float(wanted["delay"]))
        data = wanted.get("body", "").encode(wanted.get("encoding", "utf-8"))
        self.send_response(int(wanted.get("status", 200)))
        self.send_header("Content-Type", wanted.get("type", "text/xml; charset=utf-8"))
        if wanted.get("truncate"):
            self.send_header("Content-Length", str(len(data) + 500))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data)
            self.wfile.flush()
            self.close_connection = True
            return
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = answer
    do_POST = answer


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that refused our certificate, or went away


ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
server = Server(("127.0.0.1", 0), Handler)
server.socket = ctx.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()

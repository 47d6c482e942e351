#!/usr/bin/python3
"""A tiny HTTP server on loopback that answers with redirects, canned XML
or not at all, for the client's tests of redirects, connections, time
limits and answers the real servers do not give.

    scripted_server.py FOLDER PATH=STATUS:LOCATION ...

Listens on 127.0.0.1 with a free port, writes the port to FOLDER/port and
appends "METHOD PATH CLIENT_PORT" per request to FOLDER/requests. A request
for a PATH of the rules gets STATUS with that Location ("{port}" in it
becomes the port), or, for a LOCATION "@FILE", with the XML of FOLDER/FILE
as its body; no answer at all for STATUS 0; every other path gets 404. Ends when its standard input closes.
"""

import http.server
import os
import sys
import threading
import time

folder = sys.argv[1]
rules = {}
for rule in sys.argv[2:]:
    path, answer = rule.split("=", 1)
    status, location = answer.split(":", 1)
    rules[path] = (int(status), location)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        with open(os.path.join(folder, "requests"), "a") as f:
            f.write("%s %s %d\n" % (self.command, self.path, self.client_address[1]))
        status, location = rules.get(self.path, (404, ""))
        if status == 0:
            time.sleep(120)
            return
        body = b"Nothing here.\n"
        content_type = "text/plain"
        if location.startswith("@"):
            with open(os.path.join(folder, location[1:]), "rb") as f:
                body = f.read()
            content_type = "application/xml; charset=utf-8"
            location = ""
        self.send_response(status)
        if location:
            self.send_header("Location", location.replace("{port}", str(self.server.server_port)))
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    do_GET = do_PUT = do_DELETE = do_PROPFIND = do_REPORT = do_OPTIONS = answer

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
with open(os.path.join(folder, "port.tmp"), "w") as f:
    f.write(str(server.server_port))
os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()
server.shutdown()

#!/usr/bin/env python3
"""The dashboard's peer in the load benchmarks: Python's ThreadingHTTPServer on 127.0.0.1:PORT
answering every GET with the body in BODY_FILE, over HTTP/1.0 and closing, as ours does.

    bench/python_state_server.py BODY_FILE PORT"""

import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

body = open(sys.argv[1], "rb").read()


class State(BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])), State).serve_forever()

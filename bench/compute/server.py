#!/usr/bin/env python3
"""The page-compute benchmark's server on 127.0.0.1: the portal's login page
(it sends the client straight on to the game window), the compute page and
its two workloads on the game host, and the pages' reports, one line each on
standard output.

    server.py PORTAL_PORT GAME_PORT [STEPS]
"""
import http.server
import os
import socketserver
import sys
import threading
import urllib.parse

import physics_wasm

HERE = os.path.dirname(os.path.abspath(__file__))
PORTAL_PORT, GAME_PORT = int(sys.argv[1]), int(sys.argv[2])
STEPS = int(sys.argv[3]) if len(sys.argv) > 3 else 500
WASM = physics_wasm.module()


def read(name):
    with open(os.path.join(HERE, name), "rb") as f:
        return f.read()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send(self, body, kind):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        port = self.server.server_address[1]
        if port == PORTAL_PORT and url.path.startswith("/game/s/wdAccess/"):
            # The login page: the game window opens on the compute page.
            target = f"http://127.0.0.1:{GAME_PORT}/wd/compute.html?m=game&steps={STEPS}&who=client|Morvane|compute"
            self.send(f'<!DOCTYPE html><title>登录</title><script>location.href = {target!r};</script>'.encode(),
                      "text/html; charset=utf-8")
        elif url.path.endswith("/compute.html"):
            self.send(read("compute.html"), "text/html; charset=utf-8")
        elif url.path.endswith("/physics.js"):
            self.send(read("physics.js"), "text/javascript")
        elif url.path.endswith("/physics.wasm"):
            self.send(WASM, "application/wasm")
        else:
            self.send_error(404)

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/report":
            fields = urllib.parse.parse_qs(url.query)
            print("report " + " ".join(f"{k}={v[0]}" for k, v in fields.items()), flush=True)
            self.send(b"ok", "text/plain")
        else:
            self.send_error(404)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


servers = [Server(("127.0.0.1", port), Handler) for port in (PORTAL_PORT, GAME_PORT)]
print("serving", flush=True)
threading.Thread(target=servers[0].serve_forever, daemon=True).start()
servers[1].serve_forever()

#!/usr/bin/env python3
"""The HTTP peer of the download tests: listens on two free ports of 127.0.0.1, serves the files
below <dir>/www and a few scripted answers, and appends every request's bytes, exactly as they
came, to <dir>/requests.log. It answers the absolute form of a proxy ("GET http://host/path")
just like the direct form, so it stands in for any host. When both ports listen, their numbers
are written to <dir>/ports ("first second").

Paths:
  /status/<code>        that status with a short body ("204" without one)
  /stall-header         reads the request and sends nothing
  /stall-body           a 200 header announcing 1000 bytes, 10 bytes, then nothing
  /truncated            a 200 header announcing 1000 bytes, 500 bytes, then the close
  /redirect/<n>/<rest>  302 to /redirect/<n-1>/<rest>; at 0, 302 to /<rest>
  /loop                 302 to itself
  /toport2/<rest>       302 to http://127.0.0.1:<second port>/<rest>
  /nolocation           302 without a Location line
  /endless-header       a status line and header lines that never end
  /big/<n>              n bytes of a fixed pattern
  /endless              a 200 header without a length, then 1 KB every 2 ms until the client closes
  /overlong             a 200 header announcing 100 bytes, then 150 bytes at once and 1 KB every
                        2 ms until the client closes
  /exact                a 200 header announcing 100 bytes, those 100 bytes, then the connection
                        held open until the client closes
  /endless-status/<code>/<rest>
                        that status (302 with a Location of /<rest>), then a body of 1 KB every
                        2 ms until the client closes
  /slowredirect/<n>/<rest>
                        as /redirect, but each answer comes only after 0.7 seconds
  /slow/<rest>          the file <dir>/www/<rest> (or 404), each answer 0.7 seconds late
  anything else         the file <dir>/www/<path>, or 404
"""
import http.server
import os
import select
import socket
import sys
import threading
import time
import urllib.parse

root = sys.argv[1]
www = os.path.join(root, "www")
lock = threading.Lock()
ports = []


class Recorder:
    def __init__(self, raw):
        self.raw = raw
        self.bytes = b""

    def readline(self, *args):
        line = self.raw.readline(*args)
        self.bytes += line
        return line

    def read(self, *args):
        data = self.raw.read(*args)
        self.bytes += data
        return data

    def close(self):
        self.raw.close()


def pattern(n):
    block = bytes(range(256)) * 4096
    out = bytearray()
    while len(out) < n:
        out += block[: n - len(out)]
    return bytes(out)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def setup(self):
        super().setup()
        self.rfile = Recorder(self.rfile)

    def log_message(self, *args):
        pass

    def record(self):
        with lock:
            with open(os.path.join(root, "requests.log"), "ab") as f:
                f.write(self.rfile.bytes)

    def hold(self):
        # Until the client closes the connection.
        sock = self.connection
        try:
            while True:
                r, _, _ = select.select([sock], [], [], 0.2)
                if r and not sock.recv(4096):
                    return
        except OSError:
            return

    def endless(self, head, first, fill):
        # The head and the body's first 150 bytes in one write (the client sees them together),
        # then the body without end, a kilobyte every 2 ms, until the client goes.
        try:
            self.wfile.write(head + first * 150)
            self.wfile.flush()
            while True:
                self.wfile.write(fill * 1024)
                self.wfile.flush()
                time.sleep(0.002)
        except OSError:
            pass

    def answer(self, code, body=b"", headers=()):
        self.send_response_only(code)
        for k, v in headers:
            self.send_header(k, v)
        if code != 204:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.record()
        target = self.path
        authority = "127.0.0.1:%d" % ports[0]
        if target.startswith("http://"):
            parts = urllib.parse.urlsplit(target)
            authority = parts.netloc
            target = parts.path or "/"
        p = target
        if p.startswith("/status/"):
            code = int(p.split("/")[2])
            self.answer(code, b"" if code == 204 else (b"status %d page " % code) * 200)
        elif p == "/stall-header":
            self.hold()
        elif p == "/stall-body":
            self.send_response_only(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.hold()
        elif p == "/truncated":
            self.send_response_only(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"x" * 500)
        elif p.startswith("/endless-status/"):
            _, _, code, rest = p.split("/", 3)
            location = b"Location: http://" + authority.encode() + b"/" + rest.encode() + b"\r\n"
            self.endless(b"HTTP/1.0 " + code.encode() + b" Whatever\r\n" + (location if code == "302" else b"") + b"\r\n",
                         b"w", b"w")
        elif p.startswith(("/redirect/", "/slowredirect/")):
            # n more hops before the rest of the path; a slow hop answers 0.7 s late.
            _, kind, n, rest = p.split("/", 3)
            n = int(n)
            nxt = "/%s/%d/%s" % (kind, n - 1, rest) if n > 0 else "/" + rest
            if kind == "slowredirect":
                time.sleep(0.7)
            self.answer(302, b"moved", [("Location", "http://" + authority + nxt)])
        elif p == "/loop":
            self.answer(302, b"moved", [("Location", "http://" + authority + "/loop")])
        elif p.startswith("/toport2/"):
            rest = p[len("/toport2/"):]
            self.answer(302, b"moved", [("Location", "http://127.0.0.1:%d/%s" % (ports[1], rest))])
        elif p == "/nolocation":
            self.answer(302, b"moved")
        elif p == "/endless-header":
            self.send_response_only(200)
            try:
                for i in range(200000):
                    self.wfile.write(b"X-Pad-%d: %s\r\n" % (i, b"a" * 100))
            except OSError:
                pass
        elif p in ("/endless", "/overlong"):
            length = b"Content-Length: 100\r\n" if p == "/overlong" else b""
            self.endless(b"HTTP/1.0 200 OK\r\n" + length + b"\r\n", b"y", b"z")
        elif p == "/exact":
            self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + b"e" * 100)
            self.wfile.flush()
            self.hold()
        elif p.startswith("/big/"):
            self.answer(200, pattern(int(p.split("/")[2])))
        elif p.startswith("/slow/"):
            time.sleep(0.7)
            self.file(p[len("/slow"):])
        else:
            self.file(p)

    def file(self, p):
        local = os.path.normpath(os.path.join(www, urllib.parse.unquote(p).lstrip("/")))
        if local.startswith(www) and os.path.isfile(local):
            with open(local, "rb") as f:
                self.answer(200, f.read())
        else:
            self.answer(404, b"not found " * 100)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


servers = [Server(("127.0.0.1", 0), Handler) for _ in range(2)]
ports.extend(s.server_address[1] for s in servers)
for s in servers:
    threading.Thread(target=s.serve_forever, daemon=True).start()
with open(os.path.join(root, "ports.tmp"), "w") as f:
    f.write("%d %d" % tuple(ports))
os.rename(os.path.join(root, "ports.tmp"), os.path.join(root, "ports"))
while True:
    time.sleep(3600)

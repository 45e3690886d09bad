#!/usr/bin/env python3
"""Loopback content server for end-to-end tests, benchmarks and the demo (Python 3 standard library only).

Serves the files below a folder over HTTP/1.0 on 127.0.0.1 (GET and HEAD; Content-Length, then close),
404 for anything else. Files are streamed with sendfile, so large bodies cost no memory.

  python3 scripts/content_server.py --root DIR [--port 0] [--port-file FILE] [--log FILE]
                                    [--redirect /from=/to ...]

  --port 0       pick a free port; the chosen port is written (as text, then a line end) to --port-file
                 once the server accepts connections, so a caller can wait for that file to appear
  --log FILE     append one line per request: "<METHOD> <path> <status>"
  --redirect     answer 302 with Location <to> for the exact path <from> (repeatable)
  --tls-cert/--tls-key  serve https with this certificate chain and key (PEM)

Stops cleanly on SIGTERM or SIGINT (exit code 0): it finishes the responses in progress, then removes the
port file. Paths are resolved inside --root only ("..", absolute paths and links out of it are refused).
"""
import argparse
import http.server
import os
import signal
import ssl
import sys
import threading
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "VelvinContent/1"
    sys_version = ""
    protocol_version = "HTTP/1.0"

    def log_message(self, format, *args):  # quiet: the --log file is the record
        pass

    def _record(self, status):
        log = self.server.log_path
        if log:
            with self.server.log_lock, open(log, "a", encoding="utf-8") as f:
                f.write(f"{self.command} {self.path} {status}\n")

    def _resolve(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        root = self.server.root
        full = os.path.realpath(os.path.join(root, path.lstrip("/")))
        if full != root and not full.startswith(root + os.sep):
            return None
        return full if os.path.isfile(full) else None

    def _send_head(self):
        target = urllib.parse.urlsplit(self.path).path
        if target in self.server.redirects:
            self.send_response(302)
            self.send_header("Location", self.server.redirects[target])
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            self._record(302)
            return None
        full = self._resolve()
        if full is None:
            body = b"Not Found"
            self.send_response(404)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            if self.command == "GET":
                self.wfile.write(body)
            self._record(404)
            return None
        f = open(full, "rb")
        size = os.fstat(f.fileno()).st_size
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.send_header("Connection", "close")
        self.end_headers()
        self._record(200)
        return f

    def do_HEAD(self):
        f = self._send_head()
        if f:
            f.close()

    def do_GET(self):
        f = self._send_head()
        if not f:
            return
        with f:
            self.wfile.flush()
            try:
                if isinstance(self.connection, ssl.SSLSocket):
                    while chunk := f.read(256 * 1024):  # TLS cannot use the kernel's sendfile
                        self.wfile.write(chunk)
                else:
                    self.connection.sendfile(f)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = False
    block_on_close = True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--log")
    parser.add_argument("--redirect", action="append", default=[])
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    args = parser.parse_args()

    server = Server((args.host, args.port), Handler)
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    server.root = os.path.realpath(args.root)
    server.log_path = args.log
    server.log_lock = threading.Lock()
    server.redirects = {}
    for item in args.redirect:
        source, _, target = item.partition("=")
        server.redirects[source] = target

    def stop(signum, frame):
        # shutdown() waits for serve_forever to return, so it must not run on the serving thread.
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    port = server.server_address[1]
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write(f"{port}\n")
        os.replace(tmp, args.port_file)  # appears whole, never half-written
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.server_close()
        if args.port_file:
            try:
                os.remove(args.port_file)
            except FileNotFoundError:
                pass
    return 0


if __name__ == "__main__":
    sys.exit(main())

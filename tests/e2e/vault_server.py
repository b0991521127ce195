#!/usr/bin/python3
"""HTTPS server for the sample vault.

The document root is chosen by the request's Host header: the vault host serves
ROOT/vault, any subdomain of it serves ROOT/sub, every other host serves
ROOT/elsewhere. Each request is appended to the log file as one JSON object
({"method", "host", "path"}) before it is answered, so a test can tell both what
was fetched and what never was. Nothing is cached by the client.

--second-port serves the same sites on a second port as well (the log's "host" has no
port), so that the vault host is also shown at an origin that is not the vault's.

Two options serve the benchmarks: --log-times adds the server's monotonic clock
("monotonic", in seconds; the clock every process on the machine shares) to each log
entry, and --hold-handshake-ms keeps every new connection waiting that long before its
TLS handshake, as a slow network would.
"""

import argparse
import http.server
import json
import os
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse


class RequestLog:
    def __init__(self, path, with_times=False):
        self._file = open(path, "a", encoding="utf-8")
        self._lock = threading.Lock()
        self._with_times = with_times

    def record(self, **entry):
        if self._with_times:
            entry["monotonic"] = time.monotonic()
        line = json.dumps(entry, sort_keys=True)
        with self._lock:
            self._file.write(line + "\n")
            self._file.flush()


def root_for_host(host, vault_host, site_root):
    if host == vault_host:
        return os.path.join(site_root, "vault")
    if host.endswith("." + vault_host):
        return os.path.join(site_root, "sub")
    return os.path.join(site_root, "elsewhere")


def host_without_port(header_value):
    value = (header_value or "").strip().lower()
    if value.startswith("["):
        return value.split("]", 1)[0] + "]"
    return value.rsplit(":", 1)[0] if ":" in value else value


class VaultRequestHandler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def _record(self):
        self.server.request_log.record(
            method=self.command,
            host=host_without_port(self.headers.get("Host")),
            path=self.path,
        )

    def do_GET(self):
        self._record()
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        # ?lv-delay=MS holds the answer back; /lv-redirect?to=URL answers with a redirect.
        # Together they keep a navigation between its redirect and its commit.
        if "lv-delay" in query:
            time.sleep(min(int(query["lv-delay"][0]), 10000) / 1000)
        if urllib.parse.urlsplit(self.path).path == "/lv-attachment":
            self._answer_attachment(query)
            return
        if urllib.parse.urlsplit(self.path).path == "/lv-redirect" and "to" in query:
            self.send_response(302)
            self.send_header("Location", query["to"][0])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        super().do_GET()

    def _answer_attachment(self, query):
        """/lv-attachment?content=TEXT answers TEXT as a file to save: named `name` by
        Content-Disposition: attachment (without `name`: of the type `type`, with no
        disposition). `cut=N` promises the whole length but sends only N bytes, then
        closes the connection: an answer cut short."""
        body = query.get("content", [""])[0].encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", query.get("type", ["application/octet-stream"])[0])
        self.send_header("Content-Length", str(len(body)))
        if "name" in query:
            self.send_header("Content-Disposition", 'attachment; filename="%s"' % query["name"][0])
        self.end_headers()
        if "cut" in query:
            self.wfile.write(body[:int(query["cut"][0])])
            self.wfile.flush()
            time.sleep(1)  # the save dialog is answered while the rest is awaited
            self.close_connection = True
            return
        self.wfile.write(body)

    def do_HEAD(self):
        self._record()
        super().do_HEAD()

    def do_POST(self):
        self._record()
        length = int(self.headers.get("Content-Length") or 0)
        self.rfile.read(length)
        self.send_response(204)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def translate_path(self, path):
        host = host_without_port(self.headers.get("Host"))
        root = root_for_host(host, self.server.vault_host, self.server.site_root)
        rel = urllib.parse.unquote(urllib.parse.urlsplit(path).path)
        parts = [p for p in rel.split("/") if p not in ("", ".", "..")]
        full = os.path.join(root, *parts)
        # Extension-less addresses such as /page name the page.html file.
        if not os.path.exists(full) and os.path.isfile(full + ".html"):
            full += ".html"
        return full

    def end_headers(self):
        # ?lv-cacheable leaves the answer storable, so the engine may keep its page in
        # the back/forward page cache (it never keeps a no-store page).
        cacheable = "lv-cacheable" in urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query,
                                                            keep_blank_values=True)
        self.send_header("Cache-Control", "no-cache" if cacheable else "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        # The JSON request log is the record; keep stderr for real errors.
        pass


class VaultServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, tls_context, **settings):
        super().__init__(address, VaultRequestHandler)
        self.tls_context = tls_context
        self.__dict__.update(settings)

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the request's own thread, so a client that stalls
        # or rejects the certificate never holds up the accepting thread.
        request.settimeout(30)
        if self.handshake_hold_s > 0:
            time.sleep(self.handshake_hold_s)
        try:
            tls = self.tls_context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError) as error:
            print(f"handshake with {client_address[0]} failed: {error}", file=sys.stderr, flush=True)
            return
        try:
            self.RequestHandlerClass(tls, client_address, self)
        finally:
            tls.close()

    def handle_error(self, request, client_address):
        print(f"request from {client_address[0]} failed: {sys.exc_info()[1]!r}", file=sys.stderr, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=443)
    parser.add_argument("--second-port", type=int, default=0,
                        help="also serve the same sites on this port (0: none)")
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--root", required=True, help="directory holding vault/, sub/ and elsewhere/")
    parser.add_argument("--vault-host", required=True)
    parser.add_argument("--log", required=True, help="request log (JSON lines)")
    parser.add_argument("--ready-file", help="written with a line once the server listens")
    parser.add_argument("--log-times", action="store_true",
                        help="add the monotonic clock's reading to every log entry")
    parser.add_argument("--hold-handshake-ms", type=int, default=0,
                        help="wait this long on every new connection before its TLS handshake")
    args = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    settings = dict(
        vault_host=args.vault_host.lower(),
        site_root=os.path.abspath(args.root),
        request_log=RequestLog(args.log, with_times=args.log_times),
        handshake_hold_s=max(args.hold_handshake_ms, 0) / 1000.0,
    )
    server = VaultServer((args.bind, args.port), context, **settings)
    if args.second_port:
        # The same sites on another port: the vault host there is another origin.
        second = VaultServer((args.bind, args.second_port), context, **settings)
        threading.Thread(target=second.serve_forever, daemon=True).start()
    if args.ready_file:
        with open(args.ready_file, "w", encoding="utf-8") as ready:
            ready.write(f"{args.bind}:{server.server_address[1]}\n")
    server.serve_forever()


if __name__ == "__main__":
    main()

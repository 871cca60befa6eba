#!/usr/bin/env python3
"""A local stand-in for the update server, and a small HTTP proxy, for tests.

  update_server.py server CONFIG PORTFILE
  update_server.py proxy  PORTFILE LOG [USER:PASSWORD]

Both listen on a free loopback port, write it to PORTFILE once they accept
connections, and log every request as one line to a log file:
  method <TAB> target <TAB> User-Agent <TAB> Proxy-Authorization <TAB> Content-Type <TAB> body
(body with backslash, tab, CR and LF escaped).

CONFIG is JSON, read again for every request (a test may rewrite it):
  version    reply of updater/getver.php (text)
  versions   [text]: the replies of getver.php in turn (the last one repeats)
  files      {path: content}: the files the list names and getfile.php serves
  list       the list text as it stands (default: made from files, LF lines)
  serve      {path: content}: served instead of the listed content
  truncate   [path]: served with a Content-Length 100 bytes too long, then closed
  endless    [path]: served as a body without length that never ends
  drip       [path]: served 2 bytes a second (with its Content-Length)
  drip_list  true: the list is served 2 bytes a second
  hang       true: no request is ever answered
  hang_files true: getfile.php is never answered
  log        the request log file
"""
import base64
import hashlib
import http.client
import http.server
import json
import os
import sys
import time
import urllib.parse


def escaped(data):
    text = data.decode("latin-1")
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def log_line(path, handler, body):
    h = handler.headers
    fields = [handler.command, handler.path, h.get("User-Agent", ""), h.get("Proxy-Authorization", ""),
              h.get("Content-Type", ""), escaped(body)]
    with open(path, "a", encoding="latin-1") as f:
        f.write("\t".join(fields) + "\n")


def read_body(handler):
    length = int(handler.headers.get("Content-Length") or 0)
    return handler.rfile.read(length) if length else b""


def serve_forever(handler_class, port_file):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_class)
    server.daemon_threads = True
    tmp = port_file + ".part"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(tmp, port_file)
    server.serve_forever()


class UpdateHandler(http.server.BaseHTTPRequestHandler):
    config_path = ""
    protocol_version = "HTTP/1.1"
    version_requests = 0

    def log_message(self, *args):
        pass

    def reply(self, status, body, extra_length=0):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body) + extra_length))
        self.end_headers()
        self.wfile.write(body)
        if extra_length:
            self.wfile.flush()
            self.close_connection = True

    def endless(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        chunk = b"x" * 65536
        try:
            while True:
                self.wfile.write(chunk)
        except OSError:
            pass

    def drip(self, body):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            for i in range(0, len(body), 2):
                self.wfile.write(body[i:i + 2])
                self.wfile.flush()
                time.sleep(1)
        except OSError:
            self.close_connection = True

    def handle_request(self, body):
        with open(self.config_path, encoding="utf-8") as f:
            c = json.load(f)
        log_line(c["log"], self, body)
        if c.get("hang"):
            time.sleep(3600)
        url = urllib.parse.urlparse(self.path)
        files = c.get("files", {})
        if url.path.endswith("/updater/getver.php"):
            version = c.get("version", "")
            if "versions" in c:
                turn = min(UpdateHandler.version_requests, len(c["versions"]) - 1)
                UpdateHandler.version_requests += 1
                version = c["versions"][turn]
            self.reply(200, version.encode("latin-1"))
        elif url.path.endswith("/updater/getdb.php"):
            listing = c.get("list")
            if listing is None:
                listing = "".join("%s|%s\n" % (p, hashlib.md5(b.encode("latin-1")).hexdigest())
                                  for p, b in files.items())
            if c.get("drip_list"):
                self.drip(listing.encode("latin-1"))
            else:
                self.reply(200, listing.encode("latin-1"))
        elif url.path.endswith("/updater/getfile.php"):
            if c.get("hang_files"):
                time.sleep(3600)
            form = urllib.parse.parse_qs(body.decode("latin-1"), keep_blank_values=True, encoding="latin-1")
            path = form.get("d", [""])[0]
            content = c.get("serve", {}).get(path, files.get(path))
            if path in c.get("endless", []):
                self.endless()
            elif content is None:
                self.reply(404, b"<html><body>404 no such file</body></html>")
            elif path in c.get("drip", []):
                self.drip(content.encode("latin-1"))
            else:
                extra = 100 if path in c.get("truncate", []) else 0
                self.reply(200, content.encode("latin-1"), extra)
        else:
            self.reply(404, b"<html><body>404</body></html>")

    def do_GET(self):
        self.handle_request(b"")

    def do_POST(self):
        self.handle_request(read_body(self))


class ProxyHandler(http.server.BaseHTTPRequestHandler):
    log_path = ""
    credentials = ""
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def forward(self, body):
        log_line(self.log_path, self, body)
        if self.credentials:
            wanted = "Basic " + base64.b64encode(self.credentials.encode("latin-1")).decode("ascii")
            if self.headers.get("Proxy-Authorization", "") != wanted:
                answer = b"<html>407 proxy authentication required</html>"
                self.send_response(407)
                self.send_header("Proxy-Authenticate", 'Basic realm="test"')
                self.send_header("Content-Length", str(len(answer)))
                self.end_headers()
                self.wfile.write(answer)
                return
        url = urllib.parse.urlparse(self.path)
        conn = http.client.HTTPConnection(url.hostname, url.port or 80, timeout=30)
        target = url.path + ("?" + url.query if url.query else "")
        headers = {k: v for k, v in self.headers.items()
                   if not k.lower().startswith("proxy-") and k.lower() not in ("connection", "host")}
        conn.request(self.command, target, body=body if self.command == "POST" else None, headers=headers)
        response = conn.getresponse()
        data = response.read()
        self.send_response(response.status)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
        conn.close()

    def do_GET(self):
        self.forward(b"")

    def do_POST(self):
        self.forward(read_body(self))


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "server":
        UpdateHandler.config_path = sys.argv[2]
        serve_forever(UpdateHandler, sys.argv[3])
    elif len(sys.argv) >= 4 and sys.argv[1] == "proxy":
        ProxyHandler.log_path = sys.argv[3]
        ProxyHandler.credentials = sys.argv[4] if len(sys.argv) > 4 else ""
        serve_forever(ProxyHandler, sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""A small sample of the hosted point-of-sale service, for trying Palumeno desktop on one machine.

HTTPS on 127.0.0.1 with a certificate of its own CA, both made by openssl on the first run and kept in the state
folder, which also holds a sample minisign key for signing updates. Serves:

  /app                                             the sample till page (app.html)
  POST /app/login, /app/session                    a cashier's sign-in, kept in a third-party cookie
  /desktop/updates/<target>/<arch>/<current>       204, or a manifest offering the newest newer package of
                                                   <state>/updates/ (palumeno_<version>_<arch>.deb)
  /updates/<file>                                  a package of <state>/updates/

  server.py [--port N] [--state DIR]     serve until stopped
  server.py --setup [--state DIR]        make the state folder if needed, print the settings of a sample build
                                         (NAME=value lines) and end
  server.py --self-test                  start on a free port with a new state folder, check the answers, end
"""
import argparse
import base64
import hashlib
import http.cookies
import http.server
import json
import os
import re
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_STATE = os.path.join(os.path.expanduser("~"), ".local", "share", "palumeno-sample-service")
PACKAGE_NAME = re.compile(r"palumeno_([0-9][A-Za-z0-9.+~-]*)_([a-z0-9]+)\.deb")
SEMVER = re.compile(r"(\d+)\.(\d+)\.(\d+)(?:-([0-9A-Za-z.-]+))?(?:\+[0-9A-Za-z.-]+)?")
# Debian's architecture names against the processor names the program asks with.
DEB_ARCH = {"amd64": "x86_64", "arm64": "aarch64", "i386": "i686", "armhf": "armv7"}


def run(*args, cwd=None):
    return subprocess.run(args, check=True, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE).stdout


class State:
    """The state folder: certificates, the sample update key, and the packages on offer in updates/."""

    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        self.updates = os.path.join(self.folder, "updates")
        self.signatures = os.path.join(self.folder, "signatures")
        self.ca = self.path("ca.pem")
        self.public_key = self.path("updater.pub")
        self.signing = threading.Lock()

    def path(self, name):
        return os.path.join(self.folder, name)

    def prepare(self):
        for folder in (self.folder, self.updates, self.signatures):
            os.makedirs(folder, mode=0o700, exist_ok=True)
        if not os.path.exists(self.ca):
            run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                "-days", "3650", "-subj", "/CN=Palumeno sample service CA", cwd=self.folder)
        if not os.path.exists(self.path("server.key")):
            run("openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", "server.key",
                cwd=self.folder)
        # A new certificate for the same key keeps the pin the sample build carries.
        certificate = self.path("server.pem")
        if not os.path.exists(certificate) or subprocess.run(
                ["openssl", "x509", "-checkend", "86400", "-noout", "-in", certificate],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            self.issue_certificate()
        if not os.path.exists(self.path("updater.key")):
            run("minisign", "-G", "-W", "-f", "-p", "updater.pub", "-s", "updater.key", cwd=self.folder)

    def issue_certificate(self):
        with open(self.path("san.ext"), "w") as ext:
            ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                      "extendedKeyUsage=serverAuth\n")
        run("openssl", "req", "-new", "-key", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1",
            cwd=self.folder)
        run("openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "server.pem", "-days", "397", "-extfile", "san.ext", cwd=self.folder)

    def spki_pin(self):
        der = run("openssl", "pkey", "-in", self.path("server.key"), "-pubout", "-outform", "DER")
        return base64.b64encode(hashlib.sha256(der).digest()).decode()

    def public_key_base64(self):
        with open(self.public_key, "rb") as key:
            return base64.b64encode(key.read()).decode()

    def packages(self):
        """(version key, version, file name, Debian architecture) of each package on offer."""
        found = []
        for name in os.listdir(self.updates):
            match = PACKAGE_NAME.fullmatch(name)
            key = match and version_key(match.group(1))
            if key and os.path.isfile(os.path.join(self.updates, name)):
                found.append((key, match.group(1), name, match.group(2)))
        return found

    def signature(self, name):
        """The minisign signature of a package, made again whenever the package is newer than it."""
        package = os.path.join(self.updates, name)
        signature = os.path.join(self.signatures, name + ".minisig")
        with self.signing:
            if not os.path.exists(signature) or os.path.getmtime(signature) < os.path.getmtime(package):
                run("minisign", "-S", "-s", self.path("updater.key"), "-m", package, "-x", signature)
            with open(signature, "rb") as text:
                return base64.b64encode(text.read()).decode()

    def build_settings(self, port):
        return {
            "PALUMENO_SERVICE_HOST": "127.0.0.1:%d" % port,
            "PALUMENO_SAMPLE_TRUST_SPKI": self.spki_pin(),
            "PALUMENO_SAMPLE_TRUST_CA": self.ca,
            "PALUMENO_UPDATER_PUBKEY": self.public_key_base64(),
        }


def version_key(text):
    """Semantic-version precedence as a tuple, or None when `text` is not a semantic version."""
    match = SEMVER.fullmatch(text)
    if not match:
        return None
    pre = match.group(4)
    release = tuple(int(part) for part in match.group(1, 2, 3))
    if pre is None:
        return release + ((1,),)
    return release + ((0,) + tuple((0, int(p), "") if p.isdigit() else (1, 0, p) for p in pre.split(".")),)


def make_handler(state, port, quiet=False):
    with open(os.path.join(HERE, "app.html"), "rb") as page:
        app_page = page.read()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        def version_string(self):
            return "palumeno-sample-service"

        def log_message(self, *args):
            if not quiet:
                super().log_message(*args)

        def do_HEAD(self):
            self.route(head=True)

        def do_GET(self):
            self.route(head=False)

        def do_POST(self):
            self.head = False
            length = int(self.headers.get("Content-Length") or 0)
            if urllib.parse.urlsplit(self.path).path != "/app/login" or not 0 < length <= 1024:
                return self.answer(404, b"not found\n")
            cashier = urllib.parse.parse_qs(self.rfile.read(length).decode("utf-8", "replace")).get("cashier", [""])[0]
            cashier = cashier.strip()
            if len(cashier) > CASHIER_NAME_LENGTH or not CASHIER_NAME.fullmatch(cashier):
                return self.answer(400, b"a cashier's name is 1 to 40 letters or spaces\n")
            # The session as a service written for a cross-site frame keeps it: a plain third-party cookie.
            return self.answer(204, headers=[("Set-Cookie", "cashier=%s; SameSite=None; Secure; HttpOnly; Path=/app; "
                                                            "Max-Age=43200" % urllib.parse.quote(cashier))])

        def cashier(self):
            jar = http.cookies.SimpleCookie()
            try:
                jar.load(self.headers.get("Cookie") or "")
            except http.cookies.CookieError:
                return None
            return urllib.parse.unquote(jar["cashier"].value) if "cashier" in jar else None

        def answer(self, status, body=b"", content_type="text/plain; charset=utf-8", headers=()):
            self.send_response(status)
            if status != 204:
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            for name, value in headers:
                self.send_header(name, value)
            self.end_headers()
            if not self.head and status != 204:
                self.wfile.write(body)

        def route(self, head):
            self.head = head
            path = urllib.parse.urlsplit(self.path).path
            parts = [urllib.parse.unquote(part) for part in path.split("/")[1:]]
            if parts == ["app"]:
                # Only the desktop shell may frame the till.
                return self.answer(200, app_page, "text/html; charset=utf-8",
                                   [("Content-Security-Policy", "frame-ancestors 'self' http://app.localhost")])
            if parts == ["app", "session"]:
                cashier = self.cashier()
                if cashier is None:
                    return self.answer(401, b"nobody is signed in\n")
                return self.answer(200, json.dumps({"cashier": cashier}).encode(), "application/json")
            if len(parts) == 5 and parts[:2] == ["desktop", "updates"]:
                return self.update_check(*parts[2:])
            if len(parts) == 2 and parts[0] == "updates":
                return self.package(parts[1])
            return self.answer(404, b"not found\n")

        def update_check(self, target, arch, current):
            current_key = version_key(current)
            if current_key is None:
                return self.answer(400, b"not a version\n")
            offered = [p for p in state.packages()
                       if target == "linux" and DEB_ARCH.get(p[3], p[3]) in (arch, "all") and p[0] > current_key]
            if not offered:
                return self.answer(204)
            _, version, name, _ = max(offered)
            published = time.gmtime(os.path.getmtime(os.path.join(state.updates, name)))
            platform = {"url": "https://127.0.0.1:%d/updates/%s" % (port, urllib.parse.quote(name)),
                        "signature": state.signature(name)}
            manifest = {
                "version": version,
                "notes": "Versione %s dal servizio di esempio." % version,
                "pub_date": time.strftime("%Y-%m-%dT%H:%M:%SZ", published),
                "platforms": {"%s-%s-deb" % (target, arch): platform, "%s-%s" % (target, arch): platform},
            }
            return self.answer(200, json.dumps(manifest, indent=2).encode(), "application/json")

        def package(self, name):
            # Only a name the folder lists: no path of the request's ever reaches the file system.
            if not PACKAGE_NAME.fullmatch(name) or name not in os.listdir(state.updates):
                return self.answer(404, b"not found\n")
            with open(os.path.join(state.updates, name), "rb") as package:
                size = os.fstat(package.fileno()).st_size
                self.send_response(200)
                self.send_header("Content-Type", "application/vnd.debian.binary-package")
                self.send_header("Content-Length", str(size))
                self.end_headers()
                if not self.head:
                    shutil.copyfileobj(package, self.wfile)

    return Handler


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def start(state, port, quiet=False):
    server = Server(("127.0.0.1", port), None)
    port = server.server_address[1]
    server.RequestHandlerClass = make_handler(state, port, quiet)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(state.path("server.pem"), state.path("server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    return server, port


CASHIER_NAME = re.compile(r"[^\W\d_]+(?: [^\W\d_]+)*")
CASHIER_NAME_LENGTH = 40


def check(condition, detail=""):
    if not condition:
        raise SystemExit("sample service: self-test failed %s" % (detail,))


def self_test():
    with tempfile.TemporaryDirectory(prefix="palumeno-sample-service-") as folder:
        state = State(folder)
        state.prepare()
        server, port = start(state, 0, quiet=True)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        tls = ssl.create_default_context(cafile=state.ca)
        base = "https://127.0.0.1:%d" % port

        def get(path, method="GET", body=None, headers=None):
            request = urllib.request.Request(base + path, method=method, data=body, headers=headers or {})
            try:
                with urllib.request.urlopen(request, context=tls, timeout=10) as reply:
                    get.cookie = reply.headers.get("Set-Cookie")
                    return reply.status, reply.read()
            except urllib.error.HTTPError as error:
                return error.code, error.read()

        status, page = get("/app")
        check(status == 200 and b"Totale" in page, status)
        check(get("/app", "HEAD") == (200, b""))
        # The cashier signs in with a plain third-party cookie, as a service framed by another site must.
        check(get("/app/session")[0] == 401)
        check(get("/app/login", "POST", b"cashier=Anna%20Maria")[0] == 204)
        check(get.cookie == "cashier=Anna%20Maria; SameSite=None; Secure; HttpOnly; Path=/app; Max-Age=43200", get.cookie)
        check(get("/app/session", headers={"Cookie": "cashier=Anna%20Maria"}) == (200, b'{"cashier": "Anna Maria"}'))
        for name in (b"", b"R2D2", b"x" * 41, b"%3Cb%3E"):
            check(get("/app/login", "POST", b"cashier=" + name)[0] == 400, name)
        check(get("/desktop/updates/linux/x86_64/1.0.0")[0] == 204)
        with open(os.path.join(state.updates, "palumeno_1.0.1_amd64.deb"), "wb") as package:
            package.write(b"a package")
        status, body = get("/desktop/updates/linux/x86_64/1.0.0")
        check(status == 200, status)
        manifest = json.loads(body)
        check(manifest["version"] == "1.0.1" and set(manifest["platforms"]) == {"linux-x86_64-deb", "linux-x86_64"})
        entry = manifest["platforms"]["linux-x86_64-deb"]
        check(get(urllib.parse.urlsplit(entry["url"]).path) == (200, b"a package"))
        signature = os.path.join(folder, "check.minisig")
        with open(signature, "wb") as text:
            text.write(base64.b64decode(entry["signature"]))
        run("minisign", "-V", "-q", "-p", state.public_key, "-m",
            os.path.join(state.updates, "palumeno_1.0.1_amd64.deb"), "-x", signature)
        check(get("/desktop/updates/linux/x86_64/1.0.1")[0] == 204)
        check(get("/desktop/updates/linux/aarch64/1.0.0")[0] == 204)
        check(get("/desktop/updates/linux/x86_64/nonsense")[0] == 400)
        for path in ("/updates/..%2Fca.key", "/updates/ca.key", "/updates/%2E%2E", "/updates/palumeno_9.9.9_amd64.deb"):
            check(get(path)[0] == 404, path)
        server.shutdown()
    print("sample service: self-test passed")


def main():
    parser = argparse.ArgumentParser(description="A small sample of the hosted Palumeno POS service.")
    parser.add_argument("--port", type=int, default=8443)
    parser.add_argument("--state", default=DEFAULT_STATE, help="state folder (default %(default)s)")
    parser.add_argument("--setup", action="store_true", help="make the state and print a sample build's settings")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    state = State(args.state)
    state.prepare()
    if args.setup:
        for name, value in state.build_settings(args.port).items():
            print("%s=%s" % (name, value))
        return
    server, port = start(state, args.port)
    print("Palumeno sample service: https://127.0.0.1:%d/app" % port)
    print("State folder %s; packages on offer go into %s" % (state.folder, state.updates))
    print("Settings of a sample build:")
    for name, value in state.build_settings(port).items():
        print("  -D%s=%s" % (name, value))
    print("Listening.", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())

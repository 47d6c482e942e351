#!/usr/bin/python3
"""CardDAV/CalDAV servers on loopback for the sync tests.

Starts Debian's Radicale or Xandikos on 127.0.0.1 with a free port and a
storage folder of its own, waits until it answers, makes an empty address
book and calendar per test (extended MKCOL), and stops and removes it all at
the end.

From Python:

    with dav_servers.DavServer("radicale", folder) as server:
        book, calendar = server.new_collections("t1")
        ... server.url, server.user, server.password ...

From another program (the C++ tests' DavServers.h) as a child process:

    dav_servers.py serve radicale|xandikos FOLDER [tls]

prints "ready URL USER PASSWORD" (or "missing PROGRAM" / "failed REASON")
and then reads one command per line from standard input:

    collections NAME   -> "ok BOOK_HREF CALENDAR_HREF" or "failed REASON"
    stop               -> stops the server and answers "stopped"

End of input stops the server too, so the server never outlives the test.
With "tls" (Radicale only) the server speaks https with a self-signed
certificate for 127.0.0.1 that no certificate authority vouches for.
"""

import base64
import ctypes
import http.client
import os
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import time

PYTHON = "/usr/bin/python3"
USER = "tester"
PASSWORD = "s3cret-pa55"

BOOK_BODY = """<?xml version="1.0" encoding="utf-8"?>
<D:mkcol xmlns:D="DAV:" xmlns:CR="urn:ietf:params:xml:ns:carddav">
 <D:set><D:prop>
  <D:resourcetype><D:collection/><CR:addressbook/></D:resourcetype>
  <D:displayname>{name} contacts</D:displayname>
 </D:prop></D:set>
</D:mkcol>"""

CALENDAR_BODY = """<?xml version="1.0" encoding="utf-8"?>
<D:mkcol xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">
 <D:set><D:prop>
  <D:resourcetype><D:collection/><C:calendar/></D:resourcetype>
  <D:displayname>{name} events</D:displayname>
  <C:supported-calendar-component-set><C:comp name="VEVENT"/></C:supported-calendar-component-set>
 </D:prop></D:set>
</D:mkcol>"""


def program_of(kind):
    """The program a server kind needs, or None when it is not installed."""
    if kind == "radicale":
        if not os.path.exists(PYTHON):
            return None
        probe = subprocess.run([PYTHON, "-c", "import radicale"], capture_output=True)
        return PYTHON if probe.returncode == 0 else None
    if kind == "xandikos":
        return shutil.which("xandikos")
    raise ValueError("unknown server kind: " + kind)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _die_with_parent():
    # The server ends when this harness ends, even when it is killed.
    try:
        libc = ctypes.CDLL("libc.so.6", use_errno=True)
        libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except OSError:
        pass
    os.setsid()


class DavServer:
    def __init__(self, kind, folder, tls=False):
        if tls and kind != "radicale":
            raise ValueError("only the Radicale harness speaks https")
        self.tls = tls
        self.kind = kind
        self.folder = os.path.abspath(folder)
        self.process = None
        self.port = 0
        self.user = USER
        self.password = PASSWORD
        self.log_path = os.path.join(self.folder, kind + ".log")

    # -- life ---------------------------------------------------------------

    def start(self, attempts=3):
        program = program_of(self.kind)
        if program is None:
            raise FileNotFoundError(self.kind)
        os.makedirs(self.folder, exist_ok=True)
        last = ""
        for _ in range(attempts):
            self.port = free_port()
            self._spawn(program)
            if self._wait_until_answering(30):
                return self
            last = self._log_tail()
            self.stop()
        raise RuntimeError("%s did not start: %s" % (self.kind, last))

    def _spawn(self, program):
        env = dict(os.environ)
        # Neither server may read or write the real home folder.
        env["HOME"] = self.folder
        env.pop("XDG_CONFIG_HOME", None)
        log = open(self.log_path, "ab")
        if self.kind == "radicale":
            users = os.path.join(self.folder, "users")
            with open(users, "w") as f:
                f.write("%s:%s\n" % (USER, PASSWORD))
            tls_args = []
            if self.tls:
                cert, key = self._make_certificate()
                tls_args = ["--server-ssl", "--server-certificate", cert, "--server-key", key]
            args = [program, "-m", "radicale", "--config", "",
                    "--server-hosts", "127.0.0.1:%d" % self.port,
                    "--storage-filesystem-folder", os.path.join(self.folder, "collections"),
                    "--auth-type", "htpasswd",
                    "--auth-htpasswd-filename", users,
                    "--auth-htpasswd-encryption", "plain",
                    "--rights-type", "owner_only",
                    "--logging-level", "warning"] + tls_args
        else:
            args = [program, "--defaults", "-d", os.path.join(self.folder, "xandikos"),
                    "-l", "127.0.0.1", "-p", str(self.port)]
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                        env=env, cwd=self.folder, preexec_fn=_die_with_parent)
        log.close()

    def _make_certificate(self):
        cert = os.path.join(self.folder, "cert.pem")
        key = os.path.join(self.folder, "key.pem")
        if not os.path.exists(cert):
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                            "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                            "-addext", "subjectAltName=IP:127.0.0.1"],
                           check=True, capture_output=True)
        return cert, key

    def _wait_until_answering(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            try:
                status, _, _ = self.request("PROPFIND", "/", headers={"Depth": "0"})
                # Another test's server may have taken the port meanwhile:
                # only our own process's answer counts.
                if status < 500 and self._listens_itself():
                    return True
            except OSError:
                pass
            time.sleep(0.1)
        return False

    def _listens_itself(self):
        """Whether the port's listening socket belongs to the started process."""
        inodes = set()
        try:
            with open("/proc/net/tcp") as f:
                for line in f.readlines()[1:]:
                    fields = line.split()
                    local, state, inode = fields[1], fields[3], fields[9]
                    if state == "0A" and int(local.split(":")[1], 16) == self.port:
                        inodes.add("socket:[%s]" % inode)
            fds = "/proc/%d/fd" % self.process.pid
            return any(os.readlink(os.path.join(fds, fd)) in inodes for fd in os.listdir(fds))
        except OSError:
            return False

    def _log_tail(self):
        try:
            with open(self.log_path, "rb") as f:
                return f.read()[-400:].decode("utf-8", "replace").strip().replace("\n", " | ")
        except OSError:
            return ""

    def stop(self):
        if self.process is None:
            return
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.process = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)
        return False

    # -- what the tests ask -------------------------------------------------

    @property
    def url(self):
        return "%s://127.0.0.1:%d" % ("https" if self.tls else "http", self.port)

    @property
    def principal(self):
        return "/%s/" % USER if self.kind == "radicale" else "/user/"

    def request(self, method, path, body=None, headers=None):
        all_headers = {"Authorization": "Basic " +
                       base64.b64encode(("%s:%s" % (USER, PASSWORD)).encode()).decode()}
        if body is not None:
            all_headers["Content-Type"] = "application/xml; charset=utf-8"
        all_headers.update(headers or {})
        if self.tls:
            # The harness itself knows its own certificate is the one it made.
            context = ssl.create_default_context(cafile=os.path.join(self.folder, "cert.pem"))
            connection = http.client.HTTPSConnection("127.0.0.1", self.port, timeout=30, context=context)
        else:
            connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            connection.request(method, path, body=body.encode() if isinstance(body, str) else body,
                               headers=all_headers)
            response = connection.getresponse()
            return response.status, response.reason, response.read()
        finally:
            connection.close()

    def new_collections(self, name):
        """An empty address book and calendar named after name; their hrefs."""
        if self.kind == "radicale":
            book = "%s%s-contacts/" % (self.principal, name)
            calendar = "%s%s-events/" % (self.principal, name)
        else:
            book = "/user/contacts/%s/" % name
            calendar = "/user/calendars/%s/" % name
        for href, body in ((book, BOOK_BODY), (calendar, CALENDAR_BODY)):
            status, reason, text = self.request("MKCOL", href, body.format(name=name))
            if status != 201:
                raise RuntimeError("MKCOL %s: %d %s %s" % (href, status, reason,
                                                           text[:200].decode("utf-8", "replace")))
        return book, calendar


def serve(kind, folder, tls=False):
    """The child-process form the C++ tests use (see the module's text)."""
    out = sys.stdout
    server = DavServer(kind, folder, tls)
    try:
        server.start()
    except FileNotFoundError:
        print("missing", kind, file=out, flush=True)
        return 0
    except Exception as e:  # noqa: BLE001 - every reason goes to the test
        print("failed", str(e).replace("\n", " "), file=out, flush=True)
        return 1
    print("ready", server.url, server.user, server.password, file=out, flush=True)
    try:
        for line in sys.stdin:
            words = line.split()
            if not words:
                continue
            if words[0] == "stop":
                server.stop()
                print("stopped", file=out, flush=True)
            elif words[0] == "collections" and len(words) == 2:
                try:
                    book, calendar = server.new_collections(words[1])
                    print("ok", book, calendar, file=out, flush=True)
                except Exception as e:  # noqa: BLE001
                    print("failed", str(e).replace("\n", " "), file=out, flush=True)
            else:
                print("failed unknown command", file=out, flush=True)
    finally:
        server.stop()
        shutil.rmtree(server.folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5) or sys.argv[1] != "serve" or sys.argv[4:] not in ([], ["tls"]):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    sys.exit(serve(sys.argv[2], sys.argv[3], len(sys.argv) == 5))

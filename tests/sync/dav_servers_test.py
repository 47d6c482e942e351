#!/usr/bin/python3
"""The server harness from Python: each server starts on loopback, makes an
empty address book and calendar per call, checks the password where it
should, and is gone with its folder after the end.

    dav_servers_test.py   (exits 77 when no server is installed)
"""

import base64
import http.client
import os
import re
import socket
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dav_servers  # noqa: E402

MEMBERS = '<propfind xmlns="DAV:"><prop><resourcetype/></prop></propfind>'


def members(server, href):
    status, _, body = server.request("PROPFIND", href, MEMBERS, {"Depth": "1"})
    assert status == 207, (href, status, body)
    return body.decode(), re.findall(r"<(?:\w+:)?href>([^<]*)</", body.decode())


def check(kind, base):
    folder = os.path.join(base, kind)
    with dav_servers.DavServer(kind, folder) as server:
        assert server.url.startswith("http://127.0.0.1:"), server.url
        book, calendar = server.new_collections("first")
        other_book, other_calendar = server.new_collections("second")
        assert len({book, calendar, other_book, other_calendar}) == 4
        for href, kind_name in ((book, "addressbook"), (calendar, "calendar")):
            text, hrefs = members(server, href)
            assert kind_name in text, (href, text)
            assert [h for h in hrefs if h.rstrip("/") != href.rstrip("/")] == [], (href, hrefs)
        if kind == "radicale":
            connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
            wrong = base64.b64encode(b"%s:wrong" % server.user.encode()).decode()
            connection.request("PROPFIND", book, headers={"Depth": "0", "Authorization": "Basic " + wrong})
            assert connection.getresponse().status == 401
            connection.close()
        port = server.port
    assert not os.path.exists(folder), folder
    with socket.socket() as s:
        assert s.connect_ex(("127.0.0.1", port)) != 0, "the server still answers"
    print(kind, "ok")


def main():
    kinds = [k for k in ("radicale", "xandikos") if dav_servers.program_of(k)]
    if not kinds:
        print("neither radicale nor xandikos is installed (scripts/install-deps.sh installs them)")
        return 77
    with tempfile.TemporaryDirectory(dir=os.environ.get("VELMORA_HOME")) as base:
        for kind in kinds:
            check(kind, base)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Sync speed of `velmora sync` against vdirsyncer, on one Radicale server.

For contacts and for events, N items are made by our own export (so both
programs handle the same cards and events), and each program syncs with its
own collection of the same Radicale server on loopback:

- first sync, down (the default): the N items lie in the collection (written
  into Radicale's storage folder before it starts) and each program syncs them
  into an empty record file / an empty folder;
- first sync, up (--first up): the N items are in the record file / the
  folder and each program uploads them into an empty collection. Radicale's
  cost of one upload grows with the collection, so both programs are bound
  by the server here, and N = 10,000 takes the better part of an hour each;
- one change: one record is changed on each side and each syncs again,
  timed over --runs runs, the median kept.

Prints seconds and the ratio velmora / vdirsyncer for each (below 1 means
velmora is faster).

    /usr/bin/python3 bench/sync_vs_vdirsyncer.py --velmora build/tools/velmora [--count 10000] [--runs 5] [--first down|up]
"""

import argparse
import base64
import http.client
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "sync"))
import dav_servers  # noqa: E402


def run(args, env, stdin=None):
    done = subprocess.run(args, env=env, input=stdin, capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError("%s failed (%d): %s%s" % (" ".join(args[:3]), done.returncode, done.stdout[-2000:],
                                                      done.stderr[-2000:]))
    return done.stdout


def timed(args, env, stdin=None):
    start = time.perf_counter()
    run(args, env, stdin)
    return time.perf_counter() - start


def contact_lines(count):
    for i in range(count):
        yield json.dumps({"First_Name": "Given%05d" % i, "Last_Name": "Family%05d" % (i * 7919 % count),
                          "Company": "Company %d" % (i % 97), "Home_Email": "person%05d@example.org" % i,
                          "Home_Phone": "+1 555 %07d" % i, "Home_City": "Springfield",
                          "Notes": "Contact number %d" % i})


def event_lines(count):
    for i in range(count):
        day = i % 3650
        year, rest = 2020 + day // 365, day % 365
        month, mday = 1 + rest // 31 % 12, 1 + rest % 28
        yield json.dumps({"Date": "%04d-%02d-%02d" % (year, month, mday), "Start_Time": "%02d:00" % (8 + i % 10),
                          "End_Time": "%02d:30" % (8 + i % 10), "All_Day": 0,
                          "Subject": "Meeting %05d" % i, "Notes": "Event number %d" % i})


def split_items(text, begin, end):
    """The items of an export, one text each, with the calendar wrapper kept for events."""
    text = text.replace("\r\n", "\n")
    if begin == "BEGIN:VCARD":
        return ["BEGIN:VCARD" + part.split("END:VCARD")[0] + "END:VCARD\n"
                for part in text.split("BEGIN:VCARD")[1:]]
    head = text.split("BEGIN:VEVENT")[0]
    items = []
    for part in text.split("BEGIN:VEVENT")[1:]:
        body = "BEGIN:VEVENT" + part.split("END:VEVENT")[0] + "END:VEVENT\n"
        items.append(head + body + "END:VCALENDAR\n")
    return items


WARM_UP_PROPS = """<?xml version="1.0" encoding="utf-8"?>
<D:propfind xmlns:D="DAV:" xmlns:CS="http://calendarserver.org/ns/">
 <D:prop><D:getetag/><D:sync-token/><CS:getctag/><D:resourcetype/></D:prop>
</D:propfind>"""


def warm_up(server, href, depth):
    """A PROPFIND of the collection that waits as long as the server takes."""
    auth = base64.b64encode(("%s:%s" % (server.user, server.password)).encode()).decode()
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=3600)
    try:
        connection.request("PROPFIND", href, WARM_UP_PROPS.encode(),
                           {"Authorization": "Basic " + auth, "Depth": depth,
                            "Content-Type": "application/xml; charset=utf-8"})
        response = connection.getresponse()
        response.read()
        return response.status
    finally:
        connection.close()


def uid_of(item):
    match = re.search(r"^UID:(.*)$", item, re.M)
    return match.group(1).strip() if match else None


def measure(kind, args, folder, server):
    velmora = os.path.abspath(args.velmora)
    env = dict(os.environ, VELMORA_HOME=folder, HOME=folder, XDG_DATA_HOME=folder,
               XDG_CONFIG_HOME=os.path.join(folder, "config"), XDG_CACHE_HOME=os.path.join(folder, "cache"))
    book, calendar = server.new_collections("ours")
    their_book, their_calendar = server.new_collections("theirs")
    contacts = kind == "contacts"
    record_file = os.path.join(folder, "data.adr" if contacts else "data.cld")
    run([velmora, "create", "--kind", "address" if contacts else "calendar", record_file], env)
    lines = contact_lines(args.count) if contacts else event_lines(args.count)
    run([velmora, "add", record_file], env, "\n".join(lines) + "\n")

    # The same items for vdirsyncer, one file each, from our own export.
    exported = os.path.join(folder, "export.vcf" if contacts else "export.ics")
    if contacts:
        run([velmora, "export", record_file, exported, "--format", "vcard", "--vcard-version", "4.0"], env)
    else:
        run([velmora, "export", record_file, exported, "--format", "ics"], env)
    with open(exported, encoding="utf-8") as f:
        items = split_items(f.read(), "BEGIN:VCARD" if contacts else "BEGIN:VCALENDAR", None)
    extension = ".vcf" if contacts else ".ics"
    vdir = os.path.join(folder, "vdir")
    os.makedirs(vdir)
    named = []
    for number, item in enumerate(items):
        if uid_of(item) is None:
            # A card of the address book's export carries no UID; the server
            # wants one, so each gets its own (as our sync gives its cards).
            item = item.replace("VERSION:4.0\n", "VERSION:4.0\nUID:bench-%06d\n" % number, 1)
        named.append((uid_of(item).replace("/", "_") + extension, item))
    if args.first == "down":
        # The items lie in both collections; the record file and the folder
        # start empty.
        for href in ((book, their_book) if contacts else (calendar, their_calendar)):
            storage = os.path.join(server.folder, "collections", "collection-root", href.strip("/"))
            for name, item in named:
                with open(os.path.join(storage, name), "w", encoding="utf-8", newline="") as f:
                    f.write(item.replace("\n", "\r\n"))
        os.remove(record_file)
        run([velmora, "create", "--kind", "address" if contacts else "calendar", record_file], env)
        # Radicale reads and indexes items that appeared in its storage on
        # the first request that needs them; both collections are read once
        # before the clock starts, so neither client pays for that.
        for href in ((book, their_book) if contacts else (calendar, their_calendar)):
            for depth in ("0", "1"):
                status = warm_up(server, href, depth)
                if status != 207:
                    raise RuntimeError("PROPFIND %s: %d" % (href, status))
    else:
        for name, item in named:
            with open(os.path.join(vdir, name), "w", encoding="utf-8") as f:
                f.write(item)
    password_file = os.path.join(folder, "password")
    with open(password_file, "w") as f:
        f.write(server.password + "\n")
    config = os.path.join(folder, "vdirsyncer.conf")
    with open(config, "w") as f:
        f.write("""[general]
status_path = "{status}"

[pair bench]
a = "local"
b = "remote"
collections = null
conflict_resolution = "a wins"

[storage local]
type = "filesystem"
path = "{vdir}"
fileext = "{ext}"

[storage remote]
type = "{type}"
url = "{url}"
username = "{user}"
password = "{password}"
""".format(status=os.path.join(folder, "status"), vdir=vdir, ext=extension,
           type="carddav" if contacts else "caldav",
           url=server.url.rstrip("/") + (their_book if contacts else their_calendar),
           user=server.user, password=server.password))

    ours = [velmora, "sync", record_file, "--url", server.url, "--user", server.user,
            "--password-file", password_file, "--collection", book if contacts else calendar]
    theirs = ["vdirsyncer", "-c", config]
    run(theirs + ["discover"], env, "y\n")

    first_ours = timed(ours, env)
    first_theirs = timed(theirs + ["sync"], env)

    second_ours, second_theirs = [], []
    listed = json.loads(run([velmora, "list", record_file], env).splitlines()[0])
    files = sorted(os.listdir(vdir))
    for round_number in range(args.runs):
        change = ({"Notes": "changed %d" % round_number} if contacts else {"Notes": "changed %d" % round_number})
        run([velmora, "update", record_file, str(listed["position"]), "--id", listed["id"]], env,
            json.dumps(change) + "\n")
        path = os.path.join(vdir, files[0])
        with open(path, encoding="utf-8") as f:
            text = f.read()
        marker = "NOTE:" if contacts else "DESCRIPTION:"
        if marker in text:
            text = re.sub("^" + marker + ".*$", marker + "changed %d" % round_number, text, count=1, flags=re.M)
        else:
            text = text.replace("END:VCARD" if contacts else "END:VEVENT",
                                marker + "changed %d\n" % round_number + ("END:VCARD" if contacts else "END:VEVENT"), 1)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        second_ours.append(timed(ours, env))
        second_theirs.append(timed(theirs + ["sync"], env))
    return first_ours, first_theirs, statistics.median(second_ours), statistics.median(second_theirs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--velmora", required=True)
    parser.add_argument("--count", type=int, default=10000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--kinds", default="contacts,events")
    parser.add_argument("--first", choices=("down", "up"), default="down")
    args = parser.parse_args()
    if shutil.which("vdirsyncer") is None:
        sys.exit("vdirsyncer is not installed (apt install vdirsyncer)")
    print("%-9s %-16s %10s %12s %7s" % ("kind", "sync", "velmora s", "vdirsyncer s", "ratio"))
    for kind in args.kinds.split(","):
        folder = tempfile.mkdtemp(prefix="velmora-syncbench-")
        try:
            with dav_servers.DavServer("radicale", os.path.join(folder, "server")) as server:
                first_ours, first_theirs, second_ours, second_theirs = measure(kind, args, folder, server)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        print("%-9s %-16s %10.2f %12.2f %7.2f" % (kind, "first %s %d" % (args.first, args.count), first_ours, first_theirs,
                                                  first_ours / first_theirs))
        print("%-9s %-16s %10.3f %12.3f %7.2f" % (kind, "one change", second_ours, second_theirs,
                                                  second_ours / second_theirs))
        sys.stdout.flush()


if __name__ == "__main__":
    main()

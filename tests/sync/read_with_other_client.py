#!/usr/bin/python3
"""Reads a collection with another program's client and prints what it got.

    read_with_other_client.py cards|events URL USER PASSWORD WORKDIR

cards: vdirsyncer syncs the address book at URL into WORKDIR and every card
it wrote there is printed; events: python3-caldav reads every event of the
calendar at URL and prints it. Each object is followed by a line "----".
Exits 1 with the reason on stderr when the other client fails.
"""

import os
import subprocess
import sys


def read_cards(url, user, password, work):
    local = os.path.join(work, "local")
    os.makedirs(local, exist_ok=True)
    config = os.path.join(work, "config")
    with open(config, "w") as f:
        f.write("""[general]
status_path = "{status}"

[pair book]
a = "server"
b = "local"
collections = null

[storage server]
type = "carddav"
url = "{url}"
username = "{user}"
password = "{password}"

[storage local]
type = "filesystem"
path = "{local}"
fileext = ".vcf"
""".format(status=os.path.join(work, "status") + "/", url=url, user=user, password=password, local=local))
    env = dict(os.environ, HOME=work)
    for command in (["discover"], ["sync"]):
        run = subprocess.run(["vdirsyncer", "-c", config] + command, input="y\n" * 10, text=True,
                             capture_output=True, env=env, timeout=120)
        if run.returncode != 0:
            sys.stderr.write("vdirsyncer %s failed: %s%s" % (command[0], run.stdout, run.stderr))
            return 1
    for name in sorted(os.listdir(local)):
        with open(os.path.join(local, name), encoding="utf-8") as f:
            print(f.read().strip())
        print("----")
    return 0


def read_events(url, user, password):
    import caldav

    client = caldav.DAVClient(url=url, username=user, password=password)
    calendar = client.calendar(url=url)
    for event in calendar.events():
        print(event.data.strip())
        print("----")
    return 0


def main():
    if len(sys.argv) != 6:
        sys.stderr.write(__doc__)
        return 2
    kind, url, user, password, work = sys.argv[1:]
    if kind == "cards":
        return read_cards(url, user, password, work)
    return read_events(url, user, password)


if __name__ == "__main__":
    sys.exit(main())

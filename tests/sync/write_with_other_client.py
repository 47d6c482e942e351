#!/usr/bin/python3
"""Writes into a collection with another program's client.

    write_with_other_client.py cards|events URL USER PASSWORD WORKDIR FILE

cards: the vCard in FILE is put into a folder that vdirsyncer then syncs
with the address book at URL; events: python3-caldav saves the iCalendar
object in FILE into the calendar at URL. Exits 1 with the reason on stderr
when the other client fails.
"""

import os
import subprocess
import sys


def write_card(url, user, password, work, body):
    local = os.path.join(work, "local")
    os.makedirs(local, exist_ok=True)
    with open(os.path.join(local, "from-vdirsyncer.vcf"), "w", encoding="utf-8", newline="") as f:
        f.write(body)
    config = os.path.join(work, "config")
    with open(config, "w") as f:
        f.write("""[general]
status_path = "{status}"

[pair book]
a = "local"
b = "server"
collections = null

[storage local]
type = "filesystem"
path = "{local}"
fileext = ".vcf"

[storage server]
type = "carddav"
url = "{url}"
username = "{user}"
password = "{password}"
""".format(status=os.path.join(work, "status") + "/", url=url, user=user, password=password, local=local))
    env = dict(os.environ, HOME=work)
    for command in (["discover"], ["sync"]):
        run = subprocess.run(["vdirsyncer", "-c", config] + command, input="y\n" * 10, text=True,
                             capture_output=True, env=env, timeout=120)
        if run.returncode != 0:
            sys.stderr.write("vdirsyncer %s failed: %s%s" % (command[0], run.stdout, run.stderr))
            return 1
    return 0


def write_event(url, user, password, body):
    import caldav

    client = caldav.DAVClient(url=url, username=user, password=password)
    client.calendar(url=url).save_event(body)
    return 0


def main():
    if len(sys.argv) != 7:
        sys.stderr.write(__doc__)
        return 2
    kind, url, user, password, work, path = sys.argv[1:]
    with open(path, encoding="utf-8", newline="") as f:
        body = f.read()
    if kind == "cards":
        return write_card(url, user, password, work, body)
    return write_event(url, user, password, body)


if __name__ == "__main__":
    sys.exit(main())

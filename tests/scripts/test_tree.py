"""The checked-in tree names no outside host, a package archive's above all: the install script
derives its entries from the machine's own sources, and the docs point at none."""

import re
import subprocess
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
# Any public host name, bare or in an address: a dotted name under a common top-level domain,
# and any address that is neither this machine nor a reserved example name.
HOST_NAME = re.compile(r"\b[a-z0-9-]+(\.[a-z0-9-]+)*\.(org|com|net|io|info|dev|de|eu|uk)\b", re.I)
ADDRESS = re.compile(r"\b[a-z][a-z0-9+.-]*://([a-z0-9.-]+)", re.I)
LOCAL_HOSTS = re.compile(r"(127\.0\.0\.1|localhost|[a-z0-9.-]+\.example)$", re.I)


def tracked_text_files():
    try:
        listed = subprocess.run(["git", "ls-files", "-z"], cwd=ROOT, capture_output=True,
                                check=True, timeout=30).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    for name in listed.decode().split("\0"):
        path = ROOT / name
        if name and path.is_file():
            try:
                yield name, path.read_text(encoding="utf-8")
            except UnicodeDecodeError:
                continue


class Tree(unittest.TestCase):
    def test_names_no_outside_host(self):
        files = tracked_text_files()
        if files is None:
            self.skipTest("not a git checkout")
        found = []
        for name, text in files:
            for number, line in enumerate(text.splitlines(), 1):
                hosts = [m.group(0) for m in HOST_NAME.finditer(line)]
                hosts += [m.group(1) for m in ADDRESS.finditer(line)
                          if not LOCAL_HOSTS.match(m.group(1))]
                found += [f"{name}:{number}: {host}" for host in hosts]
        self.assertEqual(found, [])


if __name__ == "__main__":
    unittest.main()

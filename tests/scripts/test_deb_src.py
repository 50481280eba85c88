"""scripts/deb-src.sh: the deb-src entries that install-deps.sh writes mirror the machine's own
Debian deb entries, in either format, and name no host of their own."""

import subprocess
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "deb-src.sh"

KEY = "/usr/share/keyrings/archive-keyring.gpg"


def stanzas(text):
    """Each stanza as a dict of its fields, a field's continuation lines joined by newlines."""
    found = []
    for block in text.strip().split("\n\n"):
        fields, last = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t"):
                fields[last] += "\n" + line
            else:
                last, _, value = line.partition(":")
                fields[last] = value.strip()
        found.append(fields)
    return found


class DebSrc(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.apt = Path(self.folder.name)
        (self.apt / "sources.list.d").mkdir()

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, text):
        (self.apt / name).write_text(text)

    def derive(self, codename="bookworm"):
        done = subprocess.run(["bash", str(SCRIPT), str(self.apt), codename],
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def test_deb822_entries_are_mirrored_with_their_uris_suites_components_and_key(self):
        self.write("sources.list.d/debian.sources", f"""\
Types: deb
# a mirror of the archive
URIs: file:///srv/mirror/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: {KEY}

Types: deb
URIs: file:///srv/mirror/debian-security
Suites: bookworm-security
Components: main
Signed-By: {KEY}
""")
        self.assertEqual(stanzas(self.derive()), [
            {"Types": "deb-src", "URIs": "file:///srv/mirror/debian",
             "Suites": "bookworm bookworm-updates", "Components": "main contrib",
             "Signed-By": KEY},
            {"Types": "deb-src", "URIs": "file:///srv/mirror/debian-security",
             "Suites": "bookworm-security", "Components": "main", "Signed-By": KEY},
        ])

    def test_one_line_entries_are_mirrored_with_their_options(self):
        self.write("sources.list", f"""\
# deb file:///srv/commented/debian bookworm main
deb [ arch=amd64 signed-by={KEY} ] file:///srv/mirror/debian bookworm main
deb [trusted=yes] file:///srv/local/debian bookworm-updates main non-free-firmware
""")
        self.assertEqual(stanzas(self.derive()), [
            {"Types": "deb-src", "URIs": "file:///srv/mirror/debian", "Suites": "bookworm",
             "Components": "main", "Signed-By": KEY},
            {"Types": "deb-src", "URIs": "file:///srv/local/debian",
             "Suites": "bookworm-updates", "Components": "main non-free-firmware",
             "Trusted": "yes"},
        ])

    def test_an_inline_key_is_copied_whole(self):
        self.write("sources.list.d/inline.sources", """\
Types: deb
URIs: file:///srv/mirror/debian
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD3K87ZM18gzyQZJD+w
 -----END PGP PUBLIC KEY BLOCK-----
""")
        [stanza] = stanzas(self.derive())
        self.assertEqual(stanza["Signed-By"].splitlines()[1:], [
            " -----BEGIN PGP PUBLIC KEY BLOCK-----", " .",
            " mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD3K87ZM18gzyQZJD+w",
            " -----END PGP PUBLIC KEY BLOCK-----"])

    def test_other_vendors_disabled_entries_and_suites_with_sources_are_left_out(self):
        self.write("sources.list.d/debian.sources", f"""\
Types: deb deb-src
URIs: file:///srv/mirror/debian
Suites: bookworm
Components: main
Signed-By: {KEY}

Types: deb
URIs: file:///srv/mirror/debian
Suites: bookworm-updates
Components: main
Signed-By: {KEY}

Types: deb
URIs: file:///srv/mirror/debian
Suites: bookworm-backports
Components: main
Enabled: no
""")
        self.write("sources.list.d/vendor.list",
                   "deb [signed-by=/usr/share/keyrings/vendor.gpg] file:///srv/vendor/apt "
                   "nodistro main\n")
        self.write("sources.list.d/ffb_tray-deb-src.sources",
                   "Types: deb-src\nURIs: file:///srv/old/debian\nSuites: bookworm\n"
                   "Components: main\n")
        self.assertEqual(stanzas(self.derive()), [
            {"Types": "deb-src", "URIs": "file:///srv/mirror/debian",
             "Suites": "bookworm-updates", "Components": "main", "Signed-By": KEY},
        ])

    def test_a_machine_whose_sources_all_have_deb_src_gets_nothing(self):
        self.write("sources.list", "deb file:///srv/mirror/debian bookworm main\n"
                                   "deb-src file:///srv/mirror/debian/ bookworm main\n")
        self.assertEqual(self.derive(), "")

    def test_without_entries_of_this_release_every_deb_entry_is_mirrored(self):
        self.write("sources.list", "deb file:///srv/mirror/debian sid main\n")
        self.assertEqual(stanzas(self.derive()), [
            {"Types": "deb-src", "URIs": "file:///srv/mirror/debian", "Suites": "sid",
             "Components": "main"},
        ])

    def test_no_sources_at_all_print_nothing(self):
        self.assertEqual(self.derive(), "")


if __name__ == "__main__":
    unittest.main()

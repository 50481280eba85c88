"""The program serves one self-contained page, which the build joins from the files in
resources/dashboard/. The build's own join command, run into a temporary folder, puts every
part in once, where and in the order the markup places it, keeps the markup around them whole,
and writes nothing when a part is missing."""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD_DIR = Path(os.environ["FFB_BUILD_DIR"])
PARTS = ROOT / "resources" / "dashboard"
PLACE = re.compile(r"^<!-- part: (\S+) -->\n", re.M)


class PageJoin(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        done = subprocess.run(["cmake", "--build", str(BUILD_DIR), "--target", "dashboard_page",
                               "--", "-t", "commands"],
                              capture_output=True, text=True, timeout=60)
        assert done.returncode == 0, done.stderr
        joins = [c for c in done.stdout.splitlines() if "join_page.cmake" in c]
        assert len(joins) == 1, done.stdout
        cls.command = shlex.split(joins[0].split(" && ")[-1])

    def option(self, name):
        return next(a.split("=", 1)[1] for a in self.command if a.startswith(f"-D{name}="))

    def join(self, folder, markup):
        """(finished process, output path) of the build's join into `folder`."""
        output = Path(folder) / "out" / "dashboard.html"
        changed = {"-DMARKUP": f"-DMARKUP={markup}", "-DOUTPUT": f"-DOUTPUT={output}"}
        command = [changed.get(a.split("=", 1)[0], a) for a in self.command]
        return subprocess.run(command, capture_output=True, text=True, timeout=60), output

    def test_every_part_is_placed_once_in_the_markup_order(self):
        markup = (PARTS / "page.html").read_text()
        placed = PLACE.findall(markup)
        listed = self.option("PARTS").split(",")
        # Every file beside the markup is a part that the build watches and the markup places.
        self.assertEqual(sorted(listed),
                         sorted(p.name for p in PARTS.iterdir() if p.name != "page.html"))
        self.assertEqual(sorted(placed), sorted(listed))

        with tempfile.TemporaryDirectory() as folder:
            done, output = self.join(folder, PARTS / "page.html")
            self.assertEqual(done.returncode, 0, done.stderr)
            page = output.read_text()
        self.assertNotIn("<!-- part:", page)
        at = 0
        rest = page
        for name in placed:
            text = (PARTS / name).read_text()
            self.assertEqual(page.count(text), 1, name)
            self.assertGreaterEqual(page.index(text), at, f"{name} out of order")
            at = page.index(text) + len(text)
            rest = rest.replace(text, "")
        # Around the parts, the markup as it stands, with the build's version in the footer.
        self.assertIn("@PROJECT_VERSION@", markup)
        self.assertEqual(rest, PLACE.sub("", markup).replace("@PROJECT_VERSION@",
                                                             self.option("VERSION")))

    def test_a_missing_part_stops_the_join(self):
        with tempfile.TemporaryDirectory() as folder:
            copy = Path(folder) / "dashboard"
            shutil.copytree(PARTS, copy)
            (copy / "live.js").unlink()
            done, output = self.join(folder, copy / "page.html")
            self.assertNotEqual(done.returncode, 0)
            self.assertIn("live.js", done.stderr)
            self.assertFalse(output.exists())


if __name__ == "__main__":
    unittest.main()

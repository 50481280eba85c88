"""scripts/run.sh builds, on a clean checkout, the program with its page and
ffb_telemetry_send beside it in build/linux, as the README promises. The run script's own build
step lists the commands it would run in the configured build folder, all of them as on a clean
tree, without running any."""

import os
import re
import subprocess
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD_DIR = Path(os.environ["FFB_BUILD_DIR"])


class RunCommand(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        done = subprocess.run(["bash", str(ROOT / "scripts" / "run.sh"), "--build-step",
                               str(BUILD_DIR), "-t", "commands"],
                              capture_output=True, text=True, timeout=120)
        assert done.returncode == 0, done.stderr
        cls.commands = done.stdout.splitlines()

    def links(self, program):
        """The link commands whose output is `program` in the build folder's top."""
        return [c for c in self.commands if re.search(rf" -o {program}( |$)", c)]

    def test_the_program_is_built_at_the_top_of_the_build_folder(self):
        self.assertEqual(len(self.links("ffb_tray")), 1)

    def test_ffb_telemetry_send_is_built_beside_it(self):
        self.assertEqual(len(self.links("ffb_telemetry_send")), 1)

    def test_the_page_is_joined_beside_it(self):
        self.assertTrue([c for c in self.commands
                         if f" -DOUTPUT={BUILD_DIR / 'dashboard.html'} " in c
                         and c.endswith("/cmake/join_page.cmake")])


if __name__ == "__main__":
    unittest.main()

"""The program's version is set in one place, the CMake project's VERSION, and everything that
shows one shows that one: both programs' --version, the page's footer as the program serves
it, the log's first line of a run, the players' instructions as the build fills them in and
the packages' names."""

import http.client
import os
import re
import subprocess
import unittest
from pathlib import Path

from blackbox import ROOT, project_version, wait_for
from program import BINARY, Program

SENDER = Path(os.environ["FFB_TELEMETRY_SEND"])
BUILD = BINARY.parent
TITLE = "Ostravik Velantor"


class OneVersion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.version = project_version()

    def test_both_programs_print_it(self):
        for program, name in ((BINARY, "ffb_tray"), (SENDER, "ffb_telemetry_send")):
            done = subprocess.run([str(program), "--version"], capture_output=True, text=True,
                                  timeout=10, env={k: v for k, v in os.environ.items()
                                                   if k not in ("DISPLAY", "WAYLAND_DISPLAY")})
            self.assertEqual((done.returncode, done.stdout), (0, f"{name} {self.version}\n"),
                             done.stderr)

    def test_the_served_page_and_the_log_of_a_run_name_it(self):
        program = Program(extra_files=[BUILD / "dashboard.html"]).start()
        self.addCleanup(program.close)

        def page():
            connection = http.client.HTTPConnection("127.0.0.1", 8787, timeout=5)
            try:
                connection.request("GET", "/")
                return connection.getresponse().read().decode()
            finally:
                connection.close()

        served = wait_for(page, "the page", ignore=(OSError,))
        self.assertIn(f'<div id="program-version">{TITLE} {self.version}</div>', served)
        self.assertNotIn("@PROJECT_VERSION@", served)
        log = program.folder / "ffb_tray.log"
        wait_for(lambda: log.exists() and log.read_text(), "the log")
        self.assertRegex(log.read_text().splitlines()[0],
                         rf" [+-]\d{{4}} Programa iniciado: {TITLE} {re.escape(self.version)}$")

    def test_the_instructions_and_the_packages_carry_it(self):
        self.assertIn(f"{TITLE}, versao {self.version}\n", (BUILD / "LEIAME.txt").read_text())
        done = subprocess.run(["bash", str(ROOT / "scripts" / "release.sh"), "--names"],
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.split(), [
            f"dist/ffb_tray-{self.version}-windows-x64.zip",
            f"dist/ffb_tray-{self.version}-windows-x64-setup.exe",
            f"dist/ffb_tray-{self.version}-linux-x64.tar.gz"])


if __name__ == "__main__":
    unittest.main()

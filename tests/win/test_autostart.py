""""Iniciar com o sistema" on the whole .exe under Wine: the dashboard's switch writes and
removes the Run value, read back with Wine's own reg.exe, from a folder whose name has non-ASCII
letters."""

import http.client
import json
import re
import subprocess
import tempfile
import unittest
from pathlib import Path

from wine_program import NO_WHEEL_LINE, WINE_RUN, WineProgram, wine_env

RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
VALUE = "OstravikVelantor"
FOLDER = "Jo\u00e3o/Jogos/ffb"


def reg(*args):
    """(status, output) of reg.exe in the shared prefix; a UTF-8 locale keeps its letters."""
    done = subprocess.run([str(WINE_RUN), "reg", *args], capture_output=True, timeout=120,
                          env=dict(wine_env(), LC_ALL="C.UTF-8"))
    return done.returncode, done.stdout.decode("utf-8", "replace").replace("\r\n", "\n")


def run_value():
    """The data of our Run value, or None without one. reg query tells whether it is there and
    its type; its text goes through the console's code page, which folds letters such as ã, so
    the data itself is read from an export, which reg.exe writes in UTF-16."""
    status, output = reg("query", RUN_KEY, "/v", VALUE)
    if status != 0:
        return None
    if not any(line.split()[:2] == [VALUE, "REG_SZ"] for line in output.splitlines()):
        raise AssertionError(f"no REG_SZ line for {VALUE}: {output!r}")
    with tempfile.TemporaryDirectory() as folder:
        exported = Path(folder) / "run.reg"
        status, output = reg("export", RUN_KEY, "Z:" + str(exported).replace("/", "\\"), "/y")
        assert status == 0, output
        text = exported.read_bytes().decode("utf-16")
    prefix = f'"{VALUE}"="'
    for line in text.splitlines():
        if line.startswith(prefix) and line.endswith('"'):
            return re.sub(r"\\(.)", r"\1", line[len(prefix):-1])
    raise AssertionError(f"no {VALUE} in the export: {text!r}")


def autostart(enabled=None):
    connection = http.client.HTTPConnection("127.0.0.1", 8787, timeout=10)
    try:
        body = None if enabled is None else json.dumps({"enabled": enabled})
        connection.request("GET" if body is None else "POST", "/autostart", body=body)
        reply = connection.getresponse()
        return reply.status, json.loads(reply.read())
    finally:
        connection.close()


class StartWithTheSystemUnderWine(unittest.TestCase):
    def setUp(self):
        reg("delete", RUN_KEY, "/v", VALUE, "/f")
        self.addCleanup(reg, "delete", RUN_KEY, "/v", VALUE, "/f")
        self.program = WineProgram(subfolder=FOLDER).start()
        self.addCleanup(self.program.close)
        self.assertEqual(self.program.read_line(), NO_WHEEL_LINE)

    def test_the_switch_writes_and_removes_the_quoted_path_of_the_exe(self):
        self.assertEqual(autostart(), (200, {"enabled": False, "error": ""}))
        self.assertEqual(autostart(True), (200, {"enabled": True, "error": ""}))
        # Wine shows the program's Unix folder as drive Z:.
        expected = '"Z:' + str(self.program.exe).replace("/", "\\") + '"'
        self.assertIn("Jo\u00e3o", expected)
        self.assertEqual(run_value(), expected)
        self.assertEqual(autostart(), (200, {"enabled": True, "error": ""}))

        self.assertEqual(autostart(False), (200, {"enabled": False, "error": ""}))
        self.assertIsNone(run_value())

    def test_a_value_of_another_copy_is_left_alone_by_off_and_replaced_by_on(self):
        other = r'"C:\Outro\ffb_tray.exe"'
        self.assertEqual(reg("add", RUN_KEY, "/v", VALUE, "/t", "REG_SZ", "/d", other, "/f")[0], 0)
        self.assertEqual(autostart(), (200, {"enabled": False, "error": ""}))
        self.assertEqual(autostart(False), (200, {"enabled": False, "error": ""}))
        self.assertEqual(run_value(), other)
        self.assertEqual(autostart(True), (200, {"enabled": True, "error": ""}))
        self.assertIn("Jo\u00e3o", run_value())


if __name__ == "__main__":
    unittest.main()

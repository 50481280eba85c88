"""Start with the system, from the dashboard of a real copy whose file was replaced while it
ran, as an update does: the entry still names the path the copy was started from."""

import http.client
import json
import os
import shutil
import time
import unittest

from program import Program

PORT = 8787


def autostart(enabled=None):
    """(status, reply) of GET /autostart, or of POST /autostart with `enabled`."""
    connection = http.client.HTTPConnection("127.0.0.1", PORT, timeout=10)
    try:
        body = None if enabled is None else json.dumps({"enabled": enabled})
        connection.request("GET" if body is None else "POST", "/autostart", body=body)
        reply = connection.getresponse()
        return reply.status, json.loads(reply.read())
    finally:
        connection.close()


class ReplacedWhileRunning(unittest.TestCase):
    def setUp(self):
        self.program = Program()
        self.config_home = self.program.root / "config-home"
        self.entry = self.config_home / "autostart" / "ffb_tray.desktop"
        self.program.environment["XDG_CONFIG_HOME"] = str(self.config_home)
        self.program.start()
        self.addCleanup(self.program.close)
        deadline = time.monotonic() + 10
        while True:
            try:
                autostart()
                break
            except OSError:
                self.assertLess(time.monotonic(), deadline, "the dashboard never answered")
                time.sleep(0.05)

    def replace_program(self):
        # A new file in the old one's place: the running copy is now "(deleted)" to the system.
        new = self.program.exe.with_suffix(".new")
        shutil.copy2(self.program.exe, new)
        os.replace(new, self.program.exe)
        self.assertTrue(os.readlink(f"/proc/{self.program.process.pid}/exe").endswith(" (deleted)"))

    def test_the_entry_names_the_path_the_program_started_from(self):
        self.assertEqual(autostart(True), (200, {"enabled": True, "error": ""}))
        self.replace_program()
        # Still our entry: on, and "off" removes it.
        self.assertEqual(autostart(), (200, {"enabled": True, "error": ""}))
        self.assertEqual(autostart(False), (200, {"enabled": False, "error": ""}))
        self.assertFalse(self.entry.exists())
        # "On" writes an entry for the program's own path, which runs the new file.
        self.assertEqual(autostart(True), (200, {"enabled": True, "error": ""}))
        self.assertIn(f'Exec="{self.program.exe}"\n', self.entry.read_text())

    def test_a_program_removed_while_running_is_told_of(self):
        self.program.exe.unlink()
        status, reply = autostart(True)
        self.assertEqual((status, reply["enabled"]), (200, False))
        self.assertEqual(reply["error"],
                         "Nao foi possivel ativar o inicio com o sistema: o programa nao esta "
                         f"mais em {self.program.exe}. Feche-o e abra-o de novo.")
        self.assertFalse(self.entry.exists())


if __name__ == "__main__":
    unittest.main()

"""LEIAME.txt tells every setting in the words the page shows beside its control: the caption,
the hint and, for a number, its range and unit, as the running program's table of settings
(GET /settings_table) gives them."""

import json
import re
import time
import unittest
import urllib.request
from pathlib import Path

from program import Program

LEIAME = Path(__file__).resolve().parents[2] / "resources" / "LEIAME.txt"


def shown(setting):
    """The text beside a control on the page (settings.js, hintText)."""
    unit = " " + setting["unit"] if setting.get("unit") else ""
    if setting["kind"] == "slider":
        return f'{setting["hint"]} ({setting["min"]} a {setting["max"]}{unit})'
    if setting["kind"] == "choice":
        return f'{setting["hint"]} ({", ".join(map(str, setting["choices"]))}{unit})'
    return setting["hint"]


def one_line(text):
    return re.sub(r"\s+", " ", text)


class Leiame(unittest.TestCase):
    def setUp(self):
        program = Program().start()
        self.addCleanup(program.close)
        deadline = time.monotonic() + 10
        while True:
            try:
                with urllib.request.urlopen("http://127.0.0.1:8787/settings_table") as reply:
                    self.table = json.load(reply)
                break
            except OSError:
                self.assertLess(time.monotonic(), deadline, "the dashboard never answered")
                time.sleep(0.05)

    def test_every_setting_is_told_with_its_hint_range_and_unit(self):
        leiame = one_line(LEIAME.read_text(encoding="ascii"))
        settings = [row for rows in self.table.values() for row in rows]
        self.assertGreater(len(settings), 20)
        missing = [row["key"] for row in settings
                   if f'{row["label"]}: {shown(row)}' not in leiame]
        self.assertEqual(missing, [])


if __name__ == "__main__":
    unittest.main()

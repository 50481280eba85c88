"""A second copy shows the warning box, which a keystroke dismisses."""

import subprocess
import unittest

import blackbox
from wine_program import NO_WHEEL_LINE, WineProgram, wine_display

TITLE = "Ostravik Velantor"


def xdotool(*args, timeout=60):
    return blackbox.xdotool(wine_display(), *args, timeout=timeout)


class WarningBox(unittest.TestCase):
    def setUp(self):
        self.first = WineProgram().start()
        self.second = None

    def tearDown(self):
        if self.second:
            self.second.close()
        self.first.close()

    def test_a_second_copy_shows_the_box_and_exits_one_when_it_is_closed(self):
        self.assertEqual(self.first.read_line(), NO_WHEEL_LINE)
        self.second = WineProgram().start()

        found = xdotool("search", "--sync", "--name", f"^{TITLE}$", timeout=90).split()
        self.assertTrue(found, "no window titled " + TITLE)
        # The box holds the copy: it has neither ended nor started any worker.
        self.assertTrue(self.second.running())
        window = found[0]

        # The window can be mapped a moment before the box takes keys, so the keystroke is
        # repeated until the copy has ended.
        status = None
        for _ in range(30):
            xdotool("windowfocus", window, timeout=10)
            xdotool("key", "--clearmodifiers", "Return", timeout=10)
            try:
                status = self.second.process.wait(timeout=2)
                break
            except subprocess.TimeoutExpired:
                pass
        self.assertEqual(status, 1)
        self.assertEqual(self.second.process.stdout.read(), "")
        self.assertTrue(self.first.running())


if __name__ == "__main__":
    unittest.main()

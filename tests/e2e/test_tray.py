"""The Linux program on a desktop, used as a person would: look at the tray, open the menu,
click its items."""

import http.client
import json
import os
import signal
import subprocess
import unittest

from desktop import Desktop
from program import NO_WHEEL_LINE, Program

GREEN = (57, 255, 106)
GREY = (136, 136, 136)
# From a menu's top or bottom edge to the middle of its first or last item.
ITEM_MIDDLE = 11


def bounds(points):
    xs = [x for x, _ in points]
    ys = [y for _, y in points]
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1)


class TrayOnADesktop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def setUp(self):
        self.program = Program(display=self.desktop.display)
        # The browser the program opens is a stand-in that notes each address it is given.
        self.opened = self.program.folder / "opened"
        bin_folder = self.program.folder / "bin"
        bin_folder.mkdir()
        browser = bin_folder / "xdg-open"
        browser.write_text(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{self.opened}"\n')
        browser.chmod(0o755)
        self.program.environment["PATH"] = f"{bin_folder}:{os.environ['PATH']}"
        self.program.start()
        self.addCleanup(self.program.close)
        green = self.desktop.wait_for(
            lambda: self.desktop.screenshot().find(GREEN, self.desktop.tray_box()),
            "the green icon in the tray")
        self.icon_box = bounds(green)

    def icon_centre(self):
        left, top, right, bottom = self.icon_box
        return (left + right) // 2, (top + bottom) // 2

    def open_menu(self):
        self.desktop.click(*self.icon_centre(), button=3)
        # The icon itself is a small window of the same class; the menu is the tall one.
        menus = self.desktop.wait_for(
            lambda: [w for w in self.desktop.windows("ffb_tray") if w["height"] > 100], "the menu")
        return menus[0]

    def click_first_item(self, menu):
        self.desktop.click(menu["x"] + menu["width"] // 3, menu["y"] + ITEM_MIDDLE)

    def click_last_item(self, menu):
        self.desktop.click(menu["x"] + menu["width"] // 3,
                           menu["y"] + menu["height"] - ITEM_MIDDLE)

    def icon_is(self, colour, not_colour):
        shot = self.desktop.screenshot()
        return bool(shot.find(colour, self.icon_box)) and not shot.find(not_colour, self.icon_box)

    def enabled_in_state(self):
        connection = http.client.HTTPConnection("127.0.0.1", 8787, timeout=5)
        try:
            connection.request("GET", "/state")
            return json.loads(connection.getresponse().read())["enabled"]
        finally:
            connection.close()

    def test_ffb_ativo_turns_the_icon_grey_and_back_green(self):
        self.assertTrue(self.icon_is(GREEN, GREY))
        self.click_first_item(self.open_menu())
        self.desktop.wait_for(lambda: self.icon_is(GREY, GREEN), "the icon to turn grey")
        self.assertIs(self.enabled_in_state(), False)
        self.click_first_item(self.open_menu())
        self.desktop.wait_for(lambda: self.icon_is(GREEN, GREY), "the icon to turn green again")
        self.assertIs(self.enabled_in_state(), True)
        self.assertFalse((self.program.folder / "config.json").exists())
        self.assertIsNone(self.program.process.poll())

    def opened_addresses(self):
        return self.opened.read_text().splitlines() if self.opened.exists() else []

    def test_a_left_click_on_the_icon_opens_the_live_panel_once(self):
        self.desktop.click(*self.icon_centre())
        self.desktop.wait_for(self.opened_addresses, "the browser to be asked")
        self.assertEqual(self.opened_addresses(), ["http://127.0.0.1:8787/"])
        # A left click opens no menu: the right button's job stays its own.
        self.assertFalse([w for w in self.desktop.windows("ffb_tray") if w["height"] > 100])

    def test_an_effect_item_rewrites_config_json_at_once(self):
        config = self.program.folder / "config.json"
        self.assertFalse(config.exists())
        self.open_menu()
        # Down selects "FFB ativo", the next Down skips the separator to the first effect item.
        self.desktop.xdotool("key", "Down", "Down", "Return")
        self.desktop.wait_for(config.exists, "config.json")
        saved = json.loads(config.read_text())
        self.assertEqual(list(saved)[0], "use_speed")
        self.assertIs(saved["use_speed"], False)
        self.assertIs(saved["use_rpm_vib"], True)

    def icon_left_the_tray(self):
        return not self.desktop.screenshot().find(GREEN, self.desktop.tray_box())

    def test_sair_ends_the_program_with_status_zero(self):
        self.click_last_item(self.open_menu())
        self.assertEqual(self.program.process.wait(timeout=10), 0)
        self.desktop.wait_for(self.icon_left_the_tray, "the icon to leave the tray")

    def test_sigterm_as_at_log_out_ends_the_program_as_sair_does(self):
        # The force worker prints this after SDL_Init, which would take SIGTERM for itself.
        self.assertEqual(self.program.read_line(), NO_WHEEL_LINE)
        self.assertEqual(self.program.stop(signal.SIGTERM), 0)
        self.desktop.wait_for(self.icon_left_the_tray, "the icon to leave the tray")

    def test_sigint_ends_the_program_with_status_zero(self):
        self.assertEqual(self.program.read_line(), NO_WHEEL_LINE)
        self.assertEqual(self.program.stop(signal.SIGINT), 0)
        self.desktop.wait_for(self.icon_left_the_tray, "the icon to leave the tray")

    def test_a_second_copy_shows_the_warning_box_and_exits_one_after_a_keystroke(self):
        second = subprocess.Popen([str(self.program.exe)], cwd="/", env=self.program.env(),
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            self.desktop.wait_for(
                lambda: [w for w in self.desktop.windows("ffb_tray")
                         if w["name"] == "Ostravik Velantor"], "the warning box")
            self.assertIsNone(second.poll())
            self.desktop.xdotool("key", "Return")
            self.assertEqual(second.wait(timeout=10), 1)
        finally:
            if second.poll() is None:
                second.kill()
            second.communicate()
        self.assertIsNone(self.program.process.poll())
        self.assertTrue(self.icon_is(GREEN, GREY))


if __name__ == "__main__":
    unittest.main()

"""The whole .exe under Wine, used from outside as a player and the game would: Wine's system tray
window, the dashboard from a Linux client, the telemetry pipe through ffb_telemetry_send.exe,
and config.json beside the program in a folder whose name has non-ASCII letters."""

import http.client
import json
import os
import subprocess
import time
import unittest

import blackbox
from wine_program import (NO_WHEEL_LINE, WINE_RUN, WineProgram, telemetry_sender, wine_display,
                          wine_env)

GREEN = (57, 255, 106)
FOLDER = "Jo\u00e3o/Jogos/ffb"
# From the menu's bottom edge to the middle of its last item.
ITEM_MIDDLE = 11


def wait_for(condition, what):
    # Wine starts slower than a native program, so its waits are longer.
    return blackbox.wait_for(condition, what, timeout=30, interval=0.1)


def request(method, path, body=None):
    """(status, parsed JSON) from the dashboard; None for the JSON when nobody answers."""
    connection = http.client.HTTPConnection("127.0.0.1", 8787, timeout=5)
    try:
        connection.request(method, path, body=json.dumps(body) if body is not None else None)
        reply = connection.getresponse()
        return reply.status, json.loads(reply.read())
    except OSError:
        return None, None
    finally:
        connection.close()


def program_windows():
    """Visible X windows of ffb_tray.exe (Wine names their X class after the program)."""
    return blackbox.windows(wine_display(), "--classname", "^ffb_tray\\.exe$")


def tray_box():
    """(left, top, right, bottom) of Wine's own system tray window, or None while it is absent."""
    found = blackbox.windows(wine_display(), "--name", "^Wine System Tray$")
    if not found:
        return None
    box = found[0]
    return (box["x"], box["y"], box["x"] + box["width"], box["y"] + box["height"])


def green_in_tray():
    box = tray_box()
    return box and blackbox.screenshot(wine_display(), timeout=30).find(GREEN, box, tolerance=8)


class ProgramUnderWine(unittest.TestCase):
    def setUp(self):
        self.program = WineProgram(subfolder=FOLDER)
        # Wine opens an address with the host's xdg-open: here a stand-in that notes each one.
        self.opened = self.program.root / "opened"
        bin_folder = self.program.root / "bin"
        bin_folder.mkdir()
        browser = bin_folder / "xdg-open"
        browser.write_text(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{self.opened}"\n')
        browser.chmod(0o755)
        self.program.environment["PATH"] = f"{bin_folder}:{os.environ['PATH']}"
        self.program.start()
        self.addCleanup(self.program.close)
        # The force worker writes this once the tray's set-up callback has started the workers.
        self.assertEqual(self.program.read_line(), NO_WHEEL_LINE)
        wait_for(lambda: request("GET", "/state")[0] == 200, "the dashboard")

    def test_the_icon_shows_in_wine_tray_and_sair_ends_the_program_with_status_zero(self):
        green = wait_for(green_in_tray, "the green icon in Wine's tray window")
        x = (min(p[0] for p in green) + max(p[0] for p in green)) // 2
        y = (min(p[1] for p in green) + max(p[1] for p in green)) // 2
        blackbox.click(wine_display(), x, y, 3)
        menu = wait_for(lambda: [w for w in program_windows() if w["height"] > 100], "the menu")[0]
        # The middle of the last item, "Sair".
        blackbox.click(wine_display(), menu["x"] + menu["width"] // 3,
                       menu["y"] + menu["height"] - ITEM_MIDDLE)
        self.assertEqual(self.program.process.wait(timeout=30), 0)
        wait_for(lambda: not green_in_tray(), "the icon to leave the tray")

    def icon_centre(self):
        green = wait_for(green_in_tray, "the green icon in Wine's tray window")
        return ((min(p[0] for p in green) + max(p[0] for p in green)) // 2,
                (min(p[1] for p in green) + max(p[1] for p in green)) // 2)

    def opened_addresses(self):
        return self.opened.read_text().splitlines() if self.opened.exists() else []

    def test_a_double_click_on_the_icon_opens_the_live_panel_and_a_single_click_does_not(self):
        x, y = self.icon_centre()
        blackbox.click(wine_display(), x, y)
        # Past the system's double-click time, so the next two clicks are a pair of their own.
        time.sleep(1.0)
        blackbox.xdotool(wine_display(), "mousemove", str(x), str(y),
                         "click", "--repeat", "2", "--delay", "80", "1")
        wait_for(self.opened_addresses, "the browser to be asked")
        time.sleep(2.0)
        self.assertEqual(self.opened_addresses(), ["http://127.0.0.1:8787/"])
        self.assertFalse([w for w in program_windows() if w["height"] > 100], "a menu opened")

    def test_both_programs_print_the_projects_version_also_while_one_runs(self):
        version = blackbox.project_version()
        for exe, name in ((self.program.exe, "ffb_tray"),
                          (os.environ["FFB_TELEMETRY_SEND_EXE"], "ffb_telemetry_send")):
            done = subprocess.run([str(WINE_RUN), str(exe), "--version"], capture_output=True,
                                  text=True, timeout=120, env=wine_env())
            self.assertEqual((done.returncode, done.stdout.replace("\r\n", "\n")),
                             (0, f"{name} {version}\n"), done.stderr)
        self.assertIsNone(self.program.process.poll())

    def test_ffb_telemetry_send_moves_state_while_connected(self):
        with telemetry_sender(wine_env()) as sender:
            # The last body takes effect when the next marker arrives; the connection stays
            # open while standard input does.
            sender.stdin.write("HEADER§Speed§VehicleNameBODY§12.5§Fendt 942BODY§".encode())
            sender.stdin.flush()
            state = wait_for(lambda: (lambda s: s if s and s["speed"] == 12.5 else None)(
                request("GET", "/state")[1]), "the speed in /state")
            self.assertEqual(state["vehicle_name"], "Fendt 942")
            self.assertIs(state["game_connected"], True)
            sender.stdin.close()
            self.assertEqual(sender.wait(timeout=60), 0, sender.stderr.read())
        state = wait_for(lambda: (lambda s: s if s and not s["game_connected"] else None)(
            request("GET", "/state")[1]), "the disconnect")
        self.assertEqual(state["speed"], 0.0)
        self.assertEqual(state["vehicle_name"], "")

    def test_a_slider_is_saved_beside_the_exe_and_read_back_at_the_next_start(self):
        config = self.program.folder / "config.json"
        self.assertFalse(config.exists())
        status, payload = request("POST", "/set_slider", {"key": "peso_pct", "value": 37})
        self.assertEqual(status, 200)
        self.assertEqual(payload["peso_pct"], 37)
        # Written on the program's saver, shortly after the reply.
        saved = wait_for(lambda: config.exists() and config.read_bytes(), "config.json")
        self.assertEqual(json.loads(saved)["peso_pct"], 37)
        self.assertIn(b"\r\n", saved)

        self.program.stop()
        self.program.start()
        self.assertEqual(self.program.read_line(), NO_WHEEL_LINE)
        status, payload = wait_for(lambda: (lambda r: r if r[0] == 200 else None)(
            request("GET", "/config")), "the dashboard after the restart")
        self.assertEqual(payload["peso_pct"], 37)


if __name__ == "__main__":
    unittest.main()

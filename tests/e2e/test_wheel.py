"""The test build of the program, whose wheel is a file it reads its position from and a log of
every level it receives: telemetry goes in through the real socket, the dashboard is read over
HTTP, and the level is checked against the force formulas worked by hand."""

import json
import os
import signal
import subprocess
import time
import unittest
import urllib.request
from pathlib import Path

from drive import POSITION, STATE, expected_level, stream
from program import Program

BINARY = Path(os.environ["FFB_TRAY_TEST_WHEEL"])
SENDER = Path(os.environ["FFB_TELEMETRY_SEND"])
DASHBOARD = "http://127.0.0.1:8787"
SWEEP = ([("cartesian", -1, 550 * step) for step in range(1, 21)]
         + [("cartesian", 1, 550 * step) for step in range(1, 21)]
         + [("cartesian", 1, 0)])


def http(path, body=None):
    request = urllib.request.Request(DASHBOARD + path, method="POST" if body else "GET",
                                     data=json.dumps(body).encode() if body else None,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=5) as reply:
        return json.loads(reply.read())


def wait_for(condition, timeout=15):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            result = condition()
        except OSError:
            result = None
        if result:
            return result
        time.sleep(0.05)
    return None


class ProgramWithAWheel(unittest.TestCase):
    def setUp(self):
        self.program = Program(binary=BINARY)
        self.axis = self.program.folder / "axis"
        self.log = self.program.folder / "wheel.log"
        self.program.environment = {"FFB_TEST_WHEEL_AXIS": str(self.axis),
                                    "FFB_TEST_WHEEL_LOG": str(self.log)}
        self.sender = None

    def tearDown(self):
        if self.sender and self.sender.poll() is None:
            self.sender.kill()
            self.sender.wait()
        self.program.close()

    def updates(self):
        if not self.log.exists():
            return []
        lines = self.log.read_text().splitlines()
        return [(kind, int(direction), int(level))
                for kind, direction, level in (line.split() for line in lines[:-1])]

    def set_position(self, pos):
        written = self.axis.with_suffix(".new")
        written.write_text(f"{pos}\n")
        written.replace(self.axis)

    def settles_at(self, level):
        """Whether the last second of ticks all gave `level`."""
        last = self.updates()[len(SWEEP):][-125:]
        return len(last) == 125 and all(update == ("cartesian", 1, level) for update in last)

    def test_from_socket_to_level(self):
        self.program.start()

        # The sweep shows the user the wheel, then the ticks hold it at rest.
        self.assertTrue(wait_for(lambda: len(self.updates()) > len(SWEEP) + 125),
                        "the wheel never received its ticks")
        self.assertEqual(self.updates()[:len(SWEEP)], SWEEP)
        self.assertTrue(self.settles_at(0))

        self.sender = subprocess.Popen([str(SENDER)], stdin=subprocess.PIPE,
                                       env=self.program.env(), stderr=subprocess.PIPE)
        self.sender.stdin.write(stream(STATE))
        self.sender.stdin.flush()
        state = wait_for(lambda: (lambda s: s if s["game_connected"] and s["speed"] == 25.0
                                  else None)(http("/state")))
        self.assertIsNotNone(state, "the telemetry never reached the dashboard")
        self.assertEqual((state["gear"], state["pitch"], state["total_mass"], state["rpm"],
                          state["is_on_field"], state["vehicle_name"]),
                         (2, 7.5, 12.0, 0.0, False, "Fendt 942"))

        self.set_position(POSITION)
        level = expected_level(15)
        self.assertEqual(level, 6983)
        self.assertTrue(wait_for(lambda: self.settles_at(level)),
                        f"the level never settled at {level}: {self.updates()[-5:]}")

        # A heavier setting from the dashboard reaches the file and the wheel.
        config = http("/set_slider", {"key": "peso_pct", "value": 50})
        self.assertEqual(config["peso_pct"], 50)
        on_disk = json.loads((self.program.folder / "config.json").read_text())
        self.assertEqual(len(on_disk), 18)
        self.assertEqual((on_disk["peso_pct"], on_disk["retorno_pct"], on_disk["use_speed"]),
                         (50, 86, True))
        self.assertEqual(http("/config")["peso_pct"], 50)
        heavier = expected_level(50)
        self.assertTrue(wait_for(lambda: self.settles_at(heavier)),
                        f"the level never settled at {heavier}: {self.updates()[-5:]}")

        self.sender.stdin.close()
        self.assertEqual(self.sender.wait(timeout=10), 0, self.sender.stderr.read())
        self.assertEqual(self.program.stop(signal.SIGTERM), 0)
        self.assertEqual(self.program.process.stdout.read(), "")


if __name__ == "__main__":
    unittest.main()

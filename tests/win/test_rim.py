"""The .exe under Wine against a rim with mass (the model in tests/support/rim_model.c) in the
fake host SDL2: the force reaches the rim through SDL2's DirectInput haptics, Wine's HID
force-feedback reports and winebus, and the rim's motion comes back as the wheel's axis, as a
real wheel's would; a hand holds, turns and lets it go through the fake's files."""

import sys
import time
import unittest
from pathlib import Path

from test_program import request
from test_wheel import HOLD_SECONDS, WineWheelCase, wait_for

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
from rim import FREE, KINDS, breakaway_percent, hold, settling, turn  # noqa: E402


class RimOfEachKind(WineWheelCase):
    """One run of the program a test, for every kind: the fake swaps its rim while it runs."""

    def spring_held_since(self, since):
        """Whether a force other than none has reached the wheel after `since` (the monotonic
        clock) and held for HOLD_SECONDS."""
        updates = self.wheel.updates()
        if not updates or updates[-1][2] == 0:
            return False
        last = updates[-1][1:]
        held = self.wheel.held_for(lambda *update: update == last)
        return HOLD_SECONDS <= held <= time.monotonic() - since

    def start_with_rim(self, kind):
        """The program started on a wheel with a rim of `kind`, held at the centre through the
        start-up sweep."""
        self.wheel.set_rim(kind)
        self.wheel.put_hand(hold(0))
        self.wheel.plug_in(position=0)
        self.program.start()
        self.wait_for_sweep()

    def put_hand(self, line):
        """The hand's line, once the fake has read it (it reads its files every 20 ms)."""
        self.wheel.put_hand(line)
        time.sleep(0.1)

    def measure(self):
        """"Medir forca minima" from the dashboard, to its end: the measurement's report."""
        status, reply = request("POST", "/wheel_settings/measure", {})
        self.assertEqual((status, reply["measure"]["state"]), (200, "running"), reply)
        return wait_for(lambda: (lambda m: m if m["state"] != "running" else None)(
            request("GET", "/wheel_settings")[1]["measure"]), "the measurement's end", timeout=30)

    def test_each_kind_of_rim_let_go_off_centre_comes_back_and_holds_still(self):
        self.start_with_rim(KINDS[0])
        for kind in KINDS:
            self.wheel.set_rim(kind)
            for degrees in (30, 90):
                with self.subTest(kind=kind, degrees=degrees):
                    taken = time.monotonic()
                    self.put_hand(hold(degrees))
                    wait_for(lambda: self.spring_held_since(taken), "the spring on the held rim")
                    self.wheel.put_hand(FREE)
                    s = wait_for(lambda: settling(self.wheel.rim_log, degrees),
                                 "4 s of the rim let go", timeout=15)
                    # Past the centre by a fifth of the release at most, then still, near it.
                    self.assertLessEqual(s.overshoot, 0.2 * degrees, s)
                    self.assertLessEqual(s.last_swing, 0.5, s)
                    self.assertLessEqual(abs(s.end), 0.2 * degrees, s)

    def test_the_measured_minimum_force_is_where_the_rim_breaks_away_and_a_hand_is_refused(self):
        self.start_with_rim("gear")
        # SDL holds back an axis it has just opened until it has moved by 1/80 of its range
        # (409 units, 5.6 degrees), so a rim that has not moved since would seem to stand still
        # long after it broke away: turned once, as any wheel is before its owner measures it.
        self.put_hand(hold(10))
        for kind in ("gear", "belt"):
            with self.subTest(kind):
                # Let go at rest at the centre, where the spring adds nothing.
                self.wheel.set_rim(kind)
                self.put_hand(hold(0))
                self.put_hand(FREE)
                result = self.measure()
                self.assertEqual(result["state"], "done", result)
                self.assertLessEqual(abs(result["min_force"] - breakaway_percent(kind)), 1.0,
                                     result)
                self.assertEqual(request("GET", "/wheel_settings")[1]["min_force"],
                                 result["min_force"])

        status, reply = request("POST", "/wheel_settings", {"min_force": 10})
        self.assertEqual((status, reply["min_force"]), (200, 10), reply)
        self.put_hand(turn(0, 20))
        result = self.measure()
        self.assertEqual((result["state"], result["message"]),
                         ("failed", "Solte o volante e tente de novo"), result)
        self.assertEqual(request("GET", "/wheel_settings")[1]["min_force"], 10)


if __name__ == "__main__":
    unittest.main()

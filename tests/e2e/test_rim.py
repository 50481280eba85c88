"""The test build's wheel as a rim with mass that the program's force turns (the model in
tests/support/rim_model.c), held, turned and let go by a hand through a file: what the force
does to a real wheel, on each kind of wheel."""

import signal
import unittest

from rim import FREE, KINDS, breakaway_percent, hold, settling, turn
from test_wheel import SWEEP, WheelProgram, http, wait_for


class RimOfEachKind(WheelProgram):
    """A run of the program for each kind of rim: the wheel keeps its kind while it runs."""

    def put_hand(self, line):
        written = self.hand.with_suffix(".new")
        written.write_text(line + "\n")
        written.replace(self.hand)

    def start_with_rim(self, kind):
        """The program started anew on a wheel with a rim of `kind`, held at the centre through
        the start-up sweep; returns once the ticks follow it."""
        if self.program.running():
            self.assertEqual(self.program.stop(signal.SIGTERM), 0)
            for stream in (self.program.process.stdout, self.program.process.stderr):
                stream.close()
        self.hand = self.program.folder / "hand"
        self.rim_log = self.program.folder / "rim.log"
        for log in (self.log, self.rim_log):
            log.unlink(missing_ok=True)
        self.program.environment.update({"FFB_TEST_WHEEL_RIM": kind,
                                         "FFB_TEST_WHEEL_HAND": str(self.hand),
                                         "FFB_TEST_WHEEL_RIM_LOG": str(self.rim_log)})
        self.put_hand(hold(0))
        self.program.start()
        wait_for(lambda: len(self.updates()) > len(SWEEP) + 20, "the sweep and the first ticks")

    def test_each_kind_of_rim_let_go_off_centre_comes_back_and_holds_still(self):
        for kind in KINDS:
            self.start_with_rim(kind)
            for degrees in (30, 90):
                with self.subTest(kind=kind, degrees=degrees):
                    self.put_hand(hold(degrees))
                    wait_for(lambda: self.settled() not in (None, 0), "the spring on the held rim")
                    self.put_hand(FREE)
                    s = wait_for(lambda: settling(self.rim_log, degrees), "4 s of the rim let go")
                    # Past the centre by a fifth of the release at most, then still, near it.
                    self.assertLessEqual(s.overshoot, 0.2 * degrees, s)
                    self.assertLessEqual(s.last_swing, 0.5, s)
                    self.assertLessEqual(abs(s.end), 0.2 * degrees, s)
        self.assertEqual(self.program.stop(signal.SIGTERM), 0)

    def measure(self):
        """"Medir forca minima" from the dashboard, to its end: the measurement's report."""
        reply = http("/wheel_settings/measure", {})
        self.assertEqual(reply["measure"]["state"], "running", reply)
        return wait_for(lambda: (lambda m: m if m["state"] != "running" else None)(
            http("/wheel_settings")["measure"]), "the measurement's end", timeout=20)

    def test_the_measured_minimum_force_is_where_the_rim_breaks_away(self):
        for kind in ("gear", "belt"):
            with self.subTest(kind):
                self.start_with_rim(kind)
                self.put_hand(FREE)
                result = self.measure()
                self.assertEqual(result["state"], "done", result)
                self.assertLessEqual(abs(result["min_force"] - breakaway_percent(kind)), 1.0,
                                     result)
                self.assertEqual(http("/wheel_settings")["min_force"], result["min_force"])
        self.assertEqual(self.program.stop(signal.SIGTERM), 0)

    def test_a_hand_turning_the_rim_during_the_measurement_is_refused(self):
        self.start_with_rim("gear")
        self.assertEqual(http("/wheel_settings", {"min_force": 10})["min_force"], 10)
        self.put_hand(turn(0, 20))
        result = self.measure()
        self.assertEqual((result["state"], result["message"]),
                         ("failed", "Solte o volante e tente de novo"), result)
        self.assertEqual(http("/wheel_settings")["min_force"], 10)
        self.assertEqual(self.program.stop(signal.SIGTERM), 0)


if __name__ == "__main__":
    unittest.main()

"""The .exe's force path end to end under Wine: a force-feedback wheel that Wine's joystick
driver finds through the fake host SDL2 (fake_wheel_sdl.c), reached by the program through
SDL2's DirectInput haptics and Wine's HID force-feedback reports, unchanged. Every haptic call
that arrives at the host is read back from the fake's log."""

import sys
import time
import unittest
from pathlib import Path

from test_program import request
from wine_program import FakeWheel, WineProgram, telemetry_sender

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
from drive import POSITION, STATE, expected_level, stream  # noqa: E402

# Wine's host side names the sides in spherical hundredths of a degree: +x and -x.
RIGHT, LEFT = 25, 18075
SWEEP_LEVELS = [550 * step for step in range(1, 21)]


def near(level, expected):
    """DirectInput carries a level as 0..10000 and Wine's HID report back to SDL's scale: a few
    units are lost on the way (550 arrives as 546, 0 as -1)."""
    return abs(level - expected) <= max(8, abs(expected) // 200)


def program_updates(host_updates):
    """The program's own effect updates. Wine sends each as two host updates, the new level
    with the direction as it was, then the new direction: the second of each pair is whole."""
    pairs = list(zip(host_updates[0::2], host_updates[1::2]))
    for first, second in pairs:
        assert first[2] == second[2], f"not a pair of one update: {first}, {second}"
    return [second for _, second in pairs]


def wait_for(condition, what, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


class WheelUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wheel = FakeWheel()

    def setUp(self):
        self.wheel.reset()
        self.program = WineProgram(wheel=self.wheel)
        self.addCleanup(self.program.close)

    def settled_at(self, level, ticks=60):
        """Whether the last `ticks` updates all held the right-hand direction at `level`."""
        last = self.wheel.updates()[-ticks:]
        return len(last) == ticks and all(d == RIGHT and near(v, level) for _, d, v in last)

    def test_the_sweep_then_a_level_moved_by_telemetry_through_the_pipe(self):
        self.wheel.plug_in(position=0)
        self.program.start()

        calls = wait_for(lambda: (lambda c: c if ["gain", "60"] in c else None)(
            self.wheel.calls()), "the device gain of 60")
        self.assertTrue(any(c[0] == "new" and c[2] == "constant" for c in calls), calls)
        # The sweep: twenty rising steps to the left, twenty to the right, then let go.
        wait_for(lambda: len(self.wheel.updates()) > 2 * 45, "the sweep")
        updates = program_updates(self.wheel.updates()[:2 * 41])
        self.assertEqual([d for _, d, _ in updates], [LEFT] * 20 + [RIGHT] * 21, updates)
        for levels in ([v for _, _, v in updates[:20]], [v for _, _, v in updates[20:40]]):
            self.assertTrue(all(near(v, e) for v, e in zip(levels, SWEEP_LEVELS)), levels)
        self.assertTrue(near(updates[40][2], 0), updates[40])

        # Held at rest, then steered: the spring of the defaults, off the field.
        self.assertTrue(wait_for(lambda: self.settled_at(0), "the wheel at rest"))
        self.wheel.set_position(POSITION)
        self.assertTrue(wait_for(lambda: self.settled_at(4297), "the spring at 16384"))
        # The dashboard's force view records what the wheel feels, tick by tick.
        forces = request("GET", "/forces")[1]
        self.assertEqual(forces["wheel"]["status"], "in_use")
        newest = dict(zip(forces["fields"], forces["samples"][-1]))
        self.assertEqual((newest["pos"], newest["enabled"]), (POSITION, True))
        self.assertTrue(near(newest["level"], 4297), newest)

        # The game's telemetry through the real pipe moves the level.
        with telemetry_sender(self.wheel.env()) as sender:
            sender.stdin.write(stream(STATE))
            sender.stdin.flush()
            level = expected_level(15)
            self.assertTrue(wait_for(lambda: self.settled_at(level), f"the level {level}"),
                            self.wheel.updates()[-5:])
            sender.stdin.close()
            self.assertEqual(sender.wait(timeout=60), 0, sender.stderr.read())


if __name__ == "__main__":
    unittest.main()

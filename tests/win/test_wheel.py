"""The .exe's force path end to end under Wine: a force-feedback wheel that Wine's joystick
driver finds through the fake host SDL2 (fake_wheel_sdl.c), reached by the program through
SDL2's DirectInput haptics and Wine's HID force-feedback reports, unchanged. Every haptic call
that arrives at the host is read back from the fake's log.

A wheel that comes or goes while the program runs reaches it as on Windows 7: Wine 8 has no
CM_Register_Notification, so SDL2 hears of devices only through WM_DEVICECHANGE on its hidden
window of the force worker's thread, which the worker's pauses take (host/pause_win32.hpp)."""

import sys
import time
import unittest
from pathlib import Path

from test_program import request
from wine_program import NO_WHEEL_LINE, FakeWheel, WineProgram, telemetry_sender

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
from drive import POSITION, STATE, Game, expected_level  # noqa: E402

# Wine's host side names the sides in spherical hundredths of a degree: +x and -x.
RIGHT, LEFT = 25, 18075
SWEEP_LEVELS = [550 * step for step in range(1, 21)]


def near(level, expected):
    """DirectInput carries a level as 0..10000 and Wine's HID report back to SDL's scale: a few
    units are lost on the way (550 arrives as 546, 0 as -1)."""
    return abs(level - expected) <= max(8, abs(expected) // 200)


# How long a level is held before the wheel counts as settled there: about 60 ticks.
HOLD_SECONDS = 0.5


def program_updates(host_updates):
    """The program's own effect updates. Wine passes on one host update for a new level alone;
    a new direction comes as two, the new level with the direction as it was, then the new
    direction, and only the second of those is whole."""
    return [update for update, after in zip(host_updates, host_updates[1:] + [None])
            if not (after and after[2] == update[2] and after[1] != update[1])]


def swept(calls):
    """The first 41 program updates of the constant-force effect in `calls` (the sweep's, the
    last letting go), once there are that many; None before."""
    host_updates = [(c[3], int(c[4]), int(c[5])) for c in calls
                    if c[0] == "update" and c[2] == "constant"]
    updates = program_updates(host_updates)
    return updates[:41] if len(updates) >= 41 else None


def wait_for(condition, what, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


class WineWheelCase(unittest.TestCase):
    """The fake wheel, a fresh copy of the program for each test, and what they share."""

    @classmethod
    def setUpClass(cls):
        cls.wheel = FakeWheel()

    def setUp(self):
        self.wheel.reset()
        self.program = self.new_program()
        self.addCleanup(self.program.close)

    def new_program(self):
        return WineProgram(wheel=self.wheel)

    def settled_at(self, level):
        """Whether the wheel has held the right-hand direction at `level` for HOLD_SECONDS."""
        return self.wheel.held_for(lambda d, v: d == RIGHT and near(v, level)) >= HOLD_SECONDS

    def check_sweep(self, calls):
        """The device gain, the effect, then twenty rising steps to the left, twenty to the right,
        and let go, in `calls` (the log from the opening on)."""
        self.assertIn(["gain", "60"], calls)
        self.assertTrue(any(c[0] == "new" and c[2] == "constant" for c in calls), calls)
        updates = swept(calls)
        self.assertEqual([d for _, d, _ in updates], [LEFT] * 20 + [RIGHT] * 21, updates)
        for levels in ([v for _, _, v in updates[:20]], [v for _, _, v in updates[20:40]]):
            self.assertTrue(all(near(v, e) for v, e in zip(levels, SWEEP_LEVELS)), levels)
        self.assertTrue(near(updates[40][2], 0), updates[40])

    def wait_for_sweep(self, since=0, timeout=60):
        """The log from line `since` on, once a whole sweep is in it."""
        return wait_for(lambda: (lambda c: c if swept(c) else None)(self.wheel.calls()[since:]),
                        "the sweep", timeout)


class WheelUnderWine(WineWheelCase):
    def check_level_follows_telemetry(self):
        """Held at rest, then steered: the spring of the defaults, off the field; then the game's
        telemetry through the real pipe moves the level."""
        self.assertTrue(wait_for(lambda: self.settled_at(0), "the wheel at rest"))
        self.wheel.set_position(POSITION)
        self.assertTrue(wait_for(lambda: self.settled_at(4297), "the spring at 16384"))
        # The dashboard's force view records what the wheel feels, tick by tick.
        forces = request("GET", "/forces")[1]
        self.assertEqual(forces["wheel"]["status"], "in_use")
        newest = dict(zip(forces["fields"], forces["samples"][-1]))
        self.assertEqual((newest["pos"], newest["enabled"]), (POSITION, True))
        self.assertTrue(near(newest["level"], 4297), newest)
        with telemetry_sender(self.wheel.env()) as sender:
            game = Game(sender.stdin, STATE)
            level = expected_level(15)
            self.assertTrue(wait_for(lambda: self.settled_at(level), f"the level {level}"),
                            self.wheel.updates()[-5:])
            game.stop()
            sender.stdin.close()
            self.assertEqual(sender.wait(timeout=60), 0, sender.stderr.read())

    def test_the_sweep_then_a_level_moved_by_telemetry_through_the_pipe(self):
        self.wheel.plug_in(position=0)
        self.program.start()
        self.check_sweep(self.wait_for_sweep())
        self.check_level_follows_telemetry()

    def test_a_wheel_plugged_in_after_the_start_is_swept_and_driven(self):
        self.program.start()
        self.assertEqual(self.program.read_line(), NO_WHEEL_LINE)
        self.wheel.set_position(0)
        # Found at the first search after Wine has it (one search every 2 s).
        self.check_sweep(self.wait_for_sweep(timeout=15))
        self.check_level_follows_telemetry()

    def test_a_stalled_game_is_faded_out_and_glided_back_through_the_pipe(self):
        """The game stops talking with the named pipe open: the wheel glides to the force before
        any game connected, and back to the driving force when the game resumes."""
        self.wheel.plug_in(position=0)
        self.program.start()
        self.wait_for_sweep()
        self.wheel.set_position(POSITION)
        self.assertTrue(wait_for(lambda: self.settled_at(4297), "the spring at 16384"))
        driving = expected_level(15)
        with telemetry_sender(self.wheel.env()) as sender:
            game = Game(sender.stdin, STATE)
            self.assertTrue(wait_for(lambda: self.settled_at(driving), f"the level {driving}"),
                            self.wheel.updates()[-5:])
            start = len(self.wheel.updates())
            game.pause()
            self.assertTrue(wait_for(lambda: self.settled_at(4297), "the force before the game"),
                            self.wheel.updates()[-5:])
            self.assertTrue(request("GET", "/forces")[1]["health"]["telemetry_stalled"])
            self.assertTrue(request("GET", "/state")[1]["game_connected"])
            game.drive(dict(STATE, Gear="3"))
            self.assertTrue(wait_for(lambda: self.settled_at(driving), "the driving force again"),
                            self.wheel.updates()[-5:])
            levels = [v for _, _, v in self.wheel.updates()[start:]]
            # Down and back in the glide's steps, with no jolt beyond either end.
            self.assertTrue(all(near(v, 4297) or near(v, driving) or 4297 < v < driving
                                for v in levels), levels)
            game.stop()
            sender.stdin.close()
            self.assertEqual(sender.wait(timeout=60), 0, sender.stderr.read())

    def test_a_floor_for_a_geared_wheel_lifts_the_level_the_wheel_receives(self):
        self.wheel.plug_in(position=0)
        self.program.start()
        self.wait_for_sweep()
        self.wheel.set_position(POSITION)
        self.assertTrue(wait_for(lambda: self.settled_at(4297), "the spring at 16384"))
        status, reply = request("POST", "/wheel_settings", {"min_force": 12})
        self.assertEqual((status, reply["min_force"]), (200, 12), reply)
        self.assertTrue(wait_for(lambda: self.settled_at(7713), "the level lifted to 7713"),
                        self.wheel.updates()[-5:])
        status, reply = request("POST", "/wheel_settings", {"min_force": 0, "max_force": 10})
        self.assertEqual((status, reply["max_force"]), (200, 10), reply)
        # 10 % of full scale at most: 0.1 × 0.13114 of it here.
        self.assertTrue(wait_for(lambda: self.settled_at(430), "the level capped"),
                        self.wheel.updates()[-5:])

    def test_a_bound_button_switches_the_force_off_and_on(self):
        self.wheel.plug_in(position=0)
        self.program.start()
        self.wait_for_sweep()
        self.wheel.set_position(POSITION)
        self.assertTrue(wait_for(lambda: self.settled_at(4297), "the spring at 16384"))

        status, reply = request("POST", "/wheel_settings/button", {"listen": True})
        self.assertEqual((status, reply["listening"]), (200, True), reply)
        time.sleep(0.3)
        self.wheel.press(3)
        bound = wait_for(lambda: (lambda s: s if not s["listening"] else None)(
            request("GET", "/wheel_settings")[1]), "the button bound", timeout=15)
        self.assertEqual(bound["ffb_button"], 3, bound)
        self.wheel.press()
        time.sleep(0.3)
        self.assertTrue(request("GET", "/state")[1]["enabled"])

        self.wheel.press(3)
        self.assertTrue(wait_for(lambda: self.settled_at(0), "the force cut"))
        self.assertFalse(request("GET", "/state")[1]["enabled"])
        self.wheel.press()
        time.sleep(0.3)
        self.wheel.press(3)
        self.assertTrue(wait_for(lambda: self.settled_at(4297), "the force back"))
        self.assertTrue(request("GET", "/state")[1]["enabled"])

    def test_a_measurement_against_friction_finds_the_wheels_floor(self):
        self.wheel.plug_in(position=0)
        self.program.start()
        self.wait_for_sweep()
        # Moved first: SDL ignores an axis it has just opened until it has moved 409 units from
        # where it stood, and a wheel that has only just broken away would seem to stand still.
        self.wheel.set_position(2000)
        resting = wait_for(self.settled, "the wheel at rest")
        # The spring's pull there, below the friction to come.
        self.assertLess(resting, 0.20 * 32767)
        # Friction from here on, above the spring's pull there: the sweep would have turned
        # the wheel.
        self.wheel.set_breakaway(int(0.20 * 32767))
        status, reply = request("POST", "/wheel_settings/measure", {})
        self.assertEqual((status, reply["measure"]["state"]), (200, "running"), reply)
        result = wait_for(lambda: (lambda m: m if m["state"] != "running" else None)(
            request("GET", "/wheel_settings")[1]["measure"]), "the measurement", timeout=30)
        self.assertEqual(result["state"], "done", result)
        self.assertIn(result["min_force"], (19, 20, 21))
        self.assertEqual(request("GET", "/wheel_settings")[1]["min_force"], result["min_force"])

    def settled(self):
        """The level of the last update once the wheel has held it for HOLD_SECONDS, else
        None."""
        updates = self.wheel.updates()
        if not updates:
            return None
        last = updates[-1][1:]
        return last[1] if self.wheel.held_for(lambda *u: u == last) >= HOLD_SECONDS else None

    def test_a_drive_recorded_through_the_pipe_plays_back_through_the_wheel(self):
        self.wheel.plug_in(position=0)
        self.program.start()
        self.wait_for_sweep()
        self.wheel.set_position(POSITION)
        self.assertTrue(wait_for(lambda: self.settled_at(4297), "the spring at 16384"))
        status, reply = request("POST", "/recordings/start", {})
        self.assertEqual((status, reply["waiting"]), (200, True), reply)
        level = expected_level(15)
        with telemetry_sender(self.wheel.env()) as sender:
            game = Game(sender.stdin, STATE)
            self.assertTrue(wait_for(lambda: self.settled_at(level), f"the level {level}"))
            game.stop()
            sender.stdin.close()
            self.assertEqual(sender.wait(timeout=60), 0, sender.stderr.read())
        recordings = wait_for(lambda: (lambda r: r if r and not r["recording"] else None)(
            request("GET", "/recordings")[1]), "the recording to end")
        self.assertEqual(len(recordings["items"]), 1, recordings)
        parked = wait_for(lambda: (lambda v: v if v not in (None, level) else None)(
            self.settled()), "the wheel parked after the game")

        since = len(self.wheel.updates())
        status, reply = request("POST", "/recordings/play", {"name": recordings["items"][0]["name"]})
        self.assertEqual((status, reply["playing"]), (200, recordings["items"][0]["name"]), reply)
        # The recorded drive reaches the wheel through the same path, then lets it go again.
        self.assertTrue(wait_for(lambda: any(near(v, level) for _, _, v in
                                             self.wheel.updates()[since:]), f"the level {level}"))
        wait_for(lambda: request("GET", "/recordings")[1]["playing"] is None, "the playback's end")
        self.assertTrue(wait_for(lambda: self.settled_at(parked), "the wheel parked again"))

    def test_a_wheel_pulled_out_is_let_go_and_swept_again_when_it_returns(self):
        self.wheel.plug_in(position=0)
        self.program.start()
        self.check_sweep(self.wait_for_sweep())
        self.assertTrue(wait_for(lambda: self.settled_at(0), "the wheel at rest"))

        self.wheel.unplug()
        self.assertEqual(self.program.read_line(timeout=15), "volante desconectado")
        since = len(self.wheel.calls())
        self.wheel.set_position(0)
        calls = self.wait_for_sweep(since, timeout=15)
        self.assertIn(["plugged"], calls)
        self.check_sweep(calls)
        self.assertTrue(wait_for(lambda: self.settled_at(0), "the wheel at rest again"))


if __name__ == "__main__":
    unittest.main()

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

import blackbox
from drive import POSITION, STATE, Game, expected_level
from program import Program

BINARY = Path(os.environ["FFB_TRAY_TEST_WHEEL"])
SENDER = Path(os.environ["FFB_TELEMETRY_SEND"])
SLOW_FSYNC = os.environ["FFB_SLOW_FSYNC"]
DASHBOARD = "http://127.0.0.1:8787"
SWEEP = ([("cartesian", -1, 550 * step) for step in range(1, 21)]
         + [("cartesian", 1, 550 * step) for step in range(1, 21)]
         + [("cartesian", 1, 0)])


def http(path, body=None):
    request = urllib.request.Request(DASHBOARD + path, method="POST" if body is not None else "GET",
                                     data=json.dumps(body).encode() if body is not None else None,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=5) as reply:
        return json.loads(reply.read())


def wait_for(condition, what="the condition", timeout=15):
    """As blackbox.wait_for, with the dashboard's refusals before it listens counted as no."""
    return blackbox.wait_for(condition, what, timeout=timeout, ignore=(OSError,))


class WheelProgram(unittest.TestCase):
    """The test build with its wheel, and what it logged; no tests of its own."""

    def setUp(self):
        self.program = Program(binary=BINARY)
        self.axis = self.program.folder / "axis"
        self.log = self.program.folder / "wheel.log"
        self.program.environment = {"FFB_TEST_WHEEL_AXIS": str(self.axis),
                                    "FFB_TEST_WHEEL_LOG": str(self.log)}
        self.sender = None
        self.game = None

    def tearDown(self):
        if self.game:
            self.game.pause()
        if self.sender and self.sender.poll() is None:
            self.sender.kill()
            self.sender.wait()
        self.program.close()

    def updates(self, complete=False):
        """The updates logged so far; the last line may be half written unless `complete`."""
        if not self.log.exists():
            return []
        lines = self.log.read_text().splitlines()
        if not complete:
            lines = lines[:-1]
        return [(kind, int(direction), int(level))
                for kind, direction, level in (line.split() for line in lines)]

    def play(self, values):
        """The game connects through the sender and streams `values`."""
        self.sender = subprocess.Popen([str(SENDER)], stdin=subprocess.PIPE,
                                       env=self.program.env(), stderr=subprocess.PIPE)
        self.game = Game(self.sender.stdin, values)

    def quit_game(self):
        """The game stops streaming and closes the pipe; the sender ends well."""
        self.game.stop()
        self.sender.stdin.close()
        self.assertEqual(self.sender.wait(timeout=10), 0, self.sender.stderr.read())

    def set_position(self, pos):
        written = self.axis.with_suffix(".new")
        written.write_text(f"{pos}\n")
        written.replace(self.axis)

    def saved_config(self, condition):
        """config.json once the program's saver has written what `condition` looks for."""
        path = self.program.folder / "config.json"
        return wait_for(lambda: (lambda c: c if condition(c) else None)(
            json.loads(path.read_text())), "config.json")

    def settles_at(self, level):
        """Whether the last second of ticks all gave `level`."""
        return self.settled() == level

    def settled(self):
        """The level of the last second of ticks when they all gave the same one, else None."""
        last = self.updates()[len(SWEEP):][-125:]
        if len(last) == 125 and all(update == last[0] for update in last):
            return last[0][2]
        return None


class ProgramWithAWheel(WheelProgram):
    def test_from_socket_to_level(self):
        self.program.start()

        # The sweep shows the user the wheel, then the ticks hold it at rest.
        wait_for(lambda: len(self.updates()) > len(SWEEP) + 125, "the wheel's ticks")
        self.assertEqual(self.updates()[:len(SWEEP)], SWEEP)
        self.assertTrue(self.settles_at(0))

        self.play(STATE)
        state = wait_for(lambda: (lambda s: s if s["game_connected"] and s["speed"] == 25.0
                                  else None)(http("/state")), "the telemetry in the dashboard")
        self.assertEqual((state["gear"], state["pitch"], state["total_mass"], state["rpm"],
                          state["is_on_field"], state["vehicle_name"]),
                         (2, 7.5, 12.0, 0.0, False, "Fendt 942"))

        self.set_position(POSITION)
        level = expected_level(15)
        self.assertEqual(level, 6983)
        wait_for(lambda: self.settles_at(level), f"the level to settle at {level}")

        # A heavier setting from the dashboard reaches the file and the wheel.
        config = http("/set_slider", {"key": "peso_pct", "value": 50})
        self.assertEqual(config["peso_pct"], 50)
        on_disk = self.saved_config(lambda c: c["peso_pct"] == 50)
        self.assertEqual(len(on_disk), 18)
        self.assertEqual((on_disk["peso_pct"], on_disk["retorno_pct"], on_disk["use_speed"]),
                         (50, 86, True))
        self.assertEqual(http("/config")["peso_pct"], 50)
        heavier = expected_level(50)
        wait_for(lambda: self.settles_at(heavier), f"the level to settle at {heavier}")

        self.quit_game()
        self.assertEqual(self.program.stop(signal.SIGTERM), 0)
        self.assertEqual(self.program.process.stdout.read(), "")

    def test_a_body_written_alone_reaches_the_wheel_at_the_next_ticks(self):
        """No marker follows the body: its values, ended by their §, are felt at once."""
        self.set_position(POSITION)
        self.program.start()
        wait_for(self.settled, "the wheel at rest before the game")
        self.play(STATE)
        driving = expected_level(15)
        wait_for(lambda: self.settles_at(driving), f"the level to settle at {driving}")

        faster = expected_level(15, speed=40.0)
        before = len(self.updates())
        self.game.drive(dict(STATE, Speed="40"))
        wait_for(lambda: faster in [level for _, _, level in self.updates()[before:]],
                 f"the level at speed 40, {faster}")
        ticks = [level for _, _, level in self.updates()[before:]].index(faster)
        # Counted in the program's own ticks from before the write: the body's tick, and one
        # more for the acceleration it shows.
        self.assertLessEqual(ticks, 4, self.updates()[before:before + 8])
        self.assertEqual(self.program.stop(signal.SIGTERM), 0)

    def test_no_jolt_or_snap_when_the_game_comes_and_goes(self):
        """A drive that connects in gear with the engine running and two implements, and
        disconnects at speed: the spring's weight steps up with the speed, then back to the
        weight of no game, the one before any game connected, and the wheel sees it move in
        small steps, with no jolt between."""
        self.set_position(POSITION)
        self.program.start()
        at_rest = wait_for(self.settled)
        self.assertIsNotNone(at_rest, "the wheel never came to rest before the game")
        start = len(self.updates())

        self.play(dict(STATE, AttachedImplementsCount="2"))
        driving = expected_level(15)
        self.assertTrue(wait_for(lambda: self.settles_at(driving)),
                        f"the level never settled at {driving}: {self.updates()[-5:]}")
        self.quit_game()
        parked = wait_for(lambda: (lambda level: level if level not in (None, driving)
                                   else None)(self.settled()))
        self.assertEqual(parked, at_rest, "the wheel weighs the same after the game as before it")

        levels = [level for _, _, level in self.updates()[start - 1:]]
        self.assertLess(at_rest, driving)
        top = levels.index(driving)
        steps = [after - before for before, after in zip(levels, levels[1:])]
        # Up to the driving weight and down again: a jolt would swing the level the other way,
        # a snap would step it more than the glide's step.
        self.assertEqual([step for step in steps[:top] if not 0 <= step <= 0.016 * 32767], [])
        self.assertEqual([step for step in steps[top:] if not -0.016 * 32767 <= step <= 0], [])
        self.assertEqual(self.program.stop(signal.SIGTERM), 0)

    def test_a_stream_that_stops_fades_to_the_force_before_any_game_and_glides_back(self):
        """The game pauses with the pipe open: after half a second the wheel glides to the force
        it had before any game connected, while the dashboard still shows the game's values;
        when the game resumes in another gear, the force glides back with no jolt."""
        self.set_position(POSITION)
        self.program.start()
        self.assertTrue(wait_for(lambda: self.settles_at(4297)), self.updates()[-5:])
        self.play(STATE)
        driving = expected_level(15)
        self.assertTrue(wait_for(lambda: self.settles_at(driving)), self.updates()[-5:])

        start = len(self.updates())
        self.game.pause()
        self.assertTrue(wait_for(lambda: self.settles_at(4297)), self.updates()[-5:])
        levels = [level for _, _, level in self.updates()[start:]]
        # The driving force holds for a while first: half a second is 62 ticks when they keep
        # time, fewer on a loaded machine (the unit test times it exactly).
        self.assertGreaterEqual(levels.index(4297), 20, levels[:80])
        state = http("/state")
        self.assertEqual((state["game_connected"], state["speed"], state["gear"]), (True, 25.0, 2))
        self.assertTrue(http("/forces")["health"]["telemetry_stalled"])

        self.game.drive(dict(STATE, Gear="3"))
        self.assertTrue(wait_for(lambda: self.settles_at(driving)), self.updates()[-5:])
        self.assertFalse(http("/forces")["health"]["telemetry_stalled"])
        levels = [level for _, _, level in self.updates()[start:]]
        steps = [after - before for before, after in zip(levels, levels[1:])]
        # Down and up again in the glide's steps: a jolt would swing past either end.
        self.assertEqual([step for step in steps if abs(step) > 0.016 * 32767], [])
        self.assertTrue(all(4297 <= level <= driving for level in levels), levels)
        journal = [event["text"] for event in http("/journal")["events"]]
        self.assertLess(journal.index("Telemetria parada"), journal.index("Telemetria retomada"))
        self.quit_game()
        self.assertEqual(self.program.stop(signal.SIGTERM), 0)

    def test_a_floor_for_a_geared_wheel_lifts_every_level_and_is_kept_for_that_wheel(self):
        self.set_position(POSITION)
        self.program.start()
        self.assertTrue(wait_for(lambda: self.settles_at(4297)), self.updates()[-5:])
        self.assertEqual(http("/wheel_settings")["min_force"], 0)

        reply = http("/wheel_settings", {"min_force": 12})
        self.assertEqual((reply["wheel"]["name"], reply["min_force"], reply["max_force"],
                          reply["curve"]), ("Volante de teste", 12, 100, 100))
        self.assertTrue(wait_for(lambda: self.settles_at(7713)), self.updates()[-5:])
        # The force view shows the level the wheel receives, the sum as computed.
        forces = http("/forces")
        newest = dict(zip(forces["fields"], forces["samples"][-1]))
        self.assertEqual(newest["level"], 7713)
        self.assertAlmostEqual(newest["sum"], 4297 / 32767, places=3)
        self.assertFalse(newest["clipped"])

        on_disk = self.saved_config(lambda c: "wheel_settings" in c)
        self.assertEqual(list(on_disk)[18:], ["wheel_settings"])
        self.assertEqual(on_disk["wheel_settings"],
                         {"03000000746500007777000000000000": {
                             "name": "Volante de teste", "min_force": 12, "max_force": 100,
                             "curve": 100, "ffb_button": None}})
        self.assertEqual(self.program.stop(signal.SIGTERM), 0)

        # The next start finds the wheel's floor again: the sweep and the ticks are lifted.
        self.log.unlink()
        self.program.start()
        self.assertTrue(wait_for(lambda: self.settles_at(7713)), self.updates()[-5:])
        updates = self.updates()
        self.assertEqual((updates[0], updates[19], updates[40]),
                         (("cartesian", -1, 4416), ("cartesian", -1, 13612), ("cartesian", 1, 0)))
        self.assertEqual(self.program.stop(signal.SIGTERM), 0)

    def test_a_wheel_switched_on_late_then_pulled_and_plugged_back(self):
        self.set_position("absent")
        self.program.start()
        self.assertEqual(self.program.read_line(), "nenhum volante com force feedback encontrado\n")
        self.assertTrue(wait_for(lambda: http("/wheels")["status"] == "searching"))
        self.assertEqual(self.updates(), [])

        time.sleep(3)
        self.set_position(0)
        # Taken at the next search, then swept as at a start, then held by the ticks.
        self.assertTrue(wait_for(lambda: len(self.updates()) > len(SWEEP) + 20, timeout=10),
                        "the wheel was never taken")
        self.assertEqual(self.updates()[:len(SWEEP) + 1], SWEEP + [("cartesian", 1, 0)])
        wheels = http("/wheels")
        self.assertEqual((wheels["status"], wheels["current"]["name"], len(wheels["wheels"])),
                         ("in_use", "Volante de teste", 1))

        self.set_position("absent")
        self.assertEqual(self.program.read_line(), "volante desconectado\n")
        # Every line is whole by now: the program writes each one before it lets the wheel go.
        at_loss = len(self.updates(complete=True))
        self.assertTrue(wait_for(lambda: http("/wheels")["status"] == "lost"))

        self.set_position(0)
        self.assertTrue(wait_for(lambda: len(self.updates()) > at_loss + len(SWEEP) + 20,
                                 timeout=10), "the wheel was never taken again")
        self.assertEqual(self.updates()[at_loss:at_loss + len(SWEEP) + 1],
                         SWEEP + [("cartesian", 1, 0)])
        self.assertEqual(http("/wheels")["status"], "in_use")
        self.assertEqual(self.program.stop(signal.SIGTERM), 0)
        self.assertEqual(self.program.process.stdout.read(), "")

    def press(self, *buttons):
        written = self.buttons.with_suffix(".new")
        written.write_text(" ".join(str(button) for button in buttons) + "\n")
        written.replace(self.buttons)

    def test_a_bound_button_cuts_the_force_within_two_ticks_and_brings_it_back(self):
        self.buttons = self.program.folder / "buttons"
        self.program.environment["FFB_TEST_WHEEL_BUTTONS"] = str(self.buttons)
        self.set_position(POSITION)
        self.program.start()
        self.assertTrue(wait_for(lambda: self.settles_at(4297)), self.updates()[-5:])

        self.assertTrue(http("/wheel_settings/button", {"listen": True})["listening"])
        # A button already down when the program starts listening is not the answer.
        time.sleep(0.2)
        self.press(3)
        bound = wait_for(lambda: (lambda s: s if not s["listening"] else None)(
            http("/wheel_settings")))
        self.assertEqual(bound["ffb_button"], 3)
        self.assertTrue(http("/state")["enabled"], "the press that binds flips nothing")
        self.press()
        time.sleep(0.2)

        before = len(self.updates())
        self.press(3)
        wait_for(lambda: 0 in [level for _, _, level in self.updates()[before:]], "the force cut")
        # The press is read after one tick and cut in the next; one more for a line that was
        # half written when counted, and one for a tick between the count and the write.
        cut = [level for _, _, level in self.updates()[before:]].index(0)
        self.assertLessEqual(cut, 4)
        self.assertFalse(http("/state")["enabled"])
        time.sleep(0.5)  # held: still off
        self.assertEqual({level for _, _, level in self.updates()[before + cut:]}, {0})

        self.press()
        time.sleep(0.2)
        before = len(self.updates())
        self.press(3)
        self.assertTrue(wait_for(lambda: self.settles_at(4297)), self.updates()[-5:])
        levels = [level for _, _, level in self.updates()[before:]]
        first = next(level for level in levels if level != 0)
        self.assertLessEqual(first, 0.016 * 32767, "back on with the glide")
        self.assertTrue(http("/state")["enabled"])
        self.assertEqual(self.program.stop(signal.SIGTERM), 0)

    def test_a_measurement_against_friction_finds_the_wheels_floor(self):
        self.program.environment["FFB_TEST_WHEEL_BREAKAWAY"] = str(int(0.12 * 32767))
        self.set_position(0)
        self.program.start()
        self.assertTrue(wait_for(lambda: self.settles_at(0)), self.updates()[-5:])

        reply = http("/wheel_settings/measure", {})
        self.assertEqual(reply["measure"]["state"], "running")
        result = wait_for(lambda: (lambda m: m if m["state"] != "running" else None)(
            http("/wheel_settings")["measure"]), timeout=20)
        self.assertEqual(result["state"], "done", result)
        self.assertIn(result["min_force"], (11, 12, 13))
        self.assertEqual(http("/wheel_settings")["min_force"], result["min_force"])
        on_disk = self.saved_config(lambda c: "wheel_settings" in c)
        self.assertEqual(on_disk["wheel_settings"]["03000000746500007777000000000000"]["min_force"],
                         result["min_force"])
        # Never beyond 40 % of full scale.
        self.assertLessEqual(max(abs(level) for _, _, level in self.updates()[len(SWEEP):]),
                             0.4 * 32767)
        self.assertEqual(self.program.stop(signal.SIGTERM), 0)

    def test_a_disk_whose_fsync_takes_400_ms_never_holds_the_ticks(self):
        self.buttons = self.program.folder / "buttons"
        self.program.environment.update({
            "LD_PRELOAD": SLOW_FSYNC, "FFB_TEST_WHEEL_TIMES": "1",
            "FFB_TEST_WHEEL_BUTTONS": str(self.buttons),
            "FFB_TEST_WHEEL_BREAKAWAY": str(int(0.12 * 32767))})
        self.set_position(0)
        self.program.start()
        wait_for(lambda: len(self.log.read_text().splitlines()) > len(SWEEP) + 125, "the ticks")
        from_line = len(self.log.read_text().splitlines()) - 1

        # A finished measurement and a button binding, saved by the force worker...
        http("/wheel_settings/measure", {})
        measured = wait_for(lambda: (lambda m: m if m["state"] != "running" else None)(
            http("/wheel_settings")["measure"]), timeout=20)
        self.assertEqual(measured["state"], "done", measured)
        self.assertTrue(http("/wheel_settings/button", {"listen": True})["listening"])
        time.sleep(0.2)
        self.press(3)
        wait_for(lambda: not http("/wheel_settings")["listening"])
        # ...then a slider and a profile, saved from the page.
        http("/set_slider", {"key": "peso_pct", "value": 50})
        self.play(STATE)
        wait_for(lambda: http("/profiles")["vehicle"] == "Fendt 942", "the vehicle")
        http("/profiles/save", {"vehicle": "Fendt 942"})
        self.saved_config(lambda c: "Fendt 942" in c.get("profiles", {}))

        lines = self.log.read_text().splitlines()[from_line:-1]
        times = [int(line.split()[3]) for line in lines]
        gaps = [(later - earlier) / 1e6 for earlier, later in zip(times, times[1:])]
        self.assertGreater(len(gaps), 125, "at least a second of ticks")
        self.assertLessEqual(max(gaps), 50, "the longest gap between two ticks, in ms")
        on_disk = json.loads((self.program.folder / "config.json").read_text())
        wheel = on_disk["wheel_settings"]["03000000746500007777000000000000"]
        self.assertEqual((wheel["min_force"], wheel["ffb_button"], on_disk["peso_pct"]),
                         (measured["min_force"], 3, 50))

        # A change just before the end is still written, however long the disk takes. The
        # vehicle's profile is in force, so it lands there.
        http("/set_slider", {"key": "retorno_pct", "value": 40})
        self.assertEqual(self.program.stop(signal.SIGTERM), 0)
        on_disk = json.loads((self.program.folder / "config.json").read_text())
        self.assertEqual(on_disk["profiles"]["Fendt 942"]["retorno_pct"], 40)


if __name__ == "__main__":
    unittest.main()

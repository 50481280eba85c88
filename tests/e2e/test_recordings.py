"""A drive recorded as the program receives it, then played back with no game: through the
recording wheel, the playback gives the levels of the live drive at the same offsets."""

import json
import signal
import subprocess
import time
import unittest
import urllib.request
from pathlib import Path

import test_wheel
from drive import POSITION, STATE, body, stream
from program import Program
from test_wheel import DASHBOARD, SENDER, http, wait_for

# The live drive, sent by ffb_telemetry_send at its recorded pace, 20 bodies a second as the game
# streams them: the game connects at 25, speeds up to 40, shifts up (a jolt), slows to 10 and
# leaves.
SEGMENTS = [(0.0, STATE), (2.5, dict(STATE, Speed="40")), (4.0, dict(STATE, Speed="40", Gear="3")),
            (5.5, dict(STATE, Speed="10", Gear="3"))]
DRIVE = [(0.0, stream(STATE))] + [
    (i * 0.05, body([values for at, values in SEGMENTS if at <= i * 0.05 + 1e-9][-1]))
    for i in range(1, 141)]
# Stretches where the level holds still, away from every change and its jolt and ramp.
STEADY = [(1.9, 2.2), (3.4, 3.7), (4.8, 5.1), (6.3, 6.6)]
# Changes whose start must be felt at the same tick, give or take two.
CHANGES = [2.5, 4.0, 5.5]


def post(path, body):
    """A POST with any body, an empty object included."""
    request = urllib.request.Request(DASHBOARD + path, method="POST", data=json.dumps(body).encode())
    with urllib.request.urlopen(request, timeout=5) as reply:
        return json.loads(reply.read())


def recording(reads):
    text = b"ffbrec 1\n"
    for at, data in reads:
        text += b"%d %d\n" % (round(at * 1e6), len(data)) + data + b"\n"
    return text


def forces_since(seq):
    """The ticks after `seq`, as (time, level), and the newest sequence."""
    reply = http(f"/forces?since={seq}")
    col = {name: i for i, name in enumerate(reply["fields"])}
    return [(row[col["time"]], row[col["level"]]) for row in reply["samples"]], reply["latest"]


def journal_time(text):
    """When the journal last noted an event that begins with `text`, on the clock of the ticks'
    times. The journal keeps the time of day; the ticks keep the monotonic clock, which on Linux
    is Python's too."""
    at = [e["time"] for e in http("/journal")["events"] if e["text"].startswith(text)][-1]
    return at - (time.time() - time.monotonic())


class RecordAndPlayBack(unittest.TestCase):
    # The wheel's set-up and readings as the wheel tests have them, without their tests.
    setUp = test_wheel.ProgramWithAWheel.setUp
    tearDown = test_wheel.ProgramWithAWheel.tearDown
    updates = test_wheel.ProgramWithAWheel.updates
    set_position = test_wheel.ProgramWithAWheel.set_position
    settled = test_wheel.ProgramWithAWheel.settled

    def test_a_recorded_drive_plays_back_with_the_same_levels_at_the_same_offsets(self):
        self.set_position(POSITION)
        self.program.start()
        before = wait_for(self.settled, "the wheel at rest before the game")
        # A first short connection, so that both drives start from the same parked wheel.
        warm = subprocess.run([str(SENDER)], input=stream(STATE), env=self.program.env(),
                              timeout=10)
        self.assertEqual(warm.returncode, 0)
        # Seen ended by the program: the sender may exit before the program has even read the
        # connection, whose tail would then be what an armed recording takes.
        wait_for(lambda: any(e["text"].startswith("Jogo desconectado")
                             for e in http("/journal")["events"]), "the warm-up to end")
        # Parked as before any game: with no game the wheel weighs the same.
        at_rest = wait_for(lambda: (lambda v: v if v == before else None)(self.settled()),
                           "the wheel parked after the warm-up")

        armed = post("/recordings/start", {})
        self.assertEqual((armed["recording"], armed["waiting"]), (True, True))
        drive = self.program.folder / "drive.ffbrec"
        drive.write_bytes(recording(DRIVE))
        _, seq = forces_since(0)
        # The program listens again a second after the warm-up's game left.
        sent = wait_for(lambda: (lambda done: done if b"nenhum programa" not in done.stderr
                                 else None)(
            subprocess.run([str(SENDER), "--gravacao", str(drive)], env=self.program.env(),
                           capture_output=True, timeout=20)), "the program to listen again")
        self.assertEqual(sent.returncode, 0, sent.stderr)
        wait_for(lambda: not http("/recordings")["recording"], "the recording to end")
        # The drive's own last level may still be the one settled when the recording ends.
        wait_for(lambda: self.settled() == at_rest, f"the wheel parked at {at_rest}")
        live_start = journal_time("Jogo conectado")
        live, _ = forces_since(seq)

        items = http("/recordings")["items"]
        self.assertEqual(len(items), 1)
        self.assertAlmostEqual(items[0]["seconds"], 7.0, delta=0.1)
        _, seq = forces_since(0)
        played = post("/recordings/play", {"name": items[0]["name"]})
        self.assertEqual(played["playing"], items[0]["name"])
        wait_for(lambda: http("/recordings")["playing"] is None, "the playback to end")
        wait_for(lambda: self.settled() == at_rest, f"the wheel parked at {at_rest} again")
        replay_start = journal_time("Reproducao iniciada")
        replay, _ = forces_since(seq)

        def level_at(ticks, start, offset):
            return min(ticks, key=lambda tick: abs(tick[0] - start - offset))[1]

        def change_at(ticks, start, at):
            """When the level first moved near `at`, in seconds from the start."""
            before = level_at(ticks, start, at - 0.2)
            return next(time for time, level in ticks
                        if time - start > at - 0.2 and abs(level - before) > 50) - start

        def tick(ticks):
            return (ticks[-1][0] - ticks[0][0]) / (len(ticks) - 1)

        for begin, end in STEADY:
            offsets = [begin + i * 0.05 for i in range(round((end - begin) / 0.05) + 1)]
            self.assertEqual([abs(level_at(live, live_start, t) - level_at(replay, replay_start, t))
                              > 3 for t in offsets], [False] * len(offsets), (begin, live, replay))
        two_ticks = 2 * max(tick(live), tick(replay))
        for at in CHANGES:
            self.assertLessEqual(abs(change_at(live, live_start, at)
                                     - change_at(replay, replay_start, at)), two_ticks, at)
        self.assertEqual(self.program.stop(signal.SIGTERM), 0)


class ARefusedFileTouchesNothing(unittest.TestCase):
    """The sender connected before it looked at the file: the connection alone stopped a
    playback and used up an armed "Gravar", leaving an empty recording that counted toward the
    limit. A file it refuses now never reaches the program."""

    def setUp(self):
        self.program = Program().start()
        self.addCleanup(self.program.close)
        wait_for(lambda: http("/recordings"), "the dashboard")

    def send(self, path):
        return subprocess.run([str(SENDER), "--gravacao", str(path)], env=self.program.env(),
                              capture_output=True, timeout=30)

    def test_each_refused_file_leaves_a_playback_and_an_armed_recording_alone(self):
        folder = self.program.folder
        (folder / "newer.ffbrec").write_bytes(b"ffbrec 2\n0 6\nBODY\xc2\xa71\n")
        (folder / "text.ffbrec").write_bytes(stream(STATE))
        (folder / "folder.ffbrec").mkdir()
        refused = {
            folder / "newer.ffbrec": "a gravacao e de uma versao mais nova do programa",
            folder / "text.ffbrec": "o arquivo nao e uma gravacao",
            folder / "folder.ffbrec": "a leitura da entrada falhou",
            Path("/dev/zero"): "a leitura da entrada falhou",
        }
        # A minute of driving, played while the refused files are given to the sender.
        recordings = folder / "gravacoes"
        recordings.mkdir()
        long_drive = "2026-01-01_00-00-00.ffbrec"
        (recordings / long_drive).write_bytes(
            recording([(0.0, stream(STATE))] + [(i * 0.25, body(STATE)) for i in range(1, 240)]))
        self.assertEqual(post("/recordings/play", {"name": long_drive})["playing"], long_drive)
        for path, message in refused.items():
            sent = self.send(path)
            self.assertEqual((sent.returncode, sent.stderr.decode()),
                             (1, f"ffb_telemetry_send: {message}\n"), path)
            status = http("/recordings")
            self.assertEqual(status["playing"], long_drive, path)
        post("/recordings/stop", {})
        wait_for(lambda: http("/recordings")["playing"] is None, "the playback to stop")

        armed = post("/recordings/start", {})
        self.assertEqual((armed["recording"], armed["waiting"]), (True, True))
        for path in refused:
            self.assertEqual(self.send(path).returncode, 1, path)
            status = http("/recordings")
            self.assertEqual((status["recording"], status["waiting"]), (True, True), path)
            self.assertEqual([item["name"] for item in status["items"]], [long_drive], path)
        journal = [event["text"] for event in http("/journal")["events"]]
        self.assertNotIn("Jogo conectado", journal)


if __name__ == "__main__":
    unittest.main()

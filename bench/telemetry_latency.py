#!/usr/bin/env python3
"""How long a value the game writes takes to reach the wheel: from the write of a body into the
real telemetry socket (through ffb_telemetry_send) to the first effect update that carries it,
through the telemetry worker and the force loop of the test build ffb_tray_test_wheel, whose
recording wheel stamps every update with the monotonic clock.

Bodies go out at 60 a second. Each changes one of two values that weigh the spring and nothing
else (the vehicle stands still, so the field brings no vibration): whether it is on a field,
which the header lists in the middle, so that the § after it ends it at once, and the pitch,
which the header lists last, so that only the next body's marker ends it, as every value of a
body was ended before values took effect at their §. The two are measured
in the same run, body after body, beside the tick's own interval (the floor).

    bench/telemetry_latency.py [--bodies 600] [--build build/linux]

With --wine the .exe and its sender run under Wine, through the real named pipe, and the level is
timed where it leaves Wine: at the fake host SDL2 wheel of the Wine tests, which stamps every
update it receives.

    bench/telemetry_latency.py --wine [--bodies 600] [--build build/windows]

Everything goes to 127.0.0.1 and the program's own runtime folder; port 8787 must be free."""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "support"))
from blackbox import ProgramCopy  # noqa: E402

POSITION = 16384
PERIOD = 1 / 60
# A steady drive with no vibration and no event: only the two values below move the level.
FIELDS = {"Speed": "0", "RPM": "0", "IsEngineStarted": "1", "Gear": "2", "Mass": "10",
          "TotalMass": "12", "WheelSlip": "0", "VehicleName": "Fendt 942"}
ON_FIELD = ("0", "1")  # ended by the § after it
PITCHES = ("5", "10")  # ended by the next marker


class Copy(ProgramCopy):
    """The Linux test build, with its recording wheel stamping every update."""

    def __init__(self, build):
        super().__init__(build / "tests" / "e2e" / "ffb_tray_test_wheel", "ffb_latency_")
        self.sender = build / "ffb_telemetry_send"
        self.runtime = self.folder / "run"
        self.runtime.mkdir(mode=0o700)
        self.axis = self.folder / "axis"
        self.axis.write_text(f"{POSITION}\n")
        self.log = self.folder / "wheel.log"

    def env(self):
        return {"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": str(self.runtime),
                "FFB_TEST_WHEEL_AXIS": str(self.axis), "FFB_TEST_WHEEL_LOG": str(self.log),
                "FFB_TEST_WHEEL_TIMES": "1"}

    def popen_options(self):
        return {"cwd": "/", "stderr": subprocess.DEVNULL}

    def updates(self):
        """(level, seconds) of every whole update line so far."""
        if not self.log.exists():
            return []
        lines = self.log.read_text().split("\n")[:-1]
        return [(int(words[2]), int(words[3]) / 1e9)
                for words in (line.split() for line in lines) if len(words) == 4]

    def telemetry(self):
        # Leaving the block closes the sender's input, which ends it.
        return subprocess.Popen([str(self.sender)], stdin=subprocess.PIPE, env=self.env(),
                                stderr=subprocess.DEVNULL)


class WineCopy:
    """The .exe under Wine on the fake wheel of the Wine tests, in that wheel's prefix."""

    def __init__(self, build):
        os.environ.update({
            "FFB_TRAY_EXE": str(build / "ffb_tray.exe"),
            "FFB_TELEMETRY_SEND_EXE": str(build / "ffb_telemetry_send.exe"),
            "FFB_WINE_RUN": str(ROOT / "cmake" / "wine-run.sh"),
            "FFB_FAKE_WHEEL_LIB": str(build / "tests" / "win" / "fake_wheel")})
        sys.path.insert(0, str(ROOT / "tests" / "win"))
        import wine_program
        self.wine = wine_program
        self.wheel = wine_program.FakeWheel()
        self.wheel.reset()
        self.program = wine_program.WineProgram(wheel=self.wheel)

    def start(self):
        # Steered once the sweep is over, as the Wine tests do: Wine's driver takes the
        # position of a wheel plugged in already turned only when it next moves.
        self.wheel.plug_in(position=0)
        self.program.start()
        # The sweep's 41 levels and two changes of direction.
        wait_for(lambda: True if len(self.updates()) >= 43 else None, timeout=120)
        self.wheel.set_position(POSITION)
        wait_for(lambda: True if (settled(self) or 0) > 1000 else None)

    def stop(self):
        self.program.stop()

    def close(self):
        self.program.close()
        self.wheel.unplug()

    def updates(self):
        """(level, seconds) of every update of the constant force that Wine passed on."""
        return [(int(c[5]), int(c[6]) / 1e9) for c in self.wheel.calls()
                if c[0] == "update" and c[2] == "constant" and len(c) == 7]

    def telemetry(self):
        return self.wine.telemetry_sender(self.wheel.env())


def body(on_field, pitch):
    return "BODY§" + "§".join(list(FIELDS.values()) + [on_field, pitch])


def header():
    return "HEADER§" + "§".join(list(FIELDS) + ["IsOnField", "Pitch"])


def settled(copy, seconds=0.5):
    """The level the wheel has held for the last `seconds`, else None: the updates at the end
    that all carry it began that long ago (the recording wheel logs every tick; under Wine only
    a change reaches the wheel, so a level held shows as one update that long ago)."""
    updates = copy.updates()
    if not updates:
        return None
    level, since = updates[-1]
    for other, at in reversed(updates):
        if other != level:
            break
        since = at
    return level if time.monotonic() - since >= seconds else None


def wait_for(condition, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if (result := condition()) is not None:
            return result
        time.sleep(0.05)
    raise SystemExit("timed out: the program's wheel never settled")


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, round(share * len(ordered)) - 1))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bodies", type=int, default=600)
    parser.add_argument("--build")
    parser.add_argument("--wine", action="store_true")
    args = parser.parse_args()
    build = Path(args.build or ("build/windows" if args.wine else "build/linux")).resolve()
    copy = WineCopy(build) if args.wine else Copy(build)
    try:
        copy.start()
        wait_for(lambda: settled(copy), timeout=120)
        with copy.telemetry() as sender:
            measure(copy, sender, args.bodies)
    finally:
        copy.close()


def measure(copy, sender, bodies):
    on_field, pitch = ON_FIELD[0], PITCHES[0]
    sender.stdin.write((header() + body(on_field, pitch) + body(on_field, pitch)).encode())
    sender.stdin.flush()
    time.sleep(0.1)

    # The level of each pair of values, held until it settles; the stream keeps going meanwhile.
    levels = {}
    for f in ON_FIELD:
        for p in PITCHES:
            start = time.monotonic()
            while time.monotonic() - start < 2.5:
                sender.stdin.write(body(f, p).encode())
                sender.stdin.flush()
                time.sleep(PERIOD)
            levels[(f, p)] = wait_for(lambda: settled(copy))
    if len(set(levels.values())) != len(levels):
        raise SystemExit(f"the four drives do not give four levels: {levels}")

    # Bodies at 60 a second; every other one changes the field, the others the pitch.
    # (what changed, the levels that carry it, seconds at the write): the pitch arrives with the
    # next body, whose field arrives with it.
    writes = []
    next_at = time.monotonic()
    for i in range(2 * bodies):
        if i % 2 == 0:
            on_field = ON_FIELD[(i // 2) % 2 == 0]
            changed = "field"
        else:
            pitch = PITCHES[(i // 2) % 2 == 0]
            changed = "pitch"
        data = body(on_field, pitch).encode()
        next_at += PERIOD
        while (wait := next_at - time.monotonic()) > 0:
            time.sleep(wait)
        at = time.monotonic()
        sender.stdin.write(data)
        sender.stdin.flush()
        carriers = ({levels[(on_field, pitch)]} if changed == "field"
                    else {levels[(f, pitch)] for f in ON_FIELD})
        writes.append((changed, carriers, at))
    time.sleep(0.3)
    updates = copy.updates()
    with urllib.request.urlopen("http://127.0.0.1:8787/forces?since=0", timeout=10) as reply:
        health = json.loads(reply.read())["health"]
    sender.stdin.close()
    sender.wait(timeout=30)
    copy.stop()

    latencies = {"field": [], "pitch": []}
    superseded = {"field": 0, "pitch": 0}
    index = 0
    for n, (changed, carriers, at) in enumerate(writes):
        # Once the next value of the same kind can take effect (its own write for the field,
        # the body after it for the pitch), a tick may never have carried this one: the machine
        # held the program up for longer than that. Counted apart.
        after = n + (2 if changed == "field" else 3)
        until = writes[after][2] if after < len(writes) else float("inf")
        while index < len(updates) and updates[index][1] < at:
            index += 1
        found = next((t for lvl, t in updates[index:] if t <= until and lvl in carriers), None)
        if found is None:
            superseded[changed] += 1
        else:
            latencies[changed].append((found - at) * 1000)
    # The floor: the tick's interval. The recording wheel logs every tick; Wine passes on only
    # the updates that change the effect, so there the program's own figures stand for it.
    if isinstance(copy, Copy):
        ticks = [t for _, t in updates if writes[0][2] <= t <= writes[-1][2]]
        intervals = [(b - a) * 1000 for a, b in zip(ticks, ticks[1:])]
        floor, tick_p99 = statistics.median(intervals), percentile(intervals, 0.99)
    else:
        floor, tick_p99 = 1000 / health["ticks_per_second"], health["interval_p99_ms"]

    print(f"bodies: {bodies} of each kind at 60/s; tick interval {floor:.2f} ms "
          f"(p99 {tick_p99:.2f} ms; the program's own p99 over its last 10 s: "
          f"{health['interval_p99_ms']:.2f} ms)")
    for what, rule in (("field", "at its §"), ("pitch", "at the next marker")):
        values = latencies[what]
        median, p99 = statistics.median(values), percentile(values, 0.99)
        print(f"{what:>5} (stored {rule}): median {median:6.2f} ms, p99 {p99:6.2f} ms, "
              f"max {max(values):6.2f} ms; p99 / tick {p99 / floor:.2f}; "
              f"{superseded[what]} superseded before a tick carried them")
    ratio = statistics.median(latencies["pitch"]) / statistics.median(latencies["field"])
    print(f"median, next marker / at its §: {ratio:.2f}")


if __name__ == "__main__":
    main()

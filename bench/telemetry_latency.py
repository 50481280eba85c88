#!/usr/bin/env python3
"""How long a value the game writes takes to reach the wheel: from the write of a body into the
real telemetry socket (through ffb_telemetry_send) to the first effect update that carries it,
through the telemetry worker and the force loop of the test build ffb_tray_test_wheel, whose
recording wheel stamps every update with the monotonic clock.

Bodies go out at 60 a second. Each changes one of two values that weigh the spring and nothing
else: the pitch, which the header lists in the middle, so that the § after it ends it at once,
and the total mass, which the header lists last, so that only the next body's marker ends it,
as every value of a body was ended before values took effect at their §. The two are measured
in the same run, body after body, beside the tick's own interval (the floor).

    bench/telemetry_latency.py [--bodies 600] [--build build/linux]

With --wine the .exe and its sender run under Wine, through the real named pipe, and the level is
timed where it leaves Wine: at the fake host SDL2 wheel of the Wine tests, which stamps every
update it receives.

    bench/telemetry_latency.py --wine [--bodies 600] [--build build/windows]

Everything goes to 127.0.0.1 and the program's own runtime folder; port 8787 must be free."""

import argparse
import contextlib
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "support"))
from blackbox import ProgramCopy  # noqa: E402

POSITION = 16384
PERIOD = 1 / 60
# A steady drive with no vibration and no event: only the two values below move the level.
FIELDS = {"Speed": "25", "RPM": "0", "IsEngineStarted": "1", "Gear": "2", "Mass": "10",
          "WheelSlip": "0", "IsOnField": "0", "VehicleName": "Fendt 942"}
PITCHES = ("5", "10")           # ended by the § after them
TOTAL_MASSES = ("12", "30")     # ended by the next marker


class Copy(ProgramCopy):
    """The Linux test build, with its recording wheel stamping every update."""

    def __init__(self, build):
        super().__init__(build / "ffb_tray_test_wheel", "ffb_latency_")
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

    @contextlib.contextmanager
    def telemetry(self):
        sender = subprocess.Popen([str(self.sender)], stdin=subprocess.PIPE, env=self.env(),
                                  stderr=subprocess.DEVNULL)
        try:
            yield sender
        finally:
            if sender.poll() is None:
                sender.kill()
                sender.wait()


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
        self.wheel.plug_in(position=POSITION)
        self.program.start()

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


def body(pitch, total_mass):
    return "BODY§" + "§".join(list(FIELDS.values()) + [pitch, total_mass])


def header():
    return "HEADER§" + "§".join(list(FIELDS) + ["Pitch", "TotalMass"])


def settled(copy, seconds=0.5):
    """The level of the last `seconds` of updates once they are all one level, else None."""
    updates = copy.updates()
    if not updates:
        return None
    last = [level for level, at in updates if at >= updates[-1][1] - seconds]
    return last[0] if len(last) > 30 and len(set(last)) == 1 else None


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
    pitch, total_mass = PITCHES[0], TOTAL_MASSES[0]
    sender.stdin.write((header() + body(pitch, total_mass) + body(pitch, total_mass)).encode())
    sender.stdin.flush()
    time.sleep(0.1)

    # The level of each pair of values, held until it settles; the stream keeps going meanwhile.
    levels = {}
    for p in PITCHES:
        for m in TOTAL_MASSES:
            start = time.monotonic()
            while time.monotonic() - start < 2.5:
                sender.stdin.write(body(p, m).encode())
                sender.stdin.flush()
                time.sleep(PERIOD)
            levels[(p, m)] = wait_for(lambda: settled(copy))
    if len(set(levels.values())) != len(levels):
        raise SystemExit(f"the four drives do not give four levels: {levels}")

    # Bodies at 60 a second; every other one changes the pitch, the others the total mass.
    writes = []  # (what changed, the level it brings, seconds at the write)
    next_at = time.monotonic()
    for i in range(2 * bodies):
        if i % 2 == 0:
            pitch = PITCHES[(i // 2) % 2 == 0]
            changed = "pitch"
        else:
            total_mass = TOTAL_MASSES[(i // 2) % 2 == 0]
            changed = "total mass"
        data = body(pitch, total_mass).encode()
        next_at += PERIOD
        while (wait := next_at - time.monotonic()) > 0:
            time.sleep(wait)
        at = time.monotonic()
        sender.stdin.write(data)
        sender.stdin.flush()
        writes.append((changed, levels[(pitch, total_mass)], at))
    time.sleep(0.3)
    updates = copy.updates()
    sender.stdin.close()
    sender.wait(timeout=30)
    copy.stop()

    latencies = {"pitch": [], "total mass": []}
    index = 0
    for n, (changed, level, at) in enumerate(writes):
        until = writes[n + 1][2] + 0.1 if n + 1 < len(writes) else float("inf")
        while index < len(updates) and updates[index][1] < at:
            index += 1
        found = next((t for lvl, t in updates[index:] if t <= until and lvl == level), None)
        if found is None:
            raise SystemExit(f"body {n} ({changed}) never reached the wheel")
        latencies[changed].append((found - at) * 1000)
    ticks = [t for _, t in updates if writes[0][2] <= t <= writes[-1][2]]
    intervals = [(b - a) * 1000 for a, b in zip(ticks, ticks[1:])]
    floor = statistics.median(intervals)

    print(f"bodies: {bodies} of each kind at 60/s; tick interval median {floor:.2f} ms, "
          f"p99 {percentile(intervals, 0.99):.2f} ms")
    for what, rule in (("pitch", "at its §"), ("total mass", "at the next marker")):
        values = latencies[what]
        median, p99 = statistics.median(values), percentile(values, 0.99)
        print(f"{what:>10} (stored {rule}): median {median:6.2f} ms, p99 {p99:6.2f} ms, "
              f"max {max(values):6.2f} ms; p99 / tick {p99 / floor:.2f}")
    ratio = statistics.median(latencies["total mass"]) / statistics.median(latencies["pitch"])
    print(f"median, next marker / at its §: {ratio:.2f}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""What the .exe's ticks ask of DirectInput under Wine with the wheel at rest after its sweep:
IDirectInputEffect::SetParameters calls per tick and their flags, from Wine's dinput trace, and
the effect updates that reach the fake host SDL2 wheel (one for each output report Wine writes)
per tick, the ticks counted by the program itself. Each --exe in turn, in one run (a build with
another SDL2 beside this one, say):

    bench/wine_dinput_updates.py [--seconds 5] [--build build/windows] [--exe other.exe ...]

Port 8787 must be free."""

import argparse
import collections
import json
import os
import sys
import time
import urllib.request
from pathlib import Path

from wine_bench import ROOT, fake_wheel
FLAGS = {0x1: "DURATION", 0x2: "SAMPLEPERIOD", 0x4: "GAIN", 0x8: "TRIGGERBUTTON",
         0x10: "TRIGGERREPEATINTERVAL", 0x20: "AXES", 0x40: "DIRECTION", 0x80: "ENVELOPE",
         0x100: "TYPESPECIFICPARAMS", 0x200: "STARTDELAY"}


def latest_tick():
    with urllib.request.urlopen("http://127.0.0.1:8787/forces", timeout=10) as reply:
        return json.loads(reply.read())["latest"]


def names(flags):
    return "|".join(name for bit, name in FLAGS.items() if flags & bit) or "nothing"


def measure(wheel, exe, seconds):
    from blackbox import wait_for
    from wine_program import TracedProgram

    wheel.reset()
    wheel.plug_in(position=0)
    program = TracedProgram(wheel=wheel, exe=Path(exe)).start()
    try:
        # The sweep's 41 levels and two changes of direction, and the dashboard up.
        wait_for(lambda: len(wheel.updates()) >= 43, "the sweep", timeout=60)
        wait_for(latest_tick, "the dashboard", timeout=30, ignore=(OSError,))
        time.sleep(1)
        since, first = program.mark(), latest_tick()
        reports = len(wheel.updates())
        time.sleep(seconds)
        calls = program.set_parameters(since)
        ticks = latest_tick() - first
        reports = len(wheel.updates()) - reports
    finally:
        program.close()
    print(f"{exe}: {ticks} ticks at rest")
    print(f"  SetParameters: {len(calls)} ({len(calls) / ticks:.3f} a tick)")
    for flags, count in collections.Counter(calls).most_common():
        print(f"    {count / ticks:.3f} a tick: {names(flags)}")
    print(f"  updates at the host: {reports} ({reports / ticks:.3f} a tick)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=5)
    parser.add_argument("--build", default=str(ROOT / "build/windows"))
    parser.add_argument("--exe", action="append", default=[])
    args = parser.parse_args()
    build = Path(args.build).resolve()
    wheel = fake_wheel(build)
    for exe in [build / "ffb_tray.exe", *args.exe]:
        measure(wheel, exe, args.seconds)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""CPU time of the Windows program under Wine over a window of its life, with no wheel (the
force worker searching) beside the same program holding the fake host SDL2's wheel (the force
loop ticking 125 times a second), in the fake wheel's own Wine prefix:

    bench/wine_wheel_cpu.py [--seconds 10] [--build build/windows]

Only the program's own process is counted (user and system time from /proc), not Wine's
server. Port 8787 must be free."""

import argparse
import os
import sys
import time
from pathlib import Path

from wine_bench import ROOT, fake_wheel
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(session):
    """User and system time of every ffb_tray.exe process in the session."""
    total = 0
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if os.getsid(int(entry.name)) != session:
                continue
            if b"ffb_tray.exe" not in (entry / "cmdline").read_bytes():
                continue
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except (OSError, ProcessLookupError):
            continue
        total += int(fields[11]) + int(fields[12])
    return total / TICKS


def measure(wheel, plugged, seconds):
    from wine_program import WineProgram

    wheel.reset()
    if plugged:
        wheel.plug_in(position=0)
    program = WineProgram(wheel=wheel).start()
    try:
        # Past the start: the no-wheel line, or the sweep and the first ticks.
        if plugged:
            deadline = time.monotonic() + 60
            # The sweep's 41 levels and two changes of direction.
            while len(wheel.updates()) < 43 and time.monotonic() < deadline:
                time.sleep(0.1)
        else:
            program.read_line()
        time.sleep(1)
        before = cpu_seconds(program.process.pid)
        time.sleep(seconds)
        return cpu_seconds(program.process.pid) - before
    finally:
        program.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--build", default=str(ROOT / "build/windows"))
    args = parser.parse_args()
    build = Path(args.build).resolve()
    wheel = fake_wheel(build)
    searching = measure(wheel, False, args.seconds)
    ticking = measure(wheel, True, args.seconds)
    print(f"over {args.seconds:g} s of wall time, CPU time of ffb_tray.exe under Wine:")
    print(f"  no wheel (searching): {searching:.2f} s ({100 * searching / args.seconds:.1f} % of a core)")
    print(f"  with the wheel (ticking): {ticking:.2f} s ({100 * ticking / args.seconds:.1f} % of a core)")
    if ticking > 0:
        print(f"  ratio no wheel / with the wheel: {searching / ticking:.3f}")


if __name__ == "__main__":
    main()

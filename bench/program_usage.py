#!/usr/bin/env python3
"""The real headless program as a player runs it: how soon its dashboard first answers, and its
CPU use and resident memory while telemetry arrives at 60 messages a second and the page polls
/state 4 times a second. Beside it, tick_rate runs the force loop with the fake wheel (this
machine has no force-feedback wheel, so the program's own force loop stops at start) and its
CPU use is measured over the same window.

    bench/program_usage.py [--seconds 60] [--starts 10] [--build build/linux]

With --forces it measures instead what a page showing the force view costs: the test build with
its recording wheel (ffb_tray_test_wheel) runs with telemetry at 60/s, and windows in which
/forces?since=N is polled 20 times a second alternate with windows without it; the difference
of the program's CPU is the page's cost. /forces is polled both over one kept connection, as a
browser does ("Connection: keep-alive"), and with a new connection per request; /state with a
new connection per request is the peer.

    bench/program_usage.py --forces [--seconds 20] [--rounds 3]

Everything goes to 127.0.0.1 and the program's own runtime folder; port 8787 must be free."""

import argparse
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

PORT = 8787
REQUEST = b"GET /state HTTP/1.1\r\nHost: 127.0.0.1:8787\r\nConnection: close\r\n\r\n"
TICKS = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")


def get_state(timeout=1.0):
    """The status line and body of one GET /state, or None when nothing answers."""
    try:
        with socket.create_connection(("127.0.0.1", PORT), timeout=timeout) as conn:
            conn.sendall(REQUEST)
            reply = b""
            while chunk := conn.recv(65536):
                reply += chunk
    except OSError:
        return None
    head, _, body = reply.partition(b"\r\n\r\n")
    return head.split(b"\r\n", 1)[0], body


def get(path, timeout=1.0):
    """The body of one GET, or None when nothing answers."""
    try:
        with socket.create_connection(("127.0.0.1", PORT), timeout=timeout) as conn:
            conn.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:8787\r\n"
                         "Connection: close\r\n\r\n".encode())
            reply = b""
            while chunk := conn.recv(65536):
                reply += chunk
    except OSError:
        return None
    return reply.partition(b"\r\n\r\n")[2]


class KeptConnection:
    """GETs over one connection kept open as a browser keeps it; a new one when it is closed."""

    def __init__(self):
        self.conn = None
        self.opened = 0

    def get(self, path):
        for _ in range(2):
            try:
                if self.conn is None:
                    self.conn = socket.create_connection(("127.0.0.1", PORT), timeout=1.0)
                    self.file = self.conn.makefile("rb")
                    self.opened += 1
                self.conn.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:8787\r\n"
                                  "Connection: keep-alive\r\n\r\n".encode())
                length, kept = 0, False
                status = self.file.readline()
                if not status:
                    raise OSError("closed")
                while (line := self.file.readline()) not in (b"\r\n", b""):
                    name, _, value = line.decode().partition(":")
                    if name.lower() == "content-length":
                        length = int(value)
                    if name.lower() == "connection":
                        kept = "keep-alive" in value.lower()
                body = self.file.read(length)
                if not kept:
                    self.close()
                return body
            except OSError:
                self.close()
        return None

    def close(self):
        if self.conn:
            self.file.close()
            self.conn.close()
        self.conn = None


class Copy:
    """The program copied into a temporary folder with its page and a runtime folder."""

    def __init__(self, build, binary=Path("ffb_tray")):
        self.folder = Path(tempfile.mkdtemp(prefix="ffb_bench_"))
        (self.folder / "run").mkdir(mode=0o700)
        self.binary = binary.name
        for path in (binary, Path("dashboard.html")):
            shutil.copy2(build / path, self.folder)
        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.env.update(XDG_RUNTIME_DIR=str(self.folder / "run"), SDL_JOYSTICK_DISABLE="1")
        self.process = None

    def start(self):
        self.process = subprocess.Popen([str(self.folder / self.binary)], cwd=self.folder,
                                        env=self.env, stdout=subprocess.DEVNULL)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        (self.folder / "config.json").unlink(missing_ok=True)

    def close(self):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def cpu_seconds(self):
        fields = Path(f"/proc/{self.process.pid}/stat").read_text().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime

    def cpu_seconds_exact(self):
        """The time its threads ran, in nanoseconds from the scheduler rather than in the 10 ms
        ticks of cpu_seconds; for threads that live through the whole window."""
        total = 0
        for task in Path(f"/proc/{self.process.pid}/task").iterdir():
            try:
                total += int((task / "schedstat").read_text().split()[0])
            except (OSError, ValueError, IndexError):
                pass
        return total / 1e9

    def memory(self, key):
        for line in Path(f"/proc/{self.process.pid}/status").read_text().splitlines():
            if line.startswith(key + ":"):
                return int(line.split()[1]) / 1024  # kB to MiB
        return float("nan")


def first_answers(copy, starts):
    """Milliseconds from the start of the process to the first whole 200 answer of /state."""
    times = []
    for _ in range(starts):
        began = time.monotonic()
        copy.start()
        while True:
            answer = get_state(timeout=0.5)
            if answer and answer[0].endswith(b" 200 OK"):
                break
            if copy.process.poll() is not None or time.monotonic() - began > 10:
                sys.exit("the program did not answer within 10 s")
            time.sleep(0.001)
        times.append(1000 * (time.monotonic() - began))
        copy.stop()
    return times


def telemetry(seconds):
    """A drive of `seconds` at 60 bodies a second: speed rising and falling, gear 2."""
    fields = ["Speed", "RPM", "IsEngineStarted", "Gear", "Mass", "TotalMass", "WheelSlip",
              "IsOnField", "Pitch", "VehicleName"]
    lines = ["HEADER§" + "§".join(fields)]
    for i in range(int(seconds * 60) + 60):
        speed = i % 200 if i % 200 < 100 else 200 - i % 200
        lines.append(f"BODY§{speed / 4:.2f}§{1200 + 6 * speed}§1§2§9.5§14.2§0.05§1§-2.5§Fendt 942")
    return "".join(lines).encode()


def usage(copy, build, seconds):
    copy.start()
    while get_state(timeout=0.5) is None:
        time.sleep(0.01)
    sender = subprocess.Popen([str(build / "ffb_telemetry_send"), "--rate", "60"],
                              stdin=subprocess.PIPE, env=copy.env)
    # The sender paces what it reads, so the drive is fed from a thread of its own.
    drive = telemetry(seconds + 2)
    threading.Thread(target=lambda: (sender.stdin.write(drive), sender.stdin.close()),
                     daemon=True).start()
    ticks = subprocess.Popen([str(build / "bench" / "tick_rate"), str(seconds), "125"],
                             stdout=subprocess.PIPE, text=True)
    time.sleep(1)  # the sender connects and the first bodies arrive
    cpu_before = copy.cpu_seconds()
    began = time.monotonic()
    rss, polls, moving = [], 0, set()
    while (elapsed := time.monotonic() - began) < seconds:
        answer = get_state()
        polls += 1
        if answer:
            moving.add(answer[1])
        rss.append(copy.memory("VmRSS"))
        time.sleep(max(0.0, polls * 0.25 - (time.monotonic() - began)))
    cpu = copy.cpu_seconds() - cpu_before
    elapsed = time.monotonic() - began
    peak = copy.memory("VmHWM")
    anonymous = copy.memory("RssAnon")
    _, status, ticks_usage = os.wait4(ticks.pid, 0)
    tick_line = ticks.stdout.read().strip()
    sender.kill()
    sender.wait()
    copy.stop()
    tick_cpu = ticks_usage.ru_utime + ticks_usage.ru_stime
    return {
        "elapsed": elapsed, "polls": polls, "distinct_states": len(moving),
        "program_cpu_pct": 100 * cpu / elapsed, "rss_max": max(rss), "rss_median":
        statistics.median(rss), "hwm": peak, "anonymous": anonymous, "tick_cpu_pct": 100 * tick_cpu / seconds,
        "tick_line": tick_line,
    }


def forces_cost(build, seconds, rounds):
    """The program's CPU over alternating windows without and with a page polling /forces."""
    copy = Copy(build, binary=Path("tests/e2e/ffb_tray_test_wheel"))
    (copy.folder / "axis").write_text("12000")
    copy.env.update(FFB_TEST_WHEEL_AXIS=str(copy.folder / "axis"), FFB_TEST_WHEEL_LOG=os.devnull)
    sender = None
    try:
        copy.start()
        while get_state(timeout=0.5) is None:
            time.sleep(0.01)
        sender = subprocess.Popen([str(build / "ffb_telemetry_send"), "--rate", "60"],
                                  stdin=subprocess.PIPE, env=copy.env)
        drive = telemetry(2 * rounds * seconds + 10)
        threading.Thread(target=lambda: (sender.stdin.write(drive), sender.stdin.close()),
                         daemon=True).start()
        time.sleep(4)  # the start-up sweep, then the record fills
        # The peer: the same 20 requests a second to /state, whose reply is the smallest.
        shares = {"quiet": [], "state": [], "forces": [], "forces_kept": []}
        requests, sizes, samples, since = 0, [], 0, 0
        kept = KeptConnection()
        for _ in range(rounds):
            for mode in shares:
                cpu_before = copy.cpu_seconds_exact()
                began = time.monotonic()
                polls = 0
                while time.monotonic() - began < seconds:
                    if mode.startswith("forces"):
                        path = f"/forces?since={since}"
                        body = kept.get(path) if mode == "forces_kept" else get(path)
                        if body:
                            reply = json.loads(body)
                            since = reply["latest"]
                            sizes.append(len(body))
                            samples += len(reply["samples"])
                            requests += 1
                    elif mode == "state":
                        get("/state")
                    polls += 1
                    time.sleep(max(0.0, polls * 0.05 - (time.monotonic() - began)))
                share = 100 * (copy.cpu_seconds_exact() - cpu_before) / (time.monotonic() - began)
                shares[mode].append(share)
                kept.close()
        return {**shares, "requests": requests, "bytes": sizes, "samples": samples,
                "connections": kept.opened}
    finally:
        if sender:
            sender.kill()
            sender.wait()
        copy.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--starts", type=int, default=10)
    parser.add_argument("--forces", action="store_true")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--build", type=Path, default=Path(__file__).parent.parent / "build/linux")
    args = parser.parse_args()
    if get_state(timeout=0.2) is not None:
        sys.exit("something already answers on 127.0.0.1:8787; stop it first")
    if args.forces:
        r = forces_cost(args.build.resolve(), args.seconds, args.rounds)
        medians = {k: statistics.median(r[k]) for k in ("quiet", "state", "forces", "forces_kept")}
        # Each polled window against the quiet one just before it, which shares its load.
        extra = {k: statistics.median(v - q for v, q in zip(r[k], r["quiet"]))
                 for k in ("state", "forces", "forces_kept")}
        print(f"program with its recording wheel and telemetry at 60/s, {args.rounds} rounds of "
              f"{args.seconds:.0f} s: nothing polled, then /state, /forces?since=N and /forces over "
              "one kept connection, each polled 20 times a second")
        for key in medians:
            print(f"  {key:11} " + ", ".join(f"{v:.3f}" for v in r[key]) + " % of one core")
        print("  medians: " + ", ".join(f"{k} {v:.3f} %" for k, v in medians.items()))
        for key in ("state", "forces", "forces_kept"):
            print(f"  {key:11} costs {extra[key]:.3f} % of one core more than nothing in the same "
                  f"round (median), x{extra[key] / max(1e-9, extra['state']):.2f} of what /state "
                  "with a connection each costs")
        print(f"  the kept connection was opened {r['connections']} times "
              f"({args.rounds} windows)")
        print(f"  {r['requests']} replies, {statistics.mean(r['bytes']):.0f} bytes and "
              f"{r['samples'] / max(1, r['requests']):.1f} samples each on average")
        return
    copy = Copy(args.build.resolve())
    try:
        times = first_answers(copy, args.starts)
        print(f"first answer of /state after start, {len(times)} starts: "
              f"median {statistics.median(times):.1f} ms, max {max(times):.1f} ms")
        r = usage(copy, args.build.resolve(), args.seconds)
        print(f"program over {r['elapsed']:.1f} s, telemetry at 60/s, {r['polls']} polls of "
              f"/state ({r['distinct_states']} distinct answers; the drive repeats every 3.3 s): "
              f"CPU {r['program_cpu_pct']:.2f} % of one core; resident median "
              f"{r['rss_median']:.1f} MiB, max {r['rss_max']:.1f} MiB, peak (VmHWM) {r['hwm']:.1f} MiB, of which "
              f"{r['anonymous']:.1f} MiB its own (RssAnon), the rest pages of shared libraries")
        print(f"force loop with the fake wheel (tick_rate, same window): "
              f"CPU {r['tick_cpu_pct']:.2f} % of one core; {r['tick_line']}")
        print(f"program + force loop: {r['program_cpu_pct'] + r['tick_cpu_pct']:.2f} % of one core")
    finally:
        copy.close()


if __name__ == "__main__":
    main()

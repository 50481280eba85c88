#!/usr/bin/env python3
"""How long one GET /state of a real headless copy waits while other local clients hold
connections, against the same wait with nobody else connected, in one run:

  - 300 connections that dribble their request head, one byte a second each;
  - 2,000 idle connections opened at once;
  - 256 clients that ask for /state with telemetry texts of 330,000 characters and never read
    the reply: the program's resident memory before, while and after.

    bench/dashboard_flood.py [--build build/linux] [--seconds 8]

Everything goes to 127.0.0.1 and the program's own runtime folder; port 8787 must be free.
Opens about 2,300 descriptors; the soft limit is raised when the hard one allows."""

import argparse
import resource
import socket
import statistics
import sys
import threading
import time
from pathlib import Path

from program_usage import PORT, REQUEST, Copy, get_state


def timed_get(timeout=120.0):
    began = time.monotonic()
    answer = get_state(timeout)
    elapsed = time.monotonic() - began
    return elapsed if answer and answer[0].endswith(b" 200 OK") else None


def unloaded_waits(count=30):
    waits = []
    for _ in range(count):
        waits.append(timed_get())
        time.sleep(0.02)
    return [w for w in waits if w is not None]


def connect_many(count):
    connections = []
    for _ in range(count):
        try:
            connections.append(socket.create_connection(("127.0.0.1", PORT), timeout=10))
        except OSError:
            break
    return connections


def close_all(connections):
    for connection in connections:
        connection.close()


def show(name, waits, base):
    if not waits:
        print(f"{name}: no answer")
        return
    median = statistics.median(waits)
    print(f"{name}: median {median * 1000:.1f} ms, max {max(waits) * 1000:.1f} ms over "
          f"{len(waits)} requests; median / unloaded median {median / base:.1f}, "
          f"max / unloaded median {max(waits) / base:.1f}")


def dribbled(seconds, base):
    slow = connect_many(300)
    stop = threading.Event()

    def dribble():
        head = b"GET /state HTTP/1.1\r\nHost: 127.0.0.1:8787\r\nX-Slow: " + b"a" * 1000
        for byte in head:
            for connection in slow:
                try:
                    connection.send(bytes([byte]))
                except OSError:
                    pass
            if stop.wait(1.0):
                return

    dribbler = threading.Thread(target=dribble)
    dribbler.start()
    waits = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        time.sleep(0.25)
        waits.append(timed_get())
    stop.set()
    dribbler.join()
    close_all(slow)
    print(f"300 dribbling connections ({len(slow)} opened), a GET every 0.25 s for {seconds} s")
    show("  wait", [w for w in waits if w is not None], base)
    if None in waits:
        print(f"  {waits.count(None)} requests got no 200")


def idle_flood(base, rounds=3):
    waits = []
    for _ in range(rounds):
        idle = connect_many(2000)
        waits.append(timed_get())
        close_all(idle)
        time.sleep(3)
    print(f"2,000 idle connections opened at once ({len(idle)} in the last round), then one GET; "
          f"{rounds} rounds")
    show("  wait", [w for w in waits if w is not None], base)


def never_reading(copy):
    # Three texts of 330,000 control characters each: 6 bytes apiece once escaped.
    text = "\x01" * 330_000
    stream = ("HEADER§VehicleName§ImplementName§CargoFillType"
              f"BODY§{text}§{text}§{text}BODY§").encode()
    with socket.socket(socket.AF_UNIX) as telemetry:
        telemetry.connect(str(copy.folder / "run" / "dirive"))
        telemetry.sendall(stream)
        time.sleep(1)
        size = len(get_state(10)[1])
        before = copy.memory("VmRSS")
        clients = connect_many(256)
        for client in clients:
            client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            client.sendall(REQUEST)
        time.sleep(3)
        during = copy.memory("VmRSS")
        close_all(clients)
        time.sleep(3)
        after = copy.memory("VmRSS")
    print(f"256 clients that never read a {size:,}-byte /state reply: resident {before:.1f} MiB "
          f"before, {during:.1f} MiB with them, {after:.1f} MiB after they left")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=Path("build/linux"))
    parser.add_argument("--seconds", type=int, default=8)
    args = parser.parse_args()
    if get_state() is not None:
        sys.exit("something already answers on 127.0.0.1:8787; stop it first")
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = 2400
    if soft < wanted and (hard == resource.RLIM_INFINITY or hard >= wanted):
        resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))

    copy = Copy(args.build)
    try:
        copy.start()
        for _ in range(200):
            if get_state() is not None:
                break
            time.sleep(0.05)
        waits = unloaded_waits()
        base = statistics.median(waits)
        show("unloaded", waits, base)
        dribbled(args.seconds, base)
        time.sleep(3)
        idle_flood(base)
        never_reading(copy)
    finally:
        copy.close()


if __name__ == "__main__":
    main()

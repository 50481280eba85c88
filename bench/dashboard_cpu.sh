#!/usr/bin/env bash
# CPU per GET /state, side by side in one run: real headless copies of the program (one or more
# builds, one copy at a time on port 8787), a bare single-threaded epoll server in C
# (bench/bare_epoll_server.c, the floor) and Python's ThreadingHTTPServer, each answering the
# same body to the same load (bench/http_load.c: 8 connections at once, a new connection per
# request, "Connection: close"). First with every core, then with each server held to 2 cores
# by taskset (the load then runs on the other cores). Each round measures every server once, in
# turn; a server's figure is its median over the rounds, of its CPU (user + system) over the
# replies it gave.
#   bench/dashboard_cpu.sh [seconds] [rounds] [binary...]   (5, 3, build/linux/ffb_tray)
# Run it inside `unshare -n` (port 8787 must be free; the others use 8788 and 8789).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
rounds=${2:-3}
shift $(($# < 2 ? $# : 2))
binaries=("$@")
[ ${#binaries[@]} -gt 0 ] || binaries=(build/linux/ffb_tray)
bench=build/linux/bench
folder=$(mktemp -d)
pids=()
stop_all() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
    pids=()
}
trap 'stop_all; rm -rf "$folder"' EXIT
if curl -s -o /dev/null http://127.0.0.1:8787/; then
    echo "something already answers on 127.0.0.1:8787; stop it first" >&2
    exit 1
fi
wait_up() { for _ in $(seq 200); do curl -sf "http://127.0.0.1:$1/state" -H "Host: 127.0.0.1:8787" -o "${2:-/dev/null}" && return; sleep 0.05; done; echo "no answer on $1" >&2; exit 1; }
# CPU seconds (user + system) a process has used so far, all its threads.
cpu() { awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.3f", ($12 + $13) / hz }' "/proc/$1/stat"; }

# A copy of a build in a folder of its own, started headless; its pid in $copy.
start_copy() {
    local binary=$1 pin=$2 at="$folder/copy$RANDOM"
    mkdir -p "$at" && mkdir -m 700 "$at/run"
    cp "$binary" "$(dirname "$binary")/dashboard.html" "$at/"
    env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$at/run" \
        $pin "$at/$(basename "$binary")" >/dev/null &
    copy=$!
    wait_up 8787 "$folder/state.json"
}

# One measurement: microseconds of the server's CPU per reply, and the replies a second.
measure() {
    local pid=$1 port=$2 load_pin=$3 before after
    before=$(cpu "$pid")
    read -r replies failures < <($load_pin "$bench/http_load" "$port" /state 127.0.0.1:8787 "$seconds" 8)
    after=$(cpu "$pid")
    [ "$failures" = 0 ] || echo "  ($failures of $replies replies not 200 on port $port)" >&2
    awk -v a="$before" -v b="$after" -v n="$replies" -v s="$seconds" \
        'BEGIN { printf "%.1f %.0f\n", (b - a) * 1e6 / n, n / s }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

last_core=$(($(nproc) - 1))
for cores in all 2; do
    if [ "$cores" = all ]; then pin="" load_pin=""; else pin="taskset -c 0,1" load_pin="taskset -c 2-$last_core"; fi
    # The body of the first build's /state, for the peers to answer with.
    start_copy "${binaries[0]}" "$pin"
    kill "$copy"; wait "$copy" 2>/dev/null || true
    $pin "$bench/bare_epoll_server" 8789 "$folder/state.json" &
    pids+=($!); bare=$!
    $pin python3 bench/python_state_server.py "$folder/state.json" 8788 2>/dev/null &
    pids+=($!); python=$!
    wait_up 8789; wait_up 8788
    declare -A figures=()
    for round in $(seq "$rounds"); do
        figures[bare]+="$(measure "$bare" 8789 "$load_pin")"$'\n'
        for i in "${!binaries[@]}"; do
            start_copy "${binaries[$i]}" "$pin"
            sleep 1  # past its start
            figures[copy$i]+="$(measure "$copy" 8787 "$load_pin")"$'\n'
            kill "$copy"; wait "$copy" 2>/dev/null || true
        done
        figures[python]+="$(measure "$python" 8788 "$load_pin")"$'\n'
    done
    stop_all
    echo "== $cores cores ($(wc -c <"$folder/state.json")-byte body, $rounds rounds of ${seconds}s, load $(cut -d' ' -f1 /proc/loadavg))"
    floor=$(printf '%s' "${figures[bare]}" | awk 'NF { print $1 }' | median)
    peer=$(printf '%s' "${figures[python]}" | awk 'NF { print $1 }' | median)
    printf '%-28s %8s %10s %12s\n' server "us/req" "req/s" "ratio"
    show() {
        local us rate
        us=$(printf '%s' "$2" | awk 'NF { print $1 }' | median)
        rate=$(printf '%s' "$2" | awk 'NF { print $2 }' | median)
        printf '%-28s %8s %10s %12s\n' "$1" "$us" "$rate" "$3"
    }
    show "bare epoll (floor)" "${figures[bare]}" "1.00 x floor"
    for i in "${!binaries[@]}"; do
        us=$(printf '%s' "${figures[copy$i]}" | awk 'NF { print $1 }' | median)
        show "${binaries[$i]}" "${figures[copy$i]}" \
            "$(awk -v a="$us" -v f="$floor" -v p="$peer" 'BEGIN { printf "%.2f x floor, python / it %.1f", a / f, p / a }')"
    done
    show "python ThreadingHTTPServer" "${figures[python]}" \
        "$(awk -v a="$peer" -v f="$floor" 'BEGIN { printf "%.2f x floor", a / f }')"
done

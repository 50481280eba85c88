#!/usr/bin/env bash
# GET /state of a real headless copy against Python's threading http.server answering the same
# body, one after the other in one run: wrk on loopback, one request per connection.
#   bench/dashboard_load.sh [binary] [seconds]    (build/linux/ffb_tray, 10)
# Needs wrk (Debian package wrk). Port 8787 must be free; the Python server uses 8788.
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/linux/ffb_tray}
seconds=${2:-10}
folder=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done; rm -rf "$folder"' EXIT
if curl -s -o /dev/null http://127.0.0.1:8787/; then
    echo "something already answers on 127.0.0.1:8787; stop it first" >&2
    exit 1
fi
mkdir -m 700 "$folder/run"
cp "$binary" "$(dirname "$binary")/dashboard.html" "$folder/"
env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$folder/run" \
    "$folder/$(basename "$binary")" >/dev/null &
pids+=($!)
for _ in $(seq 100); do curl -sf http://127.0.0.1:8787/state -o "$folder/state.json" && break; sleep 0.05; done

# The peer answers HTTP/1.0 and closes, as ours does, with the body ours gave.
python3 bench/python_state_server.py "$folder/state.json" 8788 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do curl -sf http://127.0.0.1:8788/state -o /dev/null && break; sleep 0.05; done

echo "body: $(wc -c <"$folder/state.json") bytes"
# CPU seconds (user + system) a process has used so far.
cpu() { awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.2f", ($12 + $13) / hz }' "/proc/$1/stat"; }
declare -A rate
TIMEFORMAT="wrk used %U s user + %S s system CPU"
for peer in ffb_tray:8787:${pids[0]} python:8788:${pids[1]}; do
    IFS=: read -r name port pid <<<"$peer"
    echo "== $name, GET /state, wrk -t1 -c8 -d${seconds}s, Connection: close"
    before=$(cpu "$pid")
    # Ours refuses any Host other than its own address with 403.
    time wrk -t1 -c8 -d"${seconds}s" --latency -H "Host: 127.0.0.1:8787" -H "Connection: close" \
        "http://127.0.0.1:$port/state" >"$folder/wrk.txt"
    echo "server used $(awk -v a="$before" -v b="$(cpu "$pid")" 'BEGIN { print b - a }') s CPU"
    grep -E 'Latency |50%|99%|Requests/sec|Non-2xx|Socket errors' "$folder/wrk.txt"
    rate[$name]=$(awk '/Requests\/sec/ {print $2}' "$folder/wrk.txt")
    sleep 2
done
awk -v a="${rate[ffb_tray]}" -v b="${rate[python]}" \
    'BEGIN { printf "ratio ffb_tray / python: %.1f\n", a / b }'

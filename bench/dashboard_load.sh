#!/usr/bin/env bash
# Load on the dashboard of a real headless copy: requests a second for GET /state and GET /config,
# one request per connection as the server answers. Needs wrk (Debian package wrk).
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/linux/ffb_tray}
folder=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$folder"' EXIT
mkdir -m 700 "$folder/run"
cp "$binary" "$(dirname "$binary")/dashboard.html" "$folder/"
env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$folder/run" \
    "$folder/$(basename "$binary")" >/dev/null &
pid=$!
for _ in $(seq 100); do curl -sf http://127.0.0.1:8787/state >/dev/null && break; sleep 0.05; done
for path in /state /config; do
    echo "== GET $path"
    wrk -t1 -c8 -d10s "http://127.0.0.1:8787$path" | grep -E 'Requests/sec|Non-2xx|Socket errors'
done

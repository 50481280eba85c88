#!/usr/bin/env bash
# Builds the Linux program and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target ffb_tray
exec build/linux/ffb_tray

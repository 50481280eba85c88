#!/usr/bin/env bash
# Builds the Linux program, with its page and ffb_telemetry_send beside it, and runs it.
#   scripts/run.sh
#   scripts/run.sh --build-step BUILD_DIR [BUILD_TOOL_ARGUMENTS...]
#       only the build step, in an already configured BUILD_DIR, with the arguments handed to
#       the build tool (a test lists its commands with `-t commands`)
set -euo pipefail
cd "$(dirname "$0")/.."

# The program (its page comes with it) and the telemetry sender that the README puts beside
# it.
targets=(ffb_tray ffb_telemetry_send)

build_step() {  # build_dir [build tool arguments]
    local build_dir="$1"
    shift
    cmake --build "$build_dir" --target "${targets[@]}" ${1:+-- "$@"}
}

if [[ ${1:-} == --build-step ]]; then
    shift
    build_step "$@"
    exit
fi

scripts/install-deps.sh
cmake --preset linux >/dev/null
build_step build/linux
exec build/linux/ffb_tray

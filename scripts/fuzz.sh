#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for SECONDS (60 unless given); a crash, leak or
# broken property fails the run and leaves the input that caused it in build/fuzz/finds/.
# Inputs that reach new code are kept in build/fuzz/corpus/, never in the checked-in seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
# The settings targets rewrite config.json on every input; in memory that costs no disk sync.
if [[ -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

mkdir -p build/fuzz/finds
for seeds in tests/fuzz/corpus/*/; do
    target="$(basename "$seeds")"
    work="build/fuzz/corpus/$target"
    mkdir -p "$work"
    echo "== fuzz $target for ${seconds} s"
    "build/fuzz/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="build/fuzz/finds/$target-" "$work" "$seeds" 2>&1 |
        grep -v -E '^#[0-9]+\s+(NEW|REDUCE|pulse)' || true
    status="${PIPESTATUS[0]}"
    if [[ "$status" != 0 ]]; then
        echo "fuzz $target failed (status $status); its input is in build/fuzz/finds/" >&2
        exit 1
    fi
done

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
    options=(-max_total_time="$seconds" -print_final_stats=1
             -artifact_prefix="build/fuzz/finds/$target-")
    if [[ -f "tests/fuzz/$target.dict" ]]; then options+=(-dict="tests/fuzz/$target.dict"); fi
    log="build/fuzz/$target.log"
    echo "== fuzz $target for ${seconds} s"
    if ! "build/fuzz/tests/fuzz/$target" "${options[@]}" "$work" "$seeds" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "fuzz $target failed; the input is in build/fuzz/finds/, the log in $log" >&2
        exit 1
    fi
    grep -E '^Done|stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$log"
done

#!/usr/bin/env bash
# Builds everything and runs every test; any failure fails the whole run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
(cd tests/web && npm ci --no-audit --no-fund)

echo "== Linux"
cmake --preset linux
cmake --build --preset linux
ctest --preset linux

echo "== Linux, AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset linux-asan
cmake --build --preset linux-asan
ctest --preset linux-asan

echo "== Fuzzing, one minute a target"
scripts/fuzz.sh 60

echo "== Windows, cross-built with mingw-w64, run under Wine"
# Wine's server and its service processes would otherwise linger after the last test.
trap 'cmake/wine-run.sh --stop || true' EXIT
cmake --preset windows
cmake --build --preset windows
ctest --preset windows

#!/usr/bin/env bash
# The Google Benchmark programs of two builds, run alternately so that both meet the same load
# on a shared machine; prints each benchmark's fastest CPU time over the rounds for each build.
#   bench/side_by_side.sh OLD_BUILD_DIR NEW_BUILD_DIR [rounds]   (rounds: 7)
set -euo pipefail
old=$1 new=$2 rounds=${3:-7}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for _ in $(seq "$rounds"); do
    for build in "$old" "$new"; do
        for program in tick_benchmark telemetry_bench; do
            "$build/bench/$program" --benchmark_min_time=0.3 --benchmark_format=csv 2>/dev/null |
                awk -F, -v b="$build" '$1 ~ /^"BM_/ { print b "," $0 }' >>"$out"
        done
    done
done
# CSV: build, name, iterations, real_time, cpu_time, time_unit, bytes_per_second, ...
awk -F, '{ key = $2 "," $1; if (!(key in best) || $5 < best[key]) { best[key] = $5; bps[key] = $7 } }
    END { for (k in best) { split(k, p, ","); mb = bps[k] == "" ? "" : sprintf("  %.0f MB/s", bps[k] / 1e6)
          printf "%-36s %-28s %8.0f ns%s\n", p[1], p[2], best[k], mb } }' "$out" | sort

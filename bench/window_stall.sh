#!/usr/bin/env bash
# The main window while the properties window opens a file whose encoder run hangs (the real
# encoder on a list of pieces whose piece is a pipe, released after HOLD_MS). Prints how long the
# same analysis holds the thread that makes it (the reference: what the window suffered when it
# made it itself), the longest stall of the window's event loop meanwhile (goal: < 50 ms) and
# their ratio.
# Usage: bench/window_stall.sh [path/to/zorvane_bench_stall] [HOLD_MS]
#        (default: build-test/bin/zorvane_bench_stall, 3000 ms)
set -euo pipefail
cd "$(dirname "$0")/.."
BENCH=${1:-build-test/bin/zorvane_bench_stall}
HOLD=${2:-3000}
# The program is no part of the default build: made here from the test tree when missing.
[ -x "$BENCH" ] || cmake --build "$(dirname "$(dirname "$BENCH")")" --target zorvane_bench_stall >/dev/null ||
    true
[ -x "$BENCH" ] || { echo "no $BENCH: build the tests first (./setup.sh test)" >&2; exit 2; }
read -r _ reference _ window _ stall < <("$BENCH" "$HOLD")
printf 'analysis on its own thread (the hang): %s ms\nwindow, properties opened:             %s ms\nlongest stall of the window:          %s ms\nratio:                                %.4f\n' \
    "$reference" "$window" "$stall" "$(awk -v s="$stall" -v r="$reference" 'BEGIN { print s / r }')"

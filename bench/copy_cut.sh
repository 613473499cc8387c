#!/usr/bin/env bash
# A cut without encoding again against the same cut encoded again, of a 60-second 640x360 file,
# both by `zorvane-cli convert` into MP4 (median of three runs each). Prints both times and their
# ratio (goal: < 0.1).
# Usage: bench/copy_cut.sh [path/to/zorvane-cli]   (default: build-test/bin/zorvane-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
CLI=${1:-build-test/bin/zorvane-cli}
[ -x "$CLI" ] || { echo "no $CLI: build first (./setup.sh test)" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
ffmpeg -v error -f lavfi -i testsrc=size=640x360:rate=25:duration=60 -f lavfi -i sine=duration=60 \
    -c:v libx264 -preset veryfast -g 50 -c:a aac "$WORK/source.mp4"
now() { date +%s.%N; }
median() { sort -n | sed -n 2p; }
run() { # options...
    for i in 1 2 3; do
        rm -rf "$WORK/out"
        t0=$(now)
        "$CLI" convert --format mp4 --start 10.5 --end 50 --output-dir "$WORK/out" "$@" \
            "$WORK/source.mp4" >/dev/null 2>&1
        t1=$(now)
        awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
    done | median
}
copy=$(run --copy)
encode=$(run)
printf 'cut without encoding: %.2f s\ncut encoded again:    %.2f s\nratio:                %.3f\n' \
    "$copy" "$encode" "$(awk -v c="$copy" -v e="$encode" 'BEGIN { print c / e }')"

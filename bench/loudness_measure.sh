#!/usr/bin/env bash
# What measuring the loudness first costs: a 60-second 640x360 H.264 job into MP4, by
# `zorvane-cli convert`, with and without --loudness -16 (median of three runs each). Prints both
# times and the share the measuring adds (goal: at most 0.15).
# Usage: bench/loudness_measure.sh [path/to/zorvane-cli]   (default: build-test/bin/zorvane-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
CLI=${1:-build-test/bin/zorvane-cli}
[ -x "$CLI" ] || { echo "no $CLI: build first (./setup.sh test)" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
ffmpeg -v error -f lavfi -i testsrc=size=640x360:rate=25:duration=60 \
    -f lavfi -i "anoisesrc=color=pink:amplitude=0.1:duration=60" \
    -c:v libx264 -preset veryfast -c:a aac "$WORK/source.mp4"
now() { date +%s.%N; }
median() { sort -n | sed -n 2p; }
run() { # options...
    for i in 1 2 3; do
        rm -rf "$WORK/out"
        t0=$(now)
        "$CLI" convert --format mp4 --output-dir "$WORK/out" "$@" "$WORK/source.mp4" \
            >/dev/null 2>&1
        t1=$(now)
        awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
    done | median
}
plain=$(run)
measured=$(run --loudness=-16)
printf 'without loudness: %.2f s\nwith loudness:    %.2f s\nadded share:      %.3f\n' \
    "$plain" "$measured" "$(awk -v p="$plain" -v m="$measured" 'BEGIN { print (m - p) / p }')"

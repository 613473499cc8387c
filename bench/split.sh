#!/usr/bin/env bash
# One long file on every core: a 60-second 640x360 file converted by `zorvane-cli convert` (Auto:
# in pieces at once) against the bare encoder running the very line `zorvane-cli command` gives
# for the whole file, with the default AVI settings and with the H.264 MP4 profile; and a file
# too short to split (15 s), which must not be slower. Medians of three runs; prints each time
# and the ratio (goals: AVI at most 0.72, H.264 at most 0.95, the short file at most 1.02).
# Usage: bench/split.sh [path/to/zorvane-cli]   (default: build-test/bin/zorvane-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
CLI=${1:-build-test/bin/zorvane-cli}
[ -x "$CLI" ] || { echo "no $CLI: build first (./setup.sh test)" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
make_source() { # seconds name
    ffmpeg -v error -f lavfi -i "testsrc2=size=640x360:rate=25:duration=$1" \
        -f lavfi -i "sine=duration=$1" -c:v libx264 -preset veryfast -c:a aac "$WORK/$2.mp4"
}
make_source 60 long
make_source 15 short
now() { date +%s.%N; }
median() { sort -n | sed -n 2p; }
bare() { # source output-suffix options...
    local src=$1 suffix=$2
    shift 2
    local line
    line=$("$CLI" command "$@" "$src" | tail -1)
    line=${line%<output_file>}
    for i in 1 2 3; do
        t0=$(now)
        eval "ffmpeg -v error $line \"$WORK/bare.$suffix\""
        t1=$(now)
        awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
    done | median
}
ours() { # source options...
    local src=$1
    shift
    for i in 1 2 3; do
        rm -rf "$WORK/out"
        t0=$(now)
        "$CLI" convert --split auto --output-dir "$WORK/out" "$@" "$src" >/dev/null
        t1=$(now)
        awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
    done | median
}
report() { # name bare ours
    printf '%-24s bare %6.2f s   split %6.2f s   ratio %.3f\n' "$1" "$2" "$3" \
        "$(awk -v b="$2" -v o="$3" 'BEGIN { print o / b }')"
}
report "AVI (default), 60 s" "$(bare "$WORK/long.mp4" avi)" "$(ours "$WORK/long.mp4")"
report "H.264 MP4, 60 s" "$(bare "$WORK/long.mp4" mp4 --profile profiles/MP4_Phones_TVs.ini)" \
    "$(ours "$WORK/long.mp4" --profile profiles/MP4_Phones_TVs.ini)"
report "AVI (default), 15 s" "$(bare "$WORK/short.mp4" avi)" "$(ours "$WORK/short.mp4")"

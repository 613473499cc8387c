#!/usr/bin/env bash
# One long file on every core: a 60-second 640x360 file converted by `zorvane-cli convert` (split
# Auto: in pieces at once) against its bare floor measured in the same run: the very lines of the
# pieces and of the sound (from `zorvane-cli script --format parallel --split 2`), run by the bare
# encoder all at once, then the join. With the default AVI settings (Xvid) and the H.264 MP4
# profile; and a file too short to split (15 s) against the bare encoder on its whole line.
# Medians of three runs; prints each time, the ratios (goals: at most 1.05 of the floor, the short
# file at most 1.05 of the bare encoder), and the frames of each output against the source's
# (goal: equal).
# Usage: bench/split.sh [path/to/zorvane-cli]   (default: build-test/bin/zorvane-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
CLI=$(realpath "${1:-build-test/bin/zorvane-cli}")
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
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { print b - a }'; }
frames() {
    ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
        -of csv=p=0 "$1"
}
floor() { # source options...: the pieces' and the sound's lines at once, then the join
    local src=$1
    shift
    rm -rf "$WORK/floor"
    "$CLI" script --format parallel --split 2 --output-dir "$WORK/floor" \
        --output "$WORK/jobs.txt" "$@" "$src" >/dev/null
    for i in 1 2 3; do
        rm -rf "$WORK/floor"
        mkdir -p "$WORK/floor"
        t0=$(now)
        while IFS= read -r line; do eval "$line" >/dev/null 2>&1 </dev/null & done <"$WORK/jobs.txt"
        wait
        sh "$WORK/jobs.joins.sh" >/dev/null 2>&1 </dev/null
        since "$t0"
    done | median
}
bare() { # source output-suffix options...: the whole file's line
    local src=$1 suffix=$2
    shift 2
    local line
    line=$("$CLI" command "$@" "$src" | tail -1)
    line=${line%<output_file>}
    for i in 1 2 3; do
        t0=$(now)
        eval "ffmpeg -v error $line \"$WORK/bare.$suffix\""
        since "$t0"
    done | median
}
ours() { # source options...
    local src=$1
    shift
    for i in 1 2 3; do
        rm -rf "$WORK/out"
        t0=$(now)
        "$CLI" convert --split auto --output-dir "$WORK/out" "$@" "$src" >/dev/null
        since "$t0"
    done | median
}
report() { # name reference-name reference ours output source
    printf '%-22s %s %6.2f s   ours %6.2f s   ratio %.3f   frames %s (source %s)\n' "$1" "$2" "$3" \
        "$4" "$(awk -v b="$3" -v o="$4" 'BEGIN { print o / b }')" "$(frames "$5")" "$(frames "$6")"
}
MP4=(--profile profiles/MP4_Phones_TVs.ini)
f=$(floor "$WORK/long.mp4")
o=$(ours "$WORK/long.mp4")
report "AVI (Xvid), 60 s" "floor" "$f" "$o" "$WORK/out/long.avi" "$WORK/long.mp4"
f=$(floor "$WORK/long.mp4" "${MP4[@]}")
o=$(ours "$WORK/long.mp4" "${MP4[@]}")
report "H.264 MP4, 60 s" "floor" "$f" "$o" "$WORK/out/long.mp4" "$WORK/long.mp4"
b=$(bare "$WORK/short.mp4" avi)
o=$(ours "$WORK/short.mp4")
report "AVI (Xvid), 15 s" "bare " "$b" "$o" "$WORK/out/short.avi" "$WORK/short.mp4"

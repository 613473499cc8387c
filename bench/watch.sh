#!/usr/bin/env bash
# A watched folder:
#   1. a file copied in ten slow pieces over 8 seconds (default --settle 5) is converted once,
#      after the copy ends, never from a partial file (the output as long as the source);
#   2. a watcher started over a folder that already holds N files (default 1,000, all older than
#      the settle time) starts its first conversion within 2 s, and its peak memory (VmHWM) stays
#      under 100 MiB; printed after `SECONDS_RUN` seconds of converting, and at a restart of the
#      same watcher, which goes on with the files left and converts none again (an output name
#      with a number added would show a file converted twice).
# Usage: bench/watch.sh [bin folder] [files] [seconds run]   (defaults: build-test/bin, 1000, 20)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=$(realpath "${1:-build-test/bin}")
FILES=${2:-1000}
SECONDS_RUN=${3:-20}
CLI=$BIN/zorvane-cli
[ -x "$CLI" ] || { echo "build the tests first (./setup.sh test)" >&2; exit 2; }
WORK=$(mktemp -d)
watcher=
trap '[ -n "$watcher" ] && kill "$watcher" 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
ffmpeg -v error -f lavfi -i "testsrc=size=320x240:rate=25:duration=2" \
    -f lavfi -i "sine=duration=2" -c:v flv -c:a libmp3lame -y "$WORK/clip.flv"
now() { date +%s.%N; }

# 1. The slow copy.
mkdir -p "$WORK/in1" "$WORK/out1"
"$CLI" watch "$WORK/in1" --output-dir "$WORK/out1" --queue "$WORK/q1.json" >"$WORK/log1" 2>&1 &
watcher=$!
sleep 1
size=$(stat -c %s "$WORK/clip.flv")
piece=$(((size + 9) / 10))
for i in $(seq 0 9); do
    dd if="$WORK/clip.flv" bs="$piece" skip="$i" count=1 status=none >>"$WORK/in1/slow.flv"
    [ "$i" -lt 9 ] && sleep 0.8
done
copied=$(now)
for _ in $(seq 200); do grep -q 'slow.flv: ' "$WORK/log1" && break; sleep 0.1; done
taken=$(now)
kill "$watcher"
wait "$watcher" || true
watcher=
conversions=$(grep -c 'slow.flv: ' "$WORK/log1" || true)
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$WORK/out1/slow.avi" 2>/dev/null || echo 0)
echo "slow copy: $conversions conversion(s), finished $(echo "$taken - $copied" | bc) s after the copy ended, output $duration s of 2 s:"
sed 's/^/  /' "$WORK/log1"

# 2. A folder that already holds many files.
mkdir -p "$WORK/in2" "$WORK/out2"
for i in $(seq -w 1 "$FILES"); do cp "$WORK/clip.flv" "$WORK/in2/file$i.flv"; done
touch -d '1 hour ago' "$WORK"/in2/*.flv
run_watcher() {
    local started first peak
    started=$(now)
    "$CLI" watch "$WORK/in2" --output-dir "$WORK/out2" --queue "$WORK/q2.json" --progress json \
        >"$WORK/log2" 2>&1 &
    watcher=$!
    first=
    for _ in $(seq $((SECONDS_RUN * 10))); do
        if [ -z "$first" ] && grep -q '"event":"start"' "$WORK/log2"; then
            first=$(echo "$(now) - $started" | bc)
        fi
        sleep 0.1
    done
    peak=$(awk '/VmHWM/ { print int($2 / 1024) }' "/proc/$watcher/status")
    kill "$watcher"
    wait "$watcher" || true
    watcher=
    echo "$1: first conversion after ${first:-never} s (goal: under 2), peak memory $peak MiB (goal: under 100), $(grep -c '"event":"finish"' "$WORK/log2" || true) files converted in $SECONDS_RUN s"
}
echo "folder of $FILES files:"
run_watcher "  started"
run_watcher "  started again"
echo "  outputs: $(find "$WORK/out2" -name '*.avi' | wc -l), converted twice: $(find "$WORK/out2" -name '*_[0-9][0-9][0-9].avi' | wc -l)"

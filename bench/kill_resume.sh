#!/usr/bin/env bash
# A batch killed with SIGKILL at a random moment, then resumed, ten rounds: six 3-second 640x360
# clips, two at once, in two passes (so that a kill leaves pass logs and a working folder), kept
# in a queue by `zorvane-cli convert --queue`, then `zorvane-cli resume`. Each round checks:
#   - no encoder still runs one second after the kill (a zombie nobody reaped does not count);
#   - the outputs the queue called done at the kill are untouched by the resume (inode, size and
#     modification time);
#   - after the resume every output decodes without an error and lasts as long as its input;
#   - no working folder, pass log or temporary file of the batch is left.
# Prints one line per round and the totals; exits 1 when any check failed.
# Usage: bench/kill_resume.sh [bin folder] [rounds]   (defaults: build-test/bin, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=$(realpath "${1:-build-test/bin}")
ROUNDS=${2:-10}
CLI=$BIN/zorvane-cli
[ -x "$CLI" ] || { echo "build the tests first (./setup.sh test)" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
for i in $(seq 1 6); do
    ffmpeg -v error -f lavfi -i "testsrc=size=640x360:rate=25:duration=3" \
        -f lavfi -i "sine=frequency=$((300 + i * 20)):duration=3" \
        -c:v flv -b:v 800k -c:a libmp3lame -b:a 128k -y "$WORK/clip$i.flv"
done
printf '[AVI]\nVideo2Pass=1\n' >"$WORK/twopass.ini"

# Encoders still running (not zombies) that convert one of our clips.
live_encoders() {
    local count=0 pid
    for pid in $(pgrep -x ffmpeg || true); do
        grep -q "$WORK" "/proc/$pid/cmdline" 2>/dev/null || continue
        [ "$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null)" = Z ] && continue
        count=$((count + 1))
    done
    echo "$count"
}
# "id status output" for every job of the queue.
jobs_of() {
    python3 -c 'import json,sys
for j in json.load(open(sys.argv[1]))["jobs"]: print(j["id"], j["status"], j["output"])' "$1"
}
stamp() { stat -c '%i %s %Y.%y' "$1"; }

# The kill comes at a random moment of a whole batch's time, measured once without a kill.
mkdir -p "$WORK/out"
start=$(date +%s.%N)
"$CLI" convert --profile "$WORK/twopass.ini" --jobs 2 --output-dir "$WORK/out" "$WORK"/clip*.flv \
    >/dev/null 2>&1
whole=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
echo "a whole batch takes $whole s here"

failures=0
total_done_before=0
for round in $(seq 1 "$ROUNDS"); do
    rm -rf "$WORK/out" "$WORK/queue.json"
    mkdir -p "$WORK/out"
    delay=$(awk -v r="$RANDOM" -v w="$whole" 'BEGIN { printf "%.2f", w * (0.05 + 0.9 * (r % 1000) / 1000) }')
    "$CLI" convert --profile "$WORK/twopass.ini" --jobs 2 --queue "$WORK/queue.json" \
        --output-dir "$WORK/out" "$WORK"/clip*.flv >"$WORK/convert.log" 2>&1 &
    pid=$!
    sleep "$delay"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    sleep 1
    problems=()
    left=$(live_encoders)
    [ "$left" -eq 0 ] || problems+=("$left encoders run 1 s after the kill")
    [ -f "$WORK/queue.json" ] || { echo "round $round: no queue written before the kill ($delay s)"; continue; }
    workdir=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["workFolder"])' "$WORK/queue.json")
    declare -A before=()
    while read -r id status output; do
        [ "$status" = done ] && before[$output]=$(stamp "$output")
    done < <(jobs_of "$WORK/queue.json")
    total_done_before=$((total_done_before + ${#before[@]}))
    "$CLI" resume "$WORK/queue.json" >"$WORK/resume.log" 2>&1 </dev/null || problems+=("resume exited $?")
    for output in "${!before[@]}"; do
        [ "$(stamp "$output")" = "${before[$output]}" ] || problems+=("$output was touched")
    done
    while read -r id status output; do
        [ "$status" = done ] || problems+=("job $id is $status")
        errors=$(ffmpeg -v error -i "$output" -f null - 2>&1 </dev/null | wc -l)
        [ "$errors" -eq 0 ] || problems+=("$output decodes with $errors errors")
        duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$output" </dev/null || true)
        awk -v d="$duration" 'BEGIN { exit !(d > 2.7 && d < 3.3) }' || problems+=("$output lasts $duration s")
    done < <(jobs_of "$WORK/queue.json")
    [ ! -e "$workdir" ] || problems+=("working folder $workdir left")
    ls "$WORK"/out/*.log "$WORK"/*.log.mbtree "$WORK"/ffmpeg2pass* >/dev/null 2>&1 &&
        problems+=("pass logs left")
    removed=$(grep -c "Removed what an interrupted run left" "$WORK/resume.log" || true)
    printf 'round %2d: killed after %s s, %d done before, %s removed, %s\n' "$round" "$delay" \
        "${#before[@]}" "$removed" "$([ ${#problems[@]} -eq 0 ] && echo ok || echo "${problems[*]}")"
    [ ${#problems[@]} -eq 0 ] || failures=$((failures + 1))
    unset before
done
echo "rounds: $ROUNDS, failed: $failures, outputs done before a kill and left untouched: $total_done_before"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# What a batch costs beside the bare encoder, and what its queue costs: six 10-second 640x360
# clips with the default settings, in paired rounds (each round runs every variant once, in a
# new order, so that a busy moment of the machine falls on all of them alike):
#   - the bare encoder in a shell loop with the identical arguments (`zorvane-cli command`): 1.00;
#   - `zorvane-cli convert --jobs 1` (goal: <= 1.03) and `--jobs auto` (goal: <= 0.60 on two
#     cores), each without and with `--queue` (goal: the queue within 1.02 of none).
# Prints the wall and processor (user + system, children included) time of every variant, as the
# median of the rounds, and the ratios, each ratio taken within a round and then the median of the
# rounds. On a virtual machine the wall times of one variant vary by a fifth from round to round:
# give it enough rounds (9 or more) before reading a ratio near 1 to two decimals.
# Usage: bench/queue.sh [bin folder] [rounds] [seconds per clip]   (defaults: build-test/bin, 5, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=$(realpath "${1:-build-test/bin}")
ROUNDS=${2:-5}
SECONDS_PER_CLIP=${3:-10}
CLI=$BIN/zorvane-cli
[ -x "$CLI" ] || { echo "build the tests first (./setup.sh test)" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
for i in $(seq 1 6); do
    ffmpeg -v error -f lavfi -i "testsrc=size=640x360:rate=25:duration=$SECONDS_PER_CLIP" \
        -f lavfi -i "sine=frequency=$((300 + i * 20)):duration=$SECONDS_PER_CLIP" \
        -c:v flv -b:v 800k -c:a libmp3lame -b:a 128k -y "$WORK/clip$i.flv"
done
FILES=("$WORK"/clip*.flv)
FFMPEG=$("$CLI" paths | sed -n 's/^ffmpeg: //p')
for f in "${FILES[@]}"; do
    "$CLI" command "$f" | head -n 1 | sed "s|<output_file>|\"${f%.flv}.avi\"|"
done >"$WORK/commands"
echo "cores: $(nproc)   clips: 6 x ${SECONDS_PER_CLIP} s 640x360   rounds: $ROUNDS"

now() { date +%s.%N; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
clean() { rm -f "$WORK"/*.avi "$WORK/queue.json"; }
run() {
    case $1 in
    bare) while read -r args; do eval "\"$FFMPEG\" $args" >/dev/null 2>&1 </dev/null; done <"$WORK/commands" ;;
    one) "$CLI" convert --jobs 1 "${FILES[@]}" >/dev/null ;;
    one-queue) "$CLI" convert --jobs 1 --queue "$WORK/queue.json" "${FILES[@]}" >/dev/null ;;
    auto) "$CLI" convert --jobs auto "${FILES[@]}" >/dev/null ;;
    auto-queue) "$CLI" convert --jobs auto --queue "$WORK/queue.json" "${FILES[@]}" >/dev/null ;;
    esac
}

VARIANTS=(bare one one-queue auto auto-queue)
declare -A times=() cpus=() ratios=()
TIMEFORMAT='%R %U %S'

for round in $(seq 1 "$ROUNDS"); do
    declare -A t=() c=()
    for variant in $(printf '%s\n' "${VARIANTS[@]}" | shuf); do
        clean
        measured=$({ time run "$variant" 2>/dev/null; } 2>&1 | tail -n 1)
        t[$variant]=$(echo "$measured" | awk '{ print $1 }')
        c[$variant]=$(echo "$measured" | awk '{ print $2 + $3 }')
        times[$variant]+="${t[$variant]} "
        cpus[$variant]+="${c[$variant]} "
    done
    r() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%.3f", x / y }'; }
    ratios[one]+="$(r "${t[one]}" "${t[bare]}") "
    ratios[auto]+="$(r "${t[auto]}" "${t[bare]}") "
    ratios[one-queue]+="$(r "${t[one-queue]}" "${t[one]}") "
    ratios[auto-queue]+="$(r "${t[auto-queue]}" "${t[auto]}") "
    ratios[one-cpu]+="$(r "${c[one]}" "${c[bare]}") "
    ratios[one-queue-cpu]+="$(r "${c[one-queue]}" "${c[one]}") "
    echo "round $round: bare ${t[bare]} s, one ${t[one]} s, one+queue ${t[one-queue]} s, auto ${t[auto]} s, auto+queue ${t[auto-queue]} s (processor: bare ${c[bare]} s, one ${c[one]} s)"
    unset t c
done
# shellcheck disable=SC2086
{
    printf 'median wall times: bare %.2f s, --jobs 1 %.2f s, --jobs 1 --queue %.2f s, auto %.2f s, auto --queue %.2f s\n' \
        "$(median ${times[bare]})" "$(median ${times[one]})" "$(median ${times[one-queue]})" \
        "$(median ${times[auto]})" "$(median ${times[auto-queue]})"
    printf 'median processor times: bare %.2f s, --jobs 1 %.2f s, --jobs 1 --queue %.2f s, auto %.2f s, auto --queue %.2f s\n' \
        "$(median ${cpus[bare]})" "$(median ${cpus[one]})" "$(median ${cpus[one-queue]})" \
        "$(median ${cpus[auto]})" "$(median ${cpus[auto-queue]})"
    echo "--jobs 1 / bare loop:          $(median ${ratios[one]})   (rounds: ${ratios[one]})"
    echo "  processor time:              $(median ${ratios[one-cpu]})   (rounds: ${ratios[one-cpu]})"
    echo "--jobs auto / bare loop:       $(median ${ratios[auto]})   (rounds: ${ratios[auto]})"
    echo "--queue / none, one at a time: $(median ${ratios[one-queue]})   (rounds: ${ratios[one-queue]})"
    echo "  processor time:              $(median ${ratios[one-queue-cpu]})   (rounds: ${ratios[one-queue-cpu]})"
    echo "--queue / none, auto:          $(median ${ratios[auto-queue]})   (rounds: ${ratios[auto-queue]})"
}

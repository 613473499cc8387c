#!/usr/bin/env bash
# Even loudness as measured on the encoded output: six pink noises at -39 LUFS (random seeds), a
# speech-like sound (bursts of band-passed noise) and a music-like one (a chord with noise hits),
# each brought to -16 and -14 LUFS into AAC (m4a), MP3 and Opus by `zorvane-cli convert`, and
# measured by the encoder's EBU R128 meter. Prints each output's loudness and true peak, how often
# the sound was encoded again, and the count of outputs off the goals (within 1 LU of the target,
# true peak at most -1.0 dBTP).
# Usage: bench/loudness_output.sh [path/to/zorvane-cli]   (default: build-test/bin/zorvane-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
CLI=${1:-build-test/bin/zorvane-cli}
[ -x "$CLI" ] || { echo "no $CLI: build first (./setup.sh test)" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
make() { # name filter-args...
    local name=$1
    shift
    ffmpeg -v error "$@" -ar 48000 -t 20 -c:a flac "$WORK/$name.mka"
}
for seed in 1 2 3 4 5 6; do
    make "noise$seed" -f lavfi -i "anoisesrc=color=pink:amplitude=0.06:seed=$seed"
done
make speech -f lavfi -i "anoisesrc=color=pink:amplitude=0.3:seed=7" \
    -af "volume='if(gt(sin(2*PI*3*t)+0.5*sin(2*PI*0.7*t),0.2),1,0.02)':eval=frame,highpass=f=200,lowpass=f=4000"
make music -f lavfi -i sine=frequency=220 -f lavfi -i sine=frequency=330 \
    -f lavfi -i "anoisesrc=color=white:amplitude=0.2:seed=8" \
    -filter_complex "[2]volume='if(lt(mod(t,0.5),0.05),1,0.1)':eval=frame[n];[0][1][n]amix=inputs=3:normalize=0"
measure() {
    ffmpeg -hide_banner -nostats -i "$1" -af ebur128=peak=true -f null - 2>&1 |
        sed -n '/Summary:/,$p' | awk '/ I:/ { i = $2 } /Peak:/ { p = $2 } END { print i, p }'
}
off=0
total=0
for target in -16 -14; do
    for format in m4a mp3 opus; do
        for source in "$WORK"/*.mka; do
            name=$(basename "$source" .mka)
            log=$("$CLI" convert --format "$format" --loudness="$target" --if-exists overwrite \
                --output-dir "$WORK/out" "$source")
            again=$(grep -c 'encoded again' <<<"$log" || true)
            read -r i p < <(measure "$WORK/out/$name.$format")
            total=$((total + 1))
            verdict=ok
            if awk -v i="$i" -v p="$p" -v t="$target" 'BEGIN { d = i - t; exit !(d > 1 || d < -1 || p > -1.0) }'; then
                verdict=OFF
                off=$((off + 1))
            fi
            printf '%4s LUFS %-4s %-8s %6s LUFS %5s dBTP  encoded again %s  %s\n' \
                "$target" "$format" "$name" "$i" "$p" "$again" "$verdict"
        done
    done
done
echo "outputs off the goals: $off of $total"

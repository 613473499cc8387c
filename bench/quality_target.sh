#!/usr/bin/env bash
# The quality target on six sources (30 seconds of 640x360 unless told) (a still picture, slow
# motion, fast motion, noise, a cartoon, scrolling text): for each, `zorvane-cli convert --format mp4
# --quality-target T` against the same conversion with the value it found given as a constant
# quality. Prints the value, the output's SSIM against the source (goal: from T - 0.002 to
# T + 0.01) and what the search costs against the encode that follows it (goals on 3-minute
# 1280x720 sources: at most 0.12 for slow, fast and noise, 0.25 for still, cartoon and text).
# The encode with the value given is not split, as the encode after a search is not.
# Usage: bench/quality_target.sh [path/to/zorvane-cli] [target] [size] [seconds] [kinds]
#        (defaults: build-test/bin/zorvane-cli, 0.98, 640x360, 30, all six)
set -euo pipefail
cd "$(dirname "$0")/.."
CLI=${1:-build-test/bin/zorvane-cli}
TARGET=${2:-0.98}
SIZE=${3:-640x360}
LENGTH=${4:-30}
KINDS=${5:-still slow fast noise cartoon text}
[ -x "$CLI" ] || { echo "no $CLI: build first (./setup.sh test)" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
seq 1 $((LENGTH * 14)) | sed 's/^/Line of a page that scrolls by, number /' >"$WORK/page.txt"
declare -A SOURCES=(
    [still]="testsrc2=size=$SIZE:rate=25,trim=end_frame=1,loop=loop=-1:size=1,trim=duration=$LENGTH,setpts=N/25/TB"
    [slow]="testsrc2=size=$SIZE:rate=25:duration=$LENGTH"
    [fast]="life=size=$SIZE:rate=25:mold=10:ratio=0.1:death_color=#C83232:life_color=#00ff00,trim=duration=$LENGTH"
    [noise]="testsrc2=size=$SIZE:rate=25:duration=$LENGTH,noise=alls=25:allf=t"
    [cartoon]="color=c=0xffcc66:size=$SIZE:rate=25:duration=$LENGTH[b];color=c=0x3366cc:size=160x120:rate=25[s];[b][s]overlay=x='mod(t*90,480)':y='180+100*sin(t)':shortest=1"
    [text]="color=c=white:size=$SIZE:rate=25:duration=$LENGTH,drawtext=fontfile=$FONT:textfile=$WORK/page.txt:fontsize=18:x=20:y=h-t*60"
)
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }
printf '%-8s %5s %8s %9s %9s %6s\n' source CRF SSIM search_s encode_s share
for name in $KINDS; do
    src="$WORK/$name.mp4"
    ffmpeg -v error -f lavfi -i "${SOURCES[$name]}" -f lavfi -i "sine=duration=$LENGTH" \
        -c:v libx264 -crf 12 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$src"
    rm -rf "$WORK/out"
    t0=$(now)
    said=$("$CLI" convert --format mp4 --quality-target "$TARGET" --output-dir "$WORK/out" "$src")
    t1=$(now)
    crf=$(printf '%s\n' "$said" | sed -n 's/.*: CRF \([0-9]*\) .*/\1/p' | head -1)
    ssim=$(ffmpeg -i "$WORK/out/$name.mp4" -i "$src" -lavfi '[0:v][1:v]ssim' -f null - 2>&1 |
        sed -n 's/.*All:\([0-9.]*\).*/\1/p')
    printf '[MODERN]\nVideoCodec=H264\nConstantQuality=1\nQuality=%s\n' "$crf" >"$WORK/p.ini"
    rm -rf "$WORK/plain"
    t2=$(now)
    "$CLI" convert --format mp4 --split never --profile "$WORK/p.ini" --output-dir "$WORK/plain" "$src" \
        >/dev/null
    t3=$(now)
    searched=$(seconds "$t0" "$t1")
    encoded=$(seconds "$t2" "$t3")
    printf '%-8s %5s %8s %9.2f %9.2f %6.3f\n' "$name" "$crf" "$ssim" \
        "$(awk -v s="$searched" -v e="$encoded" 'BEGIN { print s - e }')" "$encoded" \
        "$(awk -v s="$searched" -v e="$encoded" 'BEGIN { print (s - e) / e }')"
done

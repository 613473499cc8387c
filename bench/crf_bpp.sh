#!/usr/bin/env bash
# Measures the bits per pixel that constant quality (CRF) gives each codec of the MP4 / MKV /
# WebM page at its default quality, for three of its presets: the table the size estimate of
# src/commands/SizeEstimate.cpp uses. Sources: two 10-second 640x360 25 fps pictures of the
# encoder's own test sources, one clean and moving (testsrc2), one detailed and zooming
# (mandelbrot); the bits per pixel printed are their mean.
#   bench/crf_bpp.sh [SECONDS]
set -euo pipefail
export SVT_LOG=1 # SVT-AV1 tells only its errors
SECONDS_LONG=${1:-10}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for src in testsrc2 mandelbrot; do
    ffmpeg -v error -f lavfi -i "$src=size=640x360:rate=25" -t "$SECONDS_LONG" \
        -c:v ffv1 -pix_fmt yuv420p "$dir/$src.mkv"
done
pixels=$((640 * 360 * 25 * SECONDS_LONG))
measure() { # codec crf preset-args...
    local codec=$1 crf=$2
    shift 2
    local sum=0
    for src in testsrc2 mandelbrot; do
        ffmpeg -v error -y -i "$dir/$src.mkv" -c:v "$codec" -crf "$crf" "$@" -pix_fmt yuv420p \
            -an -f matroska "$dir/out.mkv"
        local bytes
        bytes=$(ffprobe -v error -select_streams v:0 -show_entries format=size -of csv=p=0 \
            "$dir/out.mkv")
        sum=$(echo "$sum + $bytes * 8 / $pixels" | bc -l)
    done
    echo "$sum / 2" | bc -l
}
printf '%-12s %-10s %s\n' codec preset bits/pixel
for preset in veryfast medium slow; do
    printf '%-12s %-10s %.4f\n' libx264 "$preset" "$(measure libx264 23 -preset "$preset")"
done
for preset in veryfast medium slow; do
    printf '%-12s %-10s %.4f\n' libx265 "$preset" \
        "$(measure libx265 28 -preset "$preset" -x265-params log-level=error)"
done
for preset in 10 8 6; do
    printf '%-12s %-10s %.4f\n' libsvtav1 "$preset" "$(measure libsvtav1 32 -preset "$preset")"
done
for cpu in 5 4 2; do
    printf '%-12s %-10s %.4f\n' libvpx-vp9 "$cpu" \
        "$(measure libvpx-vp9 32 -b:v 0 -deadline good -cpu-used "$cpu" -row-mt 1)"
done

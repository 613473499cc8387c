#!/usr/bin/env bash
# Pictures of the program for the README and the package: starts the real program under Xvfb with
# a few generated files and writes the main window, the properties window, the preview and the
# progress window with two files converting into docs/. Run it again whenever a window changes.
#   docs/screenshots.sh [BUILD_DIR]     (default build-test; needs bin/zorvane built there)
# Needs: xvfb, xdotool, x11-apps (xwd), netpbm, ffmpeg.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
[ -x "$build/bin/zorvane" ] || { echo "no $build/bin/zorvane: build it first" >&2; exit 1; }
for tool in Xvfb xdotool xwd xwdtopnm pnmtopng ffmpeg; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

work=$(mktemp -d /tmp/zorvane-pictures.XXXXXX)
display=:$((90 + RANDOM % 100))
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null || true
    [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A portable copy of the program: its settings stay beside it, its home is a scratch folder (the
# outputs go to that home's Desktop, never the user's).
mkdir -p "$work/app" "$work/home" "$work/media"
cp "$build/bin/zorvane" "$build/bin/zorvane-cli" "$work/app/"
cp -r lang profiles data "$work/app/"
printf '[MAIN]\r\nLanguageIni=English.ini\r\n' >"$work/app/zorvane.ini"

# Three sources of different kinds, long enough to be caught converting.
ffmpeg -v error -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=60" \
    -f lavfi -i "sine=frequency=440:duration=60" -c:v flv -b:v 1500k -c:a libmp3lame \
    "$work/media/Holiday 2009.flv"
ffmpeg -v error -f lavfi -i "mandelbrot=size=960x540:rate=25,trim=duration=60" \
    -f lavfi -i "sine=frequency=660:duration=60" -c:v libx264 -preset ultrafast -crf 30 -pix_fmt yuv420p \
    -c:a aac "$work/media/Fractal zoom.mp4"
ffmpeg -v error -f lavfi -i "smptehdbars=size=1920x1080:rate=25:duration=60" \
    -f lavfi -i "anoisesrc=duration=60:amplitude=0.1" -c:v mpeg4 -q:v 4 -c:a ac3 \
    "$work/media/Test card.mkv"

Xvfb "$display" -noreset -screen 0 1280x1024x24 >/dev/null 2>&1 &
x_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# The id of the visible window whose title matches, waited for up to 20 s.
window() {
    local id
    for _ in $(seq 200); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    echo "no window '$1'" >&2
    return 1
}
shoot() {
    xwd -silent -id "$1" | xwdtopnm 2>/dev/null | pnmtopng >"docs/$2"
    echo "docs/$2"
}

HOME=$work/home "$work/app/zorvane" "$work/media/Holiday 2009.flv" >/dev/null 2>&1 &
app_pid=$!
main=$(window '^Zorvane')
xdotool windowmove "$main" 0 0 windowsize "$main" 1200 860
sleep 1
# The other two through the open dialog: its folder, then both names at once.
xdotool windowfocus --sync "$main" key ctrl+o
dialog=$(window 'Open|Add')
sleep 0.5
xdotool type --delay 5 "$work/media/"
xdotool key Return
sleep 0.5
xdotool type --delay 5 '"Fractal zoom.mp4" "Test card.mkv"'
xdotool key Return
sleep 4 # the analyses
xdotool windowfocus --sync "$main"
# The first row selected, as a person would leave it.
xdotool mousemove --window "$main" 200 120 click 1
sleep 1
shoot "$main" main-window.png

xdotool key F10
info=$(window 'Video file properties')
sleep 1.5
shoot "$info" properties.png
xdotool windowfocus --sync "$info" key Escape
sleep 0.5

xdotool windowfocus --sync "$main" key F6
preview=$(window 'Preview')
sleep 3
shoot "$preview" preview.png
xdotool windowfocus --sync "$preview" key Escape
sleep 0.5

xdotool windowfocus --sync "$main" key ctrl+e
progress=$(window 'Conversion|Progress')
sleep 6 # two files under way, their speeds known
shoot "$progress" progress.png
xdotool windowfocus --sync "$progress" key Escape
sleep 3

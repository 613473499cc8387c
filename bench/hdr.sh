#!/usr/bin/env bash
# HDR pictures into SDR and kept, on clips made from a known SDR original (a 1280x720 test
# pattern, 10 s) as phones film it: HLG, and PQ with a mastering display of 1000 cd/m2.
#  - SSIM of the AVI and the default MP4 against the SDR original (goal: at least 0.93), and
#    the outputs' colours (8-bit BT.709);
#  - the H.265 output (profiles/MP4_Small_H265.ini): Main 10, its transfer, primaries, mastering
#    display and light levels beside the source's;
#  - the cost of tone mapping: the program's default H.264 line for a 10-second 1080p HLG clip,
#    run by the encoder with and without its tone-mapping filters (median of three; goal: at most
#    1.25), and the encoder's float chain (zscale to linear light, tonemap, zscale) for comparison.
# Usage: bench/hdr.sh [path/to/zorvane-cli]   (default: build-test/bin/zorvane-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
CLI=${1:-build-test/bin/zorvane-cli}
[ -x "$CLI" ] || { echo "no $CLI: build first (./setup.sh test)" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
MASTERING='G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1)'

hdr_clip() { # original transfer output
    local params="log-level=error:colorprim=bt2020:transfer=$2:colormatrix=bt2020nc"
    [ "$2" = smpte2084 ] && params+=":hdr10=1:master-display=$MASTERING:max-cll=1000,400"
    ffmpeg -v error -y -i "$1" -vf "zscale=tin=bt709:min=bt709:pin=bt709:rin=tv:t=$2:p=bt2020:m=2020_ncl:r=tv:npl=203,format=yuv420p10le" \
        -c:v libx265 -preset ultrafast -crf 8 -x265-params "$params" -tag:v hvc1 "$3"
}
ssim() { # file original
    ffmpeg -hide_banner -i "$1" -i "$2" -lavfi "[0:v]format=yuv420p[a];[1:v]format=yuv420p[b];[a][b]ssim" \
        -f null - 2>&1 | grep -o 'All:[0-9.]*' | cut -d: -f2
}
colours() {
    ffprobe -v error -select_streams v:0 -show_entries stream=pix_fmt,color_space,color_transfer,color_primaries \
        -of csv=p=0 "$1"
}

ffmpeg -v error -f lavfi -i testsrc2=size=1280x720:rate=30:duration=10 -pix_fmt yuv420p \
    -c:v libx264 -qp 0 "$WORK/sdr.mkv"
for transfer in arib-std-b67 smpte2084; do
    clip="$WORK/$transfer.mp4"
    hdr_clip "$WORK/sdr.mkv" "$transfer" "$clip"
    for format in avi mp4; do
        "$CLI" convert --format "$format" --output-dir "$WORK/$format" "$clip" >/dev/null
        out="$WORK/$format/$transfer.$format"
        printf '%-13s into %s: SSIM %s  (%s)\n' "$transfer" "$format" "$(ssim "$out" "$WORK/sdr.mkv")" "$(colours "$out")"
    done
    "$CLI" convert --format mp4 --hdr keep --output-dir "$WORK/keep" "$clip" >/dev/null
    printf '%-13s kept as it is: SSIM %s\n' "$transfer" "$(ssim "$WORK/keep/$transfer.mp4" "$WORK/sdr.mkv")"
    "$CLI" convert --profile profiles/MP4_Small_H265.ini --output-dir "$WORK/h265" "$clip" >/dev/null
    for file in "$clip" "$WORK/h265/$transfer.mp4"; do
        echo "  ${file##*/}:"
        mediainfo "$file" | grep -E '^(Format profile|Codec ID|Bit depth|Color primaries|Transfer characteristics|Mastering display|Maximum)' \
            | grep -v 'isom' | sed 's/^/    /'
    done
done

# The cost of tone mapping on 1080p.
ffmpeg -v error -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=10 -pix_fmt yuv420p \
    -c:v libx264 -qp 0 "$WORK/sdr1080.mkv"
hdr_clip "$WORK/sdr1080.mkv" arib-std-b67 "$WORK/hlg1080.mp4"
line=$("$CLI" command --format mp4 "$WORK/hlg1080.mp4")
python3 - "$line" "$WORK" <<'PY'
import subprocess, sys, time
line, work = sys.argv[1], sys.argv[2]
# The program's line, split as the program splits it (quotes group, backslashes stay).
words, word, quoted, inword = [], '', False, False
for c in line:
    if c == '"':
        quoted = not quoted; inword = True
    elif c == ' ' and not quoted:
        if inword: words.append(word)
        word, inword = '', False
    else:
        word += c; inword = True
if inword: words.append(word)
out = work + '/t.mp4'
words = [out if w == '<output_file>' else w for w in words]
vf = words.index('-vf')
mapped = words[vf + 1]
plain = words[:vf] + words[vf + 2:]
floatchain = words[:vf + 1] + ['zscale=t=linear:npl=203,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=mobius:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p'] + words[vf + 2:]
def median(args):
    times = []
    for _ in range(3):
        t = time.monotonic()
        subprocess.run(['ffmpeg', '-v', 'error'] + args, check=True)
        times.append(time.monotonic() - t)
    return sorted(times)[1]
p = median(plain); m = median(words); f = median(floatchain)
print(f'1080p HLG, default H.264: without tone mapping {p:.2f} s, with the program\'s {m:.2f} s '
      f'(ratio {m / p:.2f}), the float chain {f:.2f} s (ratio {f / p:.2f})')
PY

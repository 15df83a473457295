#!/usr/bin/env bash
# docs_pictures.sh CAPTURE: tools/docs_pictures.sh, run with the built capture program into a
# scratch folder, must make the README's two pictures byte for byte as they are committed;
# the preview must stay under 3 MB.
#
# The preview is made with the ffmpeg of Debian 12 (5.1): from 6.0 on, ffmpeg's palettegen and
# paletteuse choose and dither the colours in OkLab, so that another palette comes out of the
# same frames. With such an ffmpeg the preview must show the committed one's frames, every
# one of them at least 30 dB near (7.1: 33.3 dB the farthest, 37.0 on average; the preview a
# frame late gives 19.5, a coarser dithering, bayer_scale=1, 26.6).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d /tmp/demo-docs-test.XXXXXX)
trap 'rm -rf "$out"' EXIT
# Capture starts an X server of its own, as on a machine without a display.
env -u DISPLAY CAPTURE="$1" "$root/tools/docs_pictures.sh" "$out" >/dev/null
made_with=5
status=0
differs() {
    echo "docs/$1 differs from what tools/docs_pictures.sh makes now$2: the show or capture draws differently; find and explain that change (the named tests say which behaviour moved) before making the pictures again"
    status=1
}
cmp -s "$out/main-scene.png" "$root/docs/main-scene.png" || differs main-scene.png ""
major=$(ffmpeg -version | sed -n '1s/^ffmpeg version \([0-9]*\).*/\1/p')
if ! cmp -s "$out/show.gif" "$root/docs/show.gif"; then
    if [ "$major" = "$made_with" ]; then
        differs show.gif ""
    else
        # Frame by frame: "n:N ... psnr_avg:DB" a line each.
        ffmpeg -nostdin -v error -i "$out/show.gif" -i "$root/docs/show.gif" \
            -lavfi "[0:v][1:v]psnr=stats_file=$out/psnr.txt" -f null -
        frames_now=$(ffprobe -v error -count_frames -select_streams v:0 \
            -show_entries stream=nb_read_frames -of csv=p=0 "$out/show.gif")
        frames_then=$(ffprobe -v error -count_frames -select_streams v:0 \
            -show_entries stream=nb_read_frames -of csv=p=0 "$root/docs/show.gif")
        farthest=$(sed -n 's/.*psnr_avg:\([0-9.inf]*\).*/\1/p' "$out/psnr.txt" | sort -g | head -1)
        if [ "$frames_now" != "$frames_then" ] ||
            ! awk -v db="$farthest" 'BEGIN { exit !(db == "inf" || db + 0 >= 30) }'; then
            differs show.gif " with ffmpeg $major ($frames_now frames against $frames_then, the farthest $farthest dB away)"
        fi
    fi
fi
# The preview is the first thing on the project's page: it must stay quick to load.
bytes=$(stat -c %s "$root/docs/show.gif")
[ "$bytes" -lt 3000000 ] || { echo "docs/show.gif is $bytes bytes, not under 3 MB"; status=1; }
exit $status

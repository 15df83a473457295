#!/usr/bin/env bash
# Makes the README's pictures from the capture program, the same bytes each time:
#   docs/main-scene.png  the frame at 5 s after the first, at 60 frames a second
#   docs/show.gif        the first 15.5 seconds at half size, 25 frames a second: the
#                        curtain, and the main scene until the scroller has shown its
#                        first two sentences whole (the second ends at 14.5 s)
# (installs what is missing and builds capture first, as tools/capture.sh does).
#
#   tools/docs_pictures.sh [OUT_DIR]
#
# OUT_DIR (default docs/) is where the two files go; CAPTURE names a capture program already
# built, used instead of building one (the test that the committed pictures reproduce does so).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs}
work=$(mktemp -d /tmp/demo-docs.XXXXXX)
trap 'rm -rf "$work"' EXIT
capture() {
    if [ -n "${CAPTURE:-}" ]; then "$CAPTURE" "$@"; else "$root"/tools/capture.sh "$@"; fi
}

# A run of one frame; the frames before it are drawn at 60 a second all the same.
capture --start 5 --seconds 0.02 --fps 60 "$work/scene/"
cp "$work/scene/000000.png" "$out/main-scene.png"

# 25 a second: a GIF counts frame delays in hundredths, so 4 of them are exact. One palette
# for the whole preview, so that the colours do not flicker from frame to frame; ordered
# dithering, so that a still background stays still. The input's stream named in the graph, as
# ffmpeg 7 wants it. The committed preview is made with Debian 12's ffmpeg 5.1, whose palette
# filters work in RGB; 6.0 and later work in OkLab and give other bytes from the same frames
# (tests/capture/docs_pictures.sh holds those to the committed preview's frames).
capture --seconds 15.5 --fps 25 "$work/preview.mkv"
ffmpeg -nostdin -hide_banner -loglevel error -y -i "$work/preview.mkv" \
    -filter_complex "[0:v]scale=512:384:flags=area,split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse=dither=bayer:bayer_scale=3" \
    -loop 0 -f gif "$work/show.gif"
cp "$work/show.gif" "$out/show.gif"
ls -l "$out/main-scene.png" "$out/show.gif"

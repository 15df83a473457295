#!/usr/bin/env bash
# Installs what is missing, builds the show's capture program and records the show into a
# video file (or a directory of PNG frames with the music beside them).
#
#   tools/capture.sh [--seconds N] [--fps F] [--start T] [--size WxH] [--] OUTPUT.mp4|OUTPUT.mkv|DIRECTORY/
#
# Works without a display too: capture then starts an X server of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root"/tools/install_packages.sh --capture
# The release preset, as ./run.sh builds the show.
(cd "$root" && cmake --preset release >/dev/null &&
    cmake --build --preset release --target capture -j"$(nproc)" >/dev/null)
exec "$root/build/release/capture" "$@"

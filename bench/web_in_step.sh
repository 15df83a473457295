#!/usr/bin/env bash
# The page's picture against its music, measured from outside the page as its in-step test
# does (tests/web/in_step_test.py), over WEB_STEP_SECONDS (60) of the show in Chromium and
# in Firefox: picture minus music, median and worst, its drift a minute, and the seconds of
# the browser's sound that were not the song's. With WEB_STEP_LOAD=1 every core of the
# machine is kept busy meanwhile. Ends with "name: value" lines; fails only when a figure
# was not measured.
#
#   bench/web_in_step.sh [NATIVE_BUILD]
#
# NATIVE_BUILD (build/test) holds the capture program the frames are matched against.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
native=${1:-$top/build/test}
seconds=${WEB_STEP_SECONDS:-60}
[ -x "$native/capture" ] || { echo "bench/web_in_step.sh: no $native/capture; build the native tests first" >&2; exit 1; }

"$top/tools/web/build.sh" >/dev/null || { echo "bench/web_in_step.sh: building the page failed" >&2; exit 1; }
work=$(mktemp -d /tmp/demo-bench-web-step.XXXXXX)
load=""
cleanup() {
    [ -z "$load" ] || { kill "$load" 2>/dev/null || true; wait "$load" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT
if [ "${WEB_STEP_LOAD:-0}" = 1 ]; then
    stress-ng --cpu 0 --quiet </dev/null >/dev/null &
    load=$!
fi
echo "Picture and music of the page over $seconds s${load:+, every core busy}:"
/usr/bin/python3 "$here/web/in_step_figures.py" "$top/build/web/site" "$native/capture" "$work" \
    "$seconds" chromium firefox

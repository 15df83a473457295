#!/usr/bin/env bash
# test.sh [NATIVE_BUILD]: the web stage of ./test.sh, run after the native ctest. Builds the
# page (tools/web/build.sh), audits what its build read, then runs tests/web/ against the
# native build's capture program (NATIVE_BUILD, build/test by default): the page's frames
# against capture's in headless Chromium, its start, keys and touch, its music, picture and
# music in step in Chromium and Firefox, and the page in Firefox with every core busy.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
native=${1:-build/test}
capture=$native/capture
[ -x "$capture" ] || { echo "tools/web/test.sh: no $capture; build the native tests first" >&2; exit 1; }

tools/web/build.sh --tests
tools/package_audit.sh build/web --web

work=$(mktemp -d "${TMPDIR:-/tmp}/demo-web-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=()
run() {
    local name=$1 status=0
    shift
    echo "== $name"
    "$@" || status=$?
    if [ "$status" -gt 128 ]; then
        echo "== $name: killed by signal $((status - 128))" >&2
        failed+=("$name")
    elif [ "$status" -ne 0 ]; then
        failed+=("$name")
    fi
}
mkdir -p "$work/frames" "$work/music" "$work/in_step" "$work/firefox"
run frames tests/web/frames_test.py build/web/site "$capture" "$work/frames"
run start_keys tests/web/start_keys_test.py build/web/site
run music tests/web/music_test.py build/web "$capture" "$work/music"
run in_step tests/web/in_step_test.py build/web/site "$capture" "$work/in_step"
run firefox tests/web/firefox_test.py build/web/site "$capture" "$work/firefox"

if [ ${#failed[@]} -ne 0 ]; then
    echo "tools/web/test.sh: failed: ${failed[*]}" >&2
    exit 1
fi
echo "tools/web/test.sh: the page's frames, start and keys, music, picture in step with it and Firefox pass"

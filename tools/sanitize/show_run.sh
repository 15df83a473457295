#!/usr/bin/env bash
# show_run.sh DEMO SECONDS: the sanitizer build of the show on a private desktop with a
# sound server, for SECONDS, then Escape. Passes when it played sound, exited with status 0
# and wrote nothing: the show itself prints nothing, so any output is a sanitizer's report.
set -euo pipefail
demo=$1 seconds=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=bench/desktop.sh
. "$root/bench/desktop.sh"

work=$(mktemp -d /tmp/demo-sanitize.XXXXXX)
trap 'desktop_down "$work/desktop"; rm -rf "$work"' EXIT
desktop_up "$work/desktop"

fail() {
    echo "sanitized show: $*" >&2
    if [ -s "$work/output" ]; then cat "$work/output" >&2; fi
    exit 1
}

"$demo" >"$work/output" 2>&1 &
pid=$!
sleep "$seconds"
kill -0 "$pid" 2>/dev/null || { await_exit "$pid" 1; fail "ended by itself with status $exit_status"; }

# Sound, heard where the server mixes it: one second of the null sink's monitor must hold
# samples other than zero.
# (parec only stops when head has had enough, so its complaint and status are no news.)
nonzero=$( (timeout 5 parec -d show_sink.monitor --raw --format=s16le --channels=2 \
    --rate=48000 2>/dev/null || true) | head -c 192000 | od -An -v -td2 |
    awk '{ for (i = 1; i <= NF; i++) if ($i != 0) n++ } END { print n + 0 }')
[ "$nonzero" -gt 0 ] || fail "no sound reached the sink"

# The leak check runs at exit and takes a while with the renderer's threads about.
close_program "$pid" "Vantrel - Tollmere" 120 || fail "did not close on Escape"
await_exit "$pid" 30
[ "$exit_status" = 0 ] || fail "exit status $exit_status after Escape"
[ ! -s "$work/output" ] || fail "the run wrote a report"
echo "sanitized show: ${seconds} s with sound ($nonzero non-zero samples in 1 s of the sink), Escape, status 0, no report"

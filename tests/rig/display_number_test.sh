#!/usr/bin/env bash
# A rig told its display number (--display N) takes that number and no other, refuses one
# already taken with a non-zero status, and refuses a word that is no number; without the
# option it takes a free one, as ever.
#
#   display_number_test.sh RIG_SCRIPT [OPTIONS...]
set -euo pipefail
rig=${1:?usage: display_number_test.sh RIG_SCRIPT [OPTIONS...]}
shift
work=$(mktemp -d /tmp/rig-display-XXXXXX)
trap '"$rig" down "$work/a" >/dev/null 2>&1 || true; "$rig" down "$work/b" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
fail() { echo "display_number_test: $*" >&2; exit 1; }

# A number nobody uses now: no socket, no lock file.
n=
for candidate in $(seq 90 190); do
    if [ ! -e "/tmp/.X11-unix/X$candidate" ] && [ ! -e "/tmp/.X$candidate-lock" ]; then
        n=$candidate
        break
    fi
done
[ -n "$n" ] || fail "no free display number between 90 and 190"

"$rig" up "$work/a" "$@" --display "$n" >"$work/a.log" 2>&1 || { cat "$work/a.log" >&2; fail "up --display $n failed"; }
grep -qx "DISPLAY=:$n" "$work/a/env" || fail "asked for :$n, got $(grep DISPLAY "$work/a/env")"
xdpyinfo -display ":$n" >/dev/null || fail "nothing answers on :$n"

status=0
"$rig" up "$work/b" "$@" --display "$n" >"$work/b.log" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "a second rig on the taken :$n came up"
"$rig" down "$work/b" >/dev/null 2>&1 || true

status=0
"$rig" up "$work/b" "$@" --display seven >"$work/c.log" 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "--display seven gave status $status, not 2 (a usage error)"

"$rig" down "$work/a" || fail "down after --display $n failed"
echo "display_number_test: $rig took :$n when asked, refused it taken and refused a word"

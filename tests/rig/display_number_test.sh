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

# taken N: some X server has display :N: its socket, its lock file, or its abstract socket,
# which belongs to the network namespace and so is seen by other roots on this machine too
# (the fresh-root stage runs one root for each Debian release side by side).
taken() {
    [ -e "/tmp/.X11-unix/X$1" ] || [ -e "/tmp/.X$1-lock" ] ||
        grep -q "@/tmp/.X11-unix/X$1\$" /proc/net/unix 2>/dev/null
}

# A number nobody uses now. Another X server may take it between the look and the rig's
# start; then the rig's refusal is right, and the next free number is tried.
n=
for candidate in $(seq 90 190); do
    taken "$candidate" && continue
    if "$rig" up "$work/a" "$@" --display "$candidate" >"$work/a.log" 2>&1; then
        n=$candidate
        break
    fi
    "$rig" down "$work/a" >/dev/null 2>&1 || true
    taken "$candidate" || { cat "$work/a.log" >&2; fail "up --display $candidate failed"; }
done
[ -n "$n" ] || fail "no free display number between 90 and 190"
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

#!/usr/bin/env bash
# check_in_root.sh DEB: run as root inside a fresh Debian 12 system (a throw-away root, see
# try_in_root.sh). Installs the package with apt, which fetches its Depends from Debian;
# checks that its files are in place and that its Depends alone let the show load; runs
# the desktop entry's command on a private Xvfb screen until its window maps, ends it with
# Escape and expects status 0; then removes and purges it and checks nothing of it is left.
# Prints one line per step; the first failure ends it with status 1.
set -euo pipefail

[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: $0 PACKAGE.deb" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "check_in_root.sh: must run as root inside the root it checks" >&2; exit 2; }
deb=$(realpath "$1")
package=$(dpkg-deb -f "$deb" Package)
work=$(mktemp -d)
xvfb_pid=""
show_pid=""
cleanup() {
    [ -n "$show_pid" ] && kill "$show_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

export DEBIAN_FRONTEND=noninteractive
apt_quiet() { apt-get -qq -o Dpkg::Use-Pty=0 "$@" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get $*"; }; }

step "installing $(basename "$deb") with apt-get"
apt_quiet update
apt_quiet install -y --no-install-recommends "$deb"
[ "$(dpkg-query -W -f='${db:Status-Status}' "$package")" = installed ] || fail "$package is not installed"

step "checking the installed files"
dpkg-query -L "$package" > "$work/files"
desktop=/usr/share/applications/$package.desktop
for f in /usr/bin/demo "$desktop" /usr/share/man/man1/demo.1.gz \
         "/usr/share/doc/$package/copyright" "/usr/share/doc/$package/changelog.Debian.gz"; do
    grep -qx "$f" "$work/files" || fail "$f is not in the package"
    [ -f "$f" ] || fail "$f is missing"
done
[ -x /usr/bin/demo ] || fail "/usr/bin/demo is not executable"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Type)" = Application ] || fail "the desktop entry is not an application"
exec_line=$(entry Exec)
icon=$(entry Icon)
[ -n "$exec_line" ] && [ -n "$icon" ] || fail "the desktop entry has no Exec or no Icon"
command -v "${exec_line%% *}" >/dev/null || fail "the desktop entry's command ${exec_line%% *} is not on PATH"
ls /usr/share/icons/hicolor/*/apps/"$icon".png >/dev/null 2>&1 || fail "no icon $icon in the hicolor theme"

# Before anything else is installed: what the package's Depends brought must be enough.
step "checking the show's libraries came with its Depends"
if ldd /usr/bin/demo | grep -q "not found"; then
    ldd /usr/bin/demo >&2
    fail "libraries of /usr/bin/demo are missing"
fi
# GLFW opens these with dlopen, and Mesa its driver; ldd sees none of them.
for lib in libXrandr.so.2 libXinerama.so.1 libXcursor.so.1 libXi.so.6; do
    ldconfig -p | grep -q "^[[:space:]]*$lib " || fail "$lib is not installed"
done
ls /usr/lib/*/dri/swrast_dri.so >/dev/null 2>&1 || fail "Mesa's software driver is not installed"

step "running '$exec_line' from the desktop entry on a private Xvfb screen"
apt_quiet install -y --no-install-recommends xvfb xauth xdotool
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    </dev/null >"$work/xvfb.log" 2>&1 3>"$work/display" &
xvfb_pid=$!
for _ in $(seq 1 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=":$(tr -d '\n' < "$work/display")"

# Field codes (%f, %u, ...) stand for files the menu passes; the show takes none.
read -r -a command_words <<< "${exec_line//%?/}"
"${command_words[@]}" </dev/null >"$work/show.out" 2>"$work/show.err" &
show_pid=$!
title=$(entry Name)
window=$(timeout 30 xdotool search --sync --onlyvisible --name "^${title}\$" | head -n 1) ||
    fail "no window titled '$title' mapped within 30 s"
# Docks match the window to its menu entry, and so to its icon, by the window's class.
wm_class=$(entry StartupWMClass)
if [ -n "$wm_class" ]; then
    xdotool search --class "^${wm_class}\$" | grep -qx "$window" ||
        fail "the window's class is not the entry's StartupWMClass '$wm_class'"
fi
xdotool windowfocus --sync "$window"
xdotool key Escape
status=0
for _ in $(seq 1 100); do kill -0 "$show_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$show_pid" 2>/dev/null && fail "the show still runs 5 s after Escape"
wait "$show_pid" || status=$?
show_pid=""
[ "$status" -eq 0 ] || fail "the show ended with status $status"
[ ! -s "$work/show.out" ] && [ ! -s "$work/show.err" ] || fail "the show printed something"
echo "   window $window ('$title', class '$wm_class') mapped; Escape ended the show with status 0"
kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true; xvfb_pid=""

step "removing and purging $package"
apt_quiet remove -y "$package"
[ -x /usr/bin/demo ] && fail "/usr/bin/demo is left after removal"
dpkg --purge "$package" >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "dpkg --purge"; }
dpkg-query -W "$package" >/dev/null 2>&1 && fail "dpkg still knows $package after purging"
left=()
while read -r path; do
    # Folders shared with other packages stay; anything the package alone owned must go.
    if [ -e "$path" ] && ! { [ -d "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; }; then
        left+=("$path")
    fi
done < "$work/files"
[ ${#left[@]} -eq 0 ] || fail "left behind: ${left[*]}"
compgen -G "/var/lib/dpkg/info/$package.*" >/dev/null && fail "dpkg's records of $package are left"
echo "OK: $package installed, ran from its menu entry and was removed without a trace"

#!/usr/bin/env bash
# check_in_root.sh SHOW.deb CAPTURE.deb: run as root inside a fresh Debian 12 system (a
# throw-away root, see try_in_root.sh). First counts what apt would install for each
# package as a user's `apt install ./PACKAGE.deb` does (Recommends included), and checks
# each pulls what it names and nothing of the other's: the show no ffmpeg and no X server.
# Then installs the show alone with apt, checks its files and that its Depends alone let it
# load; installs capture with its Recommends and records a second of the show to .mkv on
# capture's own Xvfb; runs the show's desktop entry command on a private Xvfb screen until
# its window maps, ends it with Escape and expects status 0; then removes and purges both
# and checks nothing of them is left. Prints one line per step; the first failure ends it
# with status 1.
set -euo pipefail

[ $# -eq 2 ] && [ -f "$1" ] && [ -f "$2" ] || { echo "usage: $0 SHOW.deb CAPTURE.deb" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "check_in_root.sh: must run as root inside the root it checks" >&2; exit 2; }
show_deb=$(realpath "$1") capture_deb=$(realpath "$2")
show=$(dpkg-deb -f "$show_deb" Package) capture=$(dpkg-deb -f "$capture_deb" Package)
version=$(dpkg-deb -f "$show_deb" Version)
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
# The packages `apt-get install ARGS` would install, one a line, from a dry run.
would_install() { apt-get -s -o Dpkg::Use-Pty=0 install "$@" 2>"$work/sim.err" | sed -n 's/^Inst \([^ ]*\) .*/\1/p' | sort; }

step "apt-get update"
apt_quiet update

# One row a package: its .deb (with those it needs beside it, as apt cannot fetch them),
# what it must pull, what it must not, the files it installs, and its man page.
rows=(
    "$show|$show_deb|libglfw3 libgl1 libxrandr2 libxi6 pipewire-pulse|ffmpeg xvfb xserver-common libavcodec59 $capture|/usr/bin/$show /usr/share/applications/$show.desktop /usr/share/metainfo/org.vantrel.tollmere.metainfo.xml /usr/share/icons/hicolor/16x16/apps/$show.png /usr/share/icons/hicolor/256x256/apps/$show.png /usr/share/man/man6/$show.6.gz"
    "$capture|$show_deb $capture_deb|$show ffmpeg xvfb||/usr/bin/$capture /usr/share/man/man1/$capture.1.gz"
)
for row in "${rows[@]}"; do
    IFS='|' read -r package debs must must_not files <<<"$row"
    step "what 'apt install ./$package.deb' would install$([ "$package" = "$capture" ] && echo ", the show's .deb beside it")"
    # (One word a .deb.)
    # shellcheck disable=SC2086
    would_install $debs > "$work/$package.with" || { cat "$work/sim.err" >&2; fail "apt cannot install $package"; }
    # shellcheck disable=SC2086
    would_install --no-install-recommends $debs > "$work/$package.without" ||
        { cat "$work/sim.err" >&2; fail "apt cannot install $package without its Recommends"; }
    for p in $must; do grep -qx "$p" "$work/$package.with" || fail "$package does not pull $p"; done
    for p in $must_not; do grep -qx "$p" "$work/$package.with" && fail "$package pulls $p"; done
    echo "   $(wc -l < "$work/$package.with") packages ($(wc -l < "$work/$package.without") without its Recommends)"
done
dpkg-deb -f "$capture_deb" Depends | tr ',' '\n' | grep -qx " *$show (= $version)" ||
    fail "$capture does not depend on $show at its own version $version"

files_of() { for row in "${rows[@]}"; do IFS='|' read -r package _ _ _ files <<<"$row"; [ "$package" = "$1" ] && echo "$files"; done; }
installed() {
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1")" = installed ] || fail "$1 is not installed"
    dpkg-query -L "$1" > "$work/$1.files"
    for f in $(files_of "$1") "/usr/share/doc/$1/copyright" "/usr/share/doc/$1/changelog.Debian.gz"; do
        grep -qx "$f" "$work/$1.files" || fail "$f is not in $1"
        [ -f "$f" ] || fail "$f is missing"
    done
}

step "installing $show alone with apt-get"
apt_quiet install -y --no-install-recommends "$show_deb"
installed "$show"
[ -x "/usr/bin/$show" ] || fail "/usr/bin/$show is not executable"
desktop=/usr/share/applications/$show.desktop
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Type)" = Application ] || fail "the desktop entry is not an application"
exec_line=$(entry Exec)
icon=$(entry Icon)
[ -n "$exec_line" ] && [ -n "$icon" ] || fail "the desktop entry has no Exec or no Icon"
command -v "${exec_line%% *}" >/dev/null || fail "the desktop entry's command ${exec_line%% *} is not on PATH"
ls /usr/share/icons/hicolor/*/apps/"$icon".png >/dev/null 2>&1 || fail "no icon $icon in the hicolor theme"

# Before anything else is installed: what the package's Depends brought must be enough.
step "checking the show's libraries came with its Depends"
if ldd "/usr/bin/$show" | grep -q "not found"; then
    ldd "/usr/bin/$show" >&2
    fail "libraries of /usr/bin/$show are missing"
fi
# GLFW opens these with dlopen, and Mesa its driver; ldd sees none of them.
for lib in libXrandr.so.2 libXinerama.so.1 libXcursor.so.1 libXi.so.6; do
    ldconfig -p | grep -q "^[[:space:]]*$lib " || fail "$lib is not installed"
done
ls /usr/lib/*/dri/swrast_dri.so >/dev/null 2>&1 || fail "Mesa's software driver is not installed"

step "installing $capture with apt-get, Recommends included, and capturing a second"
apt_quiet install -y "$capture_deb"
installed "$capture"
for p in ffmpeg xvfb; do
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$p")" = installed ] || fail "$capture did not bring $p"
done
# No display: capture starts the Xvfb its package recommends. Two spans, each drawn by
# capture run again by its installed path.
status=0
env -u DISPLAY "$capture" --seconds 1 --jobs 2 "$work/second.mkv" </dev/null >"$work/capture.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$work/capture.out" >&2; fail "$capture --seconds 1 ended with status $status"; }
video=$(ffprobe -v error -count_frames -select_streams v:0 -of csv=p=0 \
    -show_entries stream=codec_name,width,height,nb_read_frames "$work/second.mkv")
audio=$(ffprobe -v error -select_streams a:0 -of csv=p=0 -show_entries stream=codec_name,sample_rate \
    "$work/second.mkv")
[ "$video" = "ffv1,1024,768,60" ] && [ "$audio" = "flac,48000" ] ||
    fail "the capture holds video '$video' and sound '$audio', not 60 FFV1 frames at 1024x768 and FLAC at 48 kHz"
echo "   second.mkv: $video frames, $audio"

step "running '$exec_line' from the desktop entry on a private Xvfb screen"
apt_quiet install -y --no-install-recommends xauth xdotool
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

# capture first: it depends on the show.
for package in "$capture" "$show"; do
    step "removing and purging $package"
    apt_quiet remove -y "$package"
    [ -e "/usr/bin/$package" ] && fail "/usr/bin/$package is left after removal"
    dpkg --purge "$package" >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "dpkg --purge $package"; }
    dpkg-query -W "$package" >/dev/null 2>&1 && fail "dpkg still knows $package after purging"
    left=()
    while read -r path; do
        # Folders shared with other packages stay; anything the package alone owned must go.
        if [ -e "$path" ] && ! { [ -d "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; }; then
            left+=("$path")
        fi
    done < "$work/$package.files"
    [ ${#left[@]} -eq 0 ] || fail "left behind by $package: ${left[*]}"
    compgen -G "/var/lib/dpkg/info/$package.*" >/dev/null && fail "dpkg's records of $package are left"
done
echo "OK: $show and $capture installed, pulled what they name, ran and were removed without a trace"

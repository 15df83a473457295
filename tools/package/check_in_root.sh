#!/usr/bin/env bash
# check_in_root.sh SHOW.deb CAPTURE.deb: run as root inside a fresh system of the Debian
# release the packages are for (a throw-away root, see try_in_root.sh); refuses packages of
# another release. First counts what apt would install for each package as a user's
# `apt install ./PACKAGE.deb` does (Recommends included), and checks each pulls what it
# names and nothing of the other's: the show no ffmpeg and no X server.
#
# Then proves that each package's Depends hold what it needs to run, whatever it only
# recommends: installs the show alone with --no-install-recommends, notes what it brought,
# and only then the X server and clients the checks drive it with; runs the show's desktop
# entry command on a private Xvfb screen until its window shows the purple main scene,
# ends it with Escape and expects status 0 and nothing printed. Then installs capture the
# same way and has it encode a second of the show to .mp4 on that screen. The dynamic
# loader's log of each run (LD_DEBUG) must show every program and library they ran,
# ffmpeg's included, owned by a package their own install brought, none by the checks'
# tools; and once the Recommends are installed too, none of what they looked for in vain
# may be there (or they would have done without something they need). Then records a
# second to .mkv without a display, on the Xvfb capture starts itself (what it recommends
# xvfb for). Last, removes and purges both and checks nothing of them is left. Prints one
# line per step; the first failure ends it with status 1.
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

# deb.sh names the release in the version: 1.1.0-1~deb13u1 is for Debian 13.
release=$(. /etc/os-release && echo "${VERSION_ID:-}")
[[ "$version" == *"~deb${release}u"* ]] ||
    fail "$show $version is not built for this root's release, Debian ${release:-(none)}"

export DEBIAN_FRONTEND=noninteractive
apt_quiet() { apt-get -qq -o Dpkg::Use-Pty=0 "$@" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get $*"; }; }
# The packages `apt-get install ARGS` would install, one a line, from a dry run.
would_install() { apt-get -s -o Dpkg::Use-Pty=0 install "$@" 2>"$work/sim.err" | sed -n 's/^Inst \([^ ]*\) .*/\1/p' | sort; }
# The packages installed now, one a line.
installed_now() { dpkg-query -W -f='${db:Status-Status} ${Package}\n' | sed -n 's/^installed //p' | sort; }

step "apt-get update"
apt_quiet update

# One row a package: its .deb (with those it needs beside it, as apt cannot fetch them),
# what it must pull, what it must not (extended regular expressions, a whole name each),
# the files it installs, and its man page.
rows=(
    "$show|$show_deb|libglfw3 libgl1 libxrandr2 libxi6 pipewire-pulse|ffmpeg xvfb xserver-common libavcodec[0-9a-z]* $capture|/usr/bin/$show /usr/share/applications/$show.desktop /usr/share/metainfo/org.vantrel.tollmere.metainfo.xml /usr/share/icons/hicolor/16x16/apps/$show.png /usr/share/icons/hicolor/256x256/apps/$show.png /usr/share/man/man6/$show.6.gz /usr/share/doc/$show/NEWS.Debian.gz"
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
    for p in $must_not; do grep -Eqx "$p" "$work/$package.with" && fail "$package pulls $(grep -Ex "$p" "$work/$package.with" | head -n 1)"; done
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

# The show alone, without its Recommends, as one who wants only the show installs it; what
# the system holds then is all the show may rely on when it runs. capture's own install,
# which comes after the show's run, is what apt would add to that, read now: once the
# checks' tools are installed, apt would no longer name what they brought already.
step "installing $show with apt-get --no-install-recommends"
apt_quiet install -y --no-install-recommends "$show_deb"
installed "$show"
[ -x "/usr/bin/$show" ] || fail "/usr/bin/$show is not executable"
installed_now > "$work/$show.brought"
{ cat "$work/$show.brought"; would_install --no-install-recommends "$capture_deb"; } | sort -u > "$work/$capture.brought"
for p in xvfb ffmpeg; do
    grep -qx "$p" "$work/$show.brought" && fail "$show brought $p"
done
grep -qx xvfb "$work/$capture.brought" && fail "$capture would bring xvfb, which it only recommends"

desktop=/usr/share/applications/$show.desktop
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Type)" = Application ] || fail "the desktop entry is not an application"
exec_line=$(entry Exec)
icon=$(entry Icon)
[ -n "$exec_line" ] && [ -n "$icon" ] || fail "the desktop entry has no Exec or no Icon"
command -v "${exec_line%% *}" >/dev/null || fail "the desktop entry's command ${exec_line%% *} is not on PATH"
ls /usr/share/icons/hicolor/*/apps/"$icon".png >/dev/null 2>&1 || fail "no icon $icon in the hicolor theme"

# owner_of PATH: the package that holds PATH. Debian 12 lists some files under /lib, Debian
# 13 under /usr/lib: either will do (and dpkg-query fails for the other).
owner_of() {
    { dpkg-query -S "/usr${1#/usr}" "${1#/usr}" 2>/dev/null || true; } |
        sed -n 's/^\([^:, ]*\)\(:[a-z0-9]*\)\?: .*/\1/p' | head -n 1
}
# accounted LOG_PREFIX BROUGHT WHO: every program and shared object the processes whose
# dynamic loader logged to LOG_PREFIX.PID (LD_DEBUG=libs,files) ran belongs to a package
# listed in BROUGHT. The loader names a program by the name it was run as, and each object
# by the name asked for, found at the last file it tried. What they asked for and did not
# find (Mesa 22 looks for a Direct3D 12 library, and for its driver in dri/tls/ first) is
# written to LOG_PREFIX.missing, for did_without to tell later whether it was optional.
accounted() {
    local prefix=$1 brought=$2 who=$3 log kind name path owner
    local -A seen=()
    compgen -G "$prefix.*" >/dev/null || fail "no loader log of $who"
    for log in "$prefix".*; do
        awk '
            function named(s) { sub(/^[^=]*=/, "", s); sub(/ \[[0-9]+\].*/, "", s); return s }
            /find library=/ { wanted = named($0) }
            /trying file=/ { t = $0; sub(/.*trying file=/, "", t); tried[wanted] = t }
            /;  (needed by|dynamically loaded by) / {
                f = named($0); asked[f] = 1
                if (program == "") { program = $0; sub(/.*;  needed by /, "", program); sub(/ \[[0-9]+\]$/, "", program) }
            }
            /;  generating link map/ { mapped[named($0)] = 1 }
            END {
                if (program != "") print "program", program
                # An object asked for by another name, found mapped already, has no map
                # of its own: the file tried last, if it is there, tells.
                for (f in asked) print (f in mapped ? "found" : "tried"), f, (f ~ /^\// ? f : tried[f])
            }' "$log"
    done | sort -u > "$work/asked"
    [ -s "$work/asked" ] || fail "the loader logged nothing of $who"
    : > "$prefix.missing"
    while read -r kind name path; do
        [ "$kind" = program ] && { path=$(command -v "$name") || fail "$who ran $name, which is not on PATH"; }
        if [ -z "$path" ] || [ ! -e "$path" ]; then
            echo "$name" >> "$prefix.missing"
            continue
        fi
        # An alternative (libblas.so.3) is a link no package owns, to a file one does.
        owner=$(owner_of "$path")
        [ -n "$owner" ] || owner=$(owner_of "$(realpath "$path")")
        [ -n "$owner" ] || fail "$who ran $path, which no package owns"
        grep -qx "$owner" "$brought" || fail "$who ran $path from $owner, which its own install did not bring"
        seen[$owner]=1
    done < "$work/asked"
    echo "   ran $(awk '$1 == "program" { print $2 }' "$work/asked" | sort -u | paste -sd' ') and" \
        "$(awk '$1 != "program" && $3 != "" { print $2 }' "$work/asked" | sort -u | wc -l) libraries, from ${#seen[@]} packages its install brought;" \
        "looked for $(wc -l < "$prefix.missing") more in vain"
}

# did_without LOG_PREFIX WHO: nothing accounted() found missing is there now that both
# packages and their Recommends are installed: what WHO looked for in vain, it does without.
did_without() {
    local name
    while read -r name; do
        if [[ "$name" == /* ]]; then [ -e "$name" ]; else ldconfig -p | awk -v n="$name" '$1 == n { f = 1 } END { exit !f }'; fi &&
            fail "$2 looked for $name in vain, which the two packages bring with their Recommends: its Depends lack it"
    done < "$1.missing"
    if [ -s "$1.missing" ]; then
        echo "   $2 needs none of them: what it looked for in vain is not there still ($(paste -sd' ' "$1.missing"))"
    else
        echo "   $2 found everything it looked for"
    fi
}

step "installing the X server and clients the checks use"
apt_quiet install -y --no-install-recommends xvfb xauth xdotool x11-apps
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    </dev/null >"$work/xvfb.log" 2>&1 3>"$work/display" &
xvfb_pid=$!
for _ in $(seq 1 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=":$(tr -d '\n' < "$work/display")"

# corners WINDOW: the colours "r,g,b" five pixels in from the four corners of WINDOW, read
# from one xwd picture of it (a 24-bit TrueColor screen: four bytes a pixel).
corners() {
    local shot=$work/window.xwd header size order bpl ncolors width height x y offset b
    xwd -silent -id "$1" > "$shot" 2>/dev/null || return 1
    read -r -a header < <(od -An -v -t u4 --endian=big -N 100 "$shot" | tr -s ' \n' ' ')
    size=${header[0]} order=${header[7]} bpl=${header[12]} ncolors=${header[19]}
    width=${header[4]} height=${header[5]}
    [ "${header[11]}" = 32 ] && [ "${header[14]} ${header[15]} ${header[16]}" = "16711680 65280 255" ] || return 1
    for corner in "5 5" "$((width - 6)) 5" "5 $((height - 6))" "$((width - 6)) $((height - 6))"; do
        read -r x y <<<"$corner"
        offset=$((size + ncolors * 12 + y * bpl + x * 4))
        read -r -a b < <(od -An -v -t u1 -j "$offset" -N 4 "$shot")
        # Byte order 0: least significant first, so blue, green, red.
        if [ "$order" = 0 ]; then echo "${b[2]},${b[1]},${b[0]}"; else echo "${b[1]},${b[2]},${b[3]}"; fi
    done | paste -sd' '
}
# The main scene's background is 77,0,77.
all_purple() {
    local c r g b
    [ $# = 4 ] || return 1
    for c in "$@"; do
        IFS=, read -r r g b <<<"$c"
        [ $((r > 73 && r < 81 && g < 4 && b > 73 && b < 81)) = 1 ] || return 1
    done
}

step "running '$exec_line' from the desktop entry on a private Xvfb screen"
# Field codes (%f, %u, ...) stand for files the menu passes; the show takes none.
read -r -a command_words <<< "${exec_line//%?/}"
mkdir "$work/loader"
LD_DEBUG=libs,files LD_DEBUG_OUTPUT=$work/loader/show "${command_words[@]}" </dev/null >"$work/show.out" 2>"$work/show.err" &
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
deadline=$((SECONDS + 60))
colours=""
# (One word a corner.)
# shellcheck disable=SC2086
until colours=$(corners "$window") && all_purple $colours; do
    kill -0 "$show_pid" 2>/dev/null || fail "the show ended before its main scene"
    [ $SECONDS -lt $deadline ] || fail "no purple main scene in 60 s; the corners were: $colours"
    sleep 0.2
done
xdotool windowfocus --sync "$window"
# The show ends on the press, and its window can be gone before xdotool sends the release,
# which xdotool then reports as a BadWindow: the show's own status tells.
xdotool key Escape 2>/dev/null || true
status=0
for _ in $(seq 1 100); do kill -0 "$show_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$show_pid" 2>/dev/null && fail "the show still runs 5 s after Escape"
wait "$show_pid" || status=$?
show_pid=""
[ "$status" -eq 0 ] || fail "the show ended with status $status"
[ ! -s "$work/show.out" ] && [ ! -s "$work/show.err" ] || fail "the show printed something"
echo "   window $window ('$title', class '$wm_class'): the main scene (corners $colours); Escape ended the show with status 0"
accounted "$work/loader/show" "$work/$show.brought" "the show"

step "installing $capture with apt-get --no-install-recommends"
apt_quiet install -y --no-install-recommends "$capture_deb"
installed "$capture"
[ -x "/usr/bin/$capture" ] || fail "/usr/bin/$capture is not executable"

step "$capture encoding a second to .mp4 on that screen"
status=0
LD_DEBUG=libs,files LD_DEBUG_OUTPUT=$work/loader/capture "$capture" --seconds 1 --jobs 2 "$work/second.mp4" \
    </dev/null >"$work/capture.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$work/capture.out" >&2; fail "$capture --seconds 1 ended with status $status"; }
video=$(ffprobe -v error -count_frames -select_streams v:0 -of csv=p=0 \
    -show_entries stream=codec_name,width,height,nb_read_frames "$work/second.mp4")
audio=$(ffprobe -v error -select_streams a:0 -of csv=p=0 -show_entries stream=codec_name,sample_rate \
    "$work/second.mp4")
[ "$video" = "h264,1024,768,60" ] && [ "$audio" = "aac,48000" ] ||
    fail "the capture holds video '$video' and sound '$audio', not 60 H.264 frames at 1024x768 and AAC at 48 kHz"
echo "   second.mp4: $video frames, $audio"
accounted "$work/loader/capture" "$work/$capture.brought" "$capture"

kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true; xvfb_pid=""

step "installing both with their Recommends"
apt_quiet install -y "$show_deb" "$capture_deb"
did_without "$work/loader/show" "the show"
did_without "$work/loader/capture" "$capture"

step "$capture without a display, on the Xvfb it starts itself"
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

# capture first: it depends on the show.
for package in "$capture" "$show"; do
    step "removing and purging $package"
    apt_quiet remove -y "$package"
    [ -e "/usr/bin/$package" ] && fail "/usr/bin/$package is left after removal"
    dpkg --purge "$package" >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "dpkg --purge $package"; }
    # Debian 13's dpkg-query still names a purged package, as not installed.
    case $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) in
    "" | not-installed) ;;
    *) fail "dpkg still has $package after purging, $(dpkg-query -W -f='${db:Status-Abbrev}' "$package")" ;;
    esac
    left=()
    while read -r path; do
        # The root itself ("/.", where the package's tree starts) and folders shared with
        # other packages stay; anything the package alone owned must go.
        [ "$path" = /. ] && continue
        if [ -e "$path" ] && ! { [ -d "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; }; then
            left+=("$path")
        fi
    done < "$work/$package.files"
    [ ${#left[@]} -eq 0 ] || fail "left behind by $package: ${left[*]}"
    compgen -G "/var/lib/dpkg/info/$package.*" >/dev/null && fail "dpkg's records of $package are left"
done
echo "OK: $show and $capture installed without their Recommends, ran on what they depend on, and were removed without a trace"

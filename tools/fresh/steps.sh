#!/usr/bin/env bash
# What a newcomer does after `git clone` on a new Debian 12 or 13 machine, as root: run by
# tools/fresh/test.sh inside its throw-away root file system, one step after the other; the
# first that fails ends the run with its last lines. A step is a function step_NAME, its
# name in `steps` and its time limit in `limits`; each writes its whole output to
# /var/log/fresh/NAME.log (build/fresh/ on the machine that started the run).
set -euo pipefail
cd "$(dirname "$0")/../.."
logs=/var/log/fresh

steps=(test run package)
declare -A limits=([test]=4800 [run]=1200 [package]=900)

# ./test.sh, all of it: it installs what the build and the tests need, then the native,
# sanitizer and AArch64 stages.
step_test() {
    ./test.sh
}

# ./run.sh on a private X server, until the show's window shows the purple main scene;
# then Escape, which must end it with status 0; then the package audit of its build. The X server and the X clients that look
# at it come with the test step's packages, as a desktop comes with a newcomer's machine.
step_run() {
    local dir window='' status display
    xvfb='' show=
    dir=$(mktemp -d)
    trap 'for p in $show $xvfb; do kill "$p" 2>/dev/null || true; done' EXIT
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp </dev/null >"$dir/xvfb.log" 2>&1 3>"$dir/display" &
    xvfb=$!
    local deadline=$((SECONDS + 20))
    until [ -s "$dir/display" ]; do
        if ! kill -0 "$xvfb" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
            cat "$dir/xvfb.log"; echo "Xvfb did not start"; return 1
        fi
        sleep 0.05
    done
    display=$(tr -d '\n' <"$dir/display")
    export DISPLAY=":$display"

    ./run.sh >"$dir/show.out" 2>&1 &
    show=$!
    # run.sh installs and builds first, and may take minutes on a small machine.
    deadline=$((SECONDS + 900))
    until window=$(xdotool search --onlyvisible --name '^Vantrel - Tollmere$' 2>/dev/null | head -n 1) &&
            [ -n "$window" ]; do
        if ! kill -0 "$show" 2>/dev/null; then
            status=0; wait "$show" || status=$?
            cat "$dir/show.out"; echo "run.sh ended with status $status before the show's window appeared"
            return 1
        fi
        [ $SECONDS -lt $deadline ] || { cat "$dir/show.out"; echo "no window 'Vantrel - Tollmere' in 900 s"; return 1; }
        sleep 0.2
    done
    echo "window $window appeared"

    deadline=$((SECONDS + 60))
    local colours
    # (One word a corner.)
    # shellcheck disable=SC2086
    until colours=$(corners "$window" "$dir") && all_purple $colours; do
        kill -0 "$show" 2>/dev/null || { cat "$dir/show.out"; echo "the show ended before its main scene"; return 1; }
        [ $SECONDS -lt $deadline ] || { echo "no purple main scene in 60 s; the corners were: $colours"; return 1; }
        sleep 0.2
    done
    echo "main scene: corners $colours"

    # The show ends on the press, and its window can be gone before xdotool sends the
    # release, which xdotool then reports as a BadWindow: the show's own status tells.
    xdotool key --window "$window" Escape 2>/dev/null || true
    deadline=$((SECONDS + 10))
    while kill -0 "$show" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || { cat "$dir/show.out"; echo "the show still ran 10 s after Escape"; return 1; }
        sleep 0.1
    done
    status=0
    wait "$show" || status=$?
    show=
    [ "$status" = 0 ] || { cat "$dir/show.out"; echo "exit status $status after Escape, not 0"; return 1; }
    echo "Escape: exit status 0"
    # The test step installed more than run.sh asks for; that run.sh asks for enough to
    # build the show is shown by what its build read.
    tools/package_audit.sh build/release
}

# The Debian packages, as the README's Install section makes them (lintian included), built
# a second time and held to the same bytes and to their fields (tests/package/debs.sh), kept
# as show.deb and capture.deb beside the logs for namespace.sh to install into a root of
# their own.
step_package() {
    local debs show_deb capture_deb
    debs=$(tests/package/debs.sh | tail -n 1)
    read -r show_deb capture_deb <<<"$debs"
    [ -f "$show_deb" ] && [ -f "$capture_deb" ] || { echo "deb.sh named no two packages: '$debs'"; return 1; }
    cp "$show_deb" "$logs/show.deb"
    cp "$capture_deb" "$logs/capture.deb"
    echo "built $(basename "$show_deb") and $(basename "$capture_deb")"
}

# The colours ("r,g,b") five pixels in from the four corners of WINDOW, from one screenshot.
corners() {
    local info x y w h shot=$2/screen.ppm p
    info=$(xwininfo -id "$1") || return 1
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/^ *Width: *//p' <<<"$info")
    h=$(sed -n 's/^ *Height: *//p' <<<"$info")
    xwd -root -silent | convert xwd:- -depth 8 ppm:- >"$shot" || return 1
    for p in "5,5" "$((w - 6)),5" "5,$((h - 6))" "$((w - 6)),$((h - 6))"; do
        convert "$shot" -crop "1x1+$((x + ${p%,*}))+$((y + ${p#*,}))" -depth 8 txt:- |
            sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1,\2,\3/p'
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

if [ "${1:-}" = --step ]; then
    "step_$2"
    exit
fi

for name in "${steps[@]}"; do
    start=$(date +%s.%N)
    status=0
    timeout -k 10 "${limits[$name]}" "$0" --step "$name" >"$logs/$name.log" 2>&1 </dev/null || status=$?
    seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
    if [ "$status" != 0 ]; then
        [ "$status" = 124 ] && echo "(stopped after its limit of ${limits[$name]} s)" >>"$logs/$name.log"
        echo "fresh: $(printf '%-18s' "$name") FAIL  $seconds s (status $status); its last lines:"
        tail -n 60 "$logs/$name.log" | sed 's/^/  /'
        exit 1
    fi
    printf 'fresh: %-18s PASS  %s s\n' "$name" "$seconds"
    # What ctest counted, in its own words.
    grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$logs/$name.log" || true
done

#!/usr/bin/env bash
# Cross-builds the show and all its tests for AArch64 into build/aarch64 and runs them
# under qemu user-mode emulation, on the same kind of private Xvfb screen and PulseAudio
# daemon the native tests use (tests/rig/session.sh). Then runs the AArch64 `demo` once
# end to end: its window appears, the purple main scene comes, and Escape ends it with
# status 0. Prints how long each stage took.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/aarch64
emulator=qemu-aarch64-static
timings=()

stage_start=0
begin() {
    echo "== aarch64: $1"
    stage_name=$1
    stage_start=$(date +%s.%N)
}
end() {
    local seconds
    seconds=$(awk -v a="$stage_start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
    timings+=("$(printf '%-10s %6.1f s' "$stage_name" "$seconds")")
}
report() {
    echo "== aarch64 timings"
    printf '   %s\n' "${timings[@]}"
}
trap report EXIT

begin install
# The host side of the tests (Xvfb, PulseAudio, X clients), then the arm64 side.
tools/install_packages.sh --test
tools/aarch64/install_packages.sh
end

begin configure
# The rig's keeper is the one program of the tests built for this machine: it must become
# the subreaper of the servers a test starts, which qemu's user mode cannot give a program
# it runs (tests/support/CMakeLists.txt).
cmake -S . -B build/aarch64-host -DCMAKE_BUILD_TYPE=Release -DDEMO_TOOLS=OFF >/dev/null
cmake --build build/aarch64-host --target rig_keeper -j"$(nproc)" >/dev/null
# The aarch64 preset: build/aarch64 with cmake/aarch64-linux-gnu.cmake, Release.
cmake --preset aarch64 -DRIG_HOST_KEEPER="$PWD/build/aarch64-host/tests/rig/rig_keeper"
end

begin build
cmake --build --preset aarch64 -j"$(nproc)"
end

begin ctest
# The frame tests of core_tests draw at a held clock (tests/support/show_frames.h), so how
# slowly emulated code runs changes none of their frames: they run once, with no retry.
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure -R '^core_tests\.'
# Emulated code is translated on its first run, which makes the first moments of a test
# far slower than natively and its timing uneven; a test fails only if it fails twice.
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --repeat until-pass:2 \
    -E '^(e2e|core_tests)\.'
end

begin ctest-e2e
# The end-to-end cases one at a time: each starts the emulated show and gives it a second
# or so for start-up, a key or a frame, which emulated it only gets on an otherwise idle
# machine (side by side on 15 cores, five of twenty failed; one at a time on two cores,
# none but the one then left out for a missed curtain peak, which the show now survives).
ctest --test-dir "$build" -j1 --output-on-failure --repeat until-pass:2 \
    -R '^e2e\.'
end

begin e2e
# What was built must really be AArch64 code, or none of the above ran under emulation.
machine=$(readelf -h "$build/demo" | sed -n 's/^ *Machine: *//p')
[ "$machine" = "AArch64" ] || { echo "$build/demo is not AArch64 but '$machine'" >&2; exit 1; }

rig=$PWD/$build/rig/e2e-run
session=tests/rig/session.sh
show_pid=
stop_show() {
    # timeout passes the TERM on to the emulator and kills it 5 s later if it is still there.
    if [ -n "$show_pid" ] && kill -0 "$show_pid" 2>/dev/null; then
        kill -TERM "$show_pid" 2>/dev/null || true
        wait "$show_pid" 2>/dev/null || true
    fi
    show_pid=
}
finish_e2e() {
    stop_show
    "$session" down "$rig" >/dev/null 2>&1 || true
    report
}
trap finish_e2e EXIT
fail() {
    echo "aarch64 e2e: $*" >&2
    [ -s "$rig/show.out" ] && { echo "-- the show printed:" >&2; cat "$rig/show.out" >&2; }
    exit 1
}
on_rig() { "$session" run "$rig" -- "$@"; }

# Where the window is and how big, asked again each time: emulated, the window can be
# seen mapped before the show has moved it to the centre.
geometry() {
    local info
    info=$(on_rig xwininfo -id "$window")
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    width=$(sed -n 's/^ *Width: *//p' <<<"$info")
    height=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

# Colours of points inside the window, one "r,g,b" per point, from one screenshot.
pixels() {
    local shot=$rig/screen.ppm p
    on_rig sh -c 'xwd -root -silent | convert xwd:- -depth 8 ppm:-' >"$shot"
    for p in "$@"; do
        convert "$shot" -crop "1x1+$((x + ${p%,*}))+$((y + ${p#*,}))" -depth 8 txt:- |
            sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1,\2,\3/p'
    done
}
near_purple() { # r,g,b within 3 of the background's 77,0,77
    local r g b
    IFS=, read -r r g b <<<"$1"
    [ $((r > 73 && r < 81 && g < 4 && b > 73 && b < 81)) = 1 ]
}

# One run of the show on a fresh desktop, to its main scene; anything else fails the script.
# However few frames a second the emulated show draws, the first one past the curtain's
# peak brings the main scene.
run_to_main_scene() {
    # A fresh directory for each run, with nothing left from the last.
    "$session" down "$rig" >/dev/null 2>&1 || true
    rm -rf "$rig"
    "$session" up "$rig" --size 1920x1080 || fail "the desktop did not start"
    # Started as the e2e tests start it: the emulator runs the arm64 binary, no -L.
    "$session" run "$rig" -- timeout -k 5 120 "$emulator" "$build/demo" >"$rig/show.out" 2>&1 &
    show_pid=$!

    window=
    for _ in $(seq 1 600); do
        window=$(on_rig xdotool search --onlyvisible --name '^Vantrel - Tollmere$' 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && break
        kill -0 "$show_pid" 2>/dev/null || fail "the show ended before its window appeared"
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window titled 'Vantrel - Tollmere' within 60 s"
    echo "window $window appeared"

    # The curtain takes pi seconds of the show's own time; screenshots cost the emulated
    # show CPU time it needs for its frames, so none are taken before it can have ended.
    sleep 4
    local corners=("5,5" "1018,5" "5,760" "1018,760" "512,384") seen c all
    for _ in $(seq 1 20); do
        kill -0 "$show_pid" 2>/dev/null || fail "the show ended before the main scene"
        geometry
        [ "$width" = 1024 ] && [ "$height" = 768 ] || fail "window is ${width}x${height}, not 1024x768"
        mapfile -t seen < <(pixels "${corners[@]}")
        all=1
        for c in "${seen[@]:0:4}"; do near_purple "$c" || all=0; done
        if [ ${#seen[@]} = 5 ] && [ $all = 1 ]; then
            echo "main scene: corners ${seen[*]:0:4} of the window at $x,$y"
            return 0
        fi
        sleep 1
    done
    fail "no purple main scene; the corners and the middle were: ${seen[*]}"
}

run_to_main_scene

# The show ends on the press, and its window can be gone before xdotool sends the release,
# which xdotool then reports as a BadWindow: the show's own status tells.
on_rig xdotool key --window "$window" Escape 2>/dev/null || true
deadline=$((SECONDS + 30))
while kill -0 "$show_pid" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the emulated show still ran 30 s after Escape"
    sleep 0.1
done
status=0
wait "$show_pid" || status=$?
show_pid=
[ "$status" = 0 ] || fail "exit status $status after Escape, not 0"
[ -s "$rig/show.out" ] && fail "the show printed something"
echo "Escape: exit status 0"
end

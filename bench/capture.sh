#!/usr/bin/env bash
# The capture program's figures: how fast it records the show, and where its time goes.
# Each round captures CAPTURE_SECONDS (60) of the show at 60 frames a second to .mp4 on a
# private X server of capture's own, as on a headless machine, under a probe
# (bench/capture/frame_share_probe.cpp) that times each frame's drawing and read-back;
# first on every core, then on two (taskset), then at 1080p (--size) on every core, the
# frames drawn at 1920x1080 with the picture fitted in. Also measures when the live show
# draws its first frame, which capture's first frame time stands for. Ends with
# "name: value" lines.
#
#   bench/capture.sh [BUILD_DIR]   (BUILD_DIR already built by bench/build.sh; else it builds)
#
# CAPTURE_ROUNDS (3), CAPTURE_ROUNDS_2_CORES (1) and CAPTURE_ROUNDS_1080P (1) set how many
# captures each figure takes its median from; FIRST_FRAME_ROUNDS (9) the show's starts.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/desktop.sh
. "$here/desktop.sh"

seconds=${CAPTURE_SECONDS:-60}
rounds=${CAPTURE_ROUNDS:-3}
rounds_2=${CAPTURE_ROUNDS_2_CORES:-1}
rounds_1080p=${CAPTURE_ROUNDS_1080P:-1}
first_frame_rounds=${FIRST_FRAME_ROUNDS:-9}
build=${1:-}
if [ -z "$build" ]; then
    build=$bench_root/build/bench
    echo "Building the Release show, capture and the benchmarks in $build"
    "$here/build.sh" "$build"
fi
probes=$build/bench
work=$(mktemp -d /tmp/demo-capture-bench.XXXXXX)
trap 'desktop_down "$work/desktop"; rm -rf "$work"' EXIT

fail() {
    echo "bench: $*" >&2
    exit 1
}

# capture_round LABEL [taskset -c CPUS]: one capture under the probe, its report kept;
# the words in capture_options are passed to capture.
capture_options=()
capture_round() {
    local label=$1 i=$2
    shift 2
    rm -f "$work/report" "$work/show.mp4"
    env -u DISPLAY PROBE_OUT="$work/report" LD_PRELOAD="$probes/capture/frame_share_probe.so" \
        "$@" "$probes/show/exec_stamp" "$build/capture" "${capture_options[@]}" --seconds "$seconds" --fps 60 \
        "$work/show.mp4" || fail "capture failed"
    [ -s "$work/show.mp4" ] || fail "capture wrote no file"
    awk -v s="$seconds" -v i="$i" -v label="$label" -v out="$work/$label" '{ v[$1] = $2 } END {
        if (v["status"] != 0 || v["frames"] != s * 60) exit 1
        speed = s / (v["wall_ns"] / 1e9)
        share = v["draw_read_ns"] / v["wall_ns"]
        printf "%.6g %.6g\n", speed, share >> out
        printf "  round %d, %s: %.1f s wall, %.2f show s a wall s; start-up %.2f s, frames %.1f s (%.2f ms a frame drawing and reading back), ffmpeg finishing %.2f s\n",
            i, label, v["wall_ns"] / 1e9, speed, v["first_frame_ns"] / 1e9,
            (v["last_frame_ns"] - v["first_frame_ns"]) / 1e9, v["draw_read_ns"] / v["frames"] / 1e6,
            (v["wall_ns"] - v["last_frame_ns"]) / 1e9 }' "$work/report" ||
        fail "the probe's report is incomplete"
}

echo "When the live show draws its first frame (GLFW's timer, with a sound server):"
desktop_up "$work/desktop"
for ((i = 1; i <= first_frame_rounds; i++)); do
    rm -f "$work/first"
    PROBE_OUT=$work/first LD_PRELOAD=$probes/capture/first_frame_time_probe.so "$build/demo" ||
        fail "the show did not reach its first frame"
    figure first_frame_time_s "$work/first" >>"$work/first_frames"
done
desktop_down "$work/desktop"
unset DISPLAY PULSE_SERVER
show_first_frame=$(median <"$work/first_frames")
echo "  median $show_first_frame s of $first_frame_rounds starts; capture draws its first at 0.125 s"

echo "Capture, ${seconds} s at 60 frames a second to .mp4, $(nproc) cores (load before: $(cut -d' ' -f1 /proc/loadavg)):"
for ((i = 1; i <= rounds; i++)); do capture_round all_cores "$i"; done
echo "Capture on two cores (taskset -c 0,1):"
for ((i = 1; i <= rounds_2; i++)); do capture_round two_cores "$i" taskset -c 0,1; done
echo "Capture at 1080p (--size 1080p), $(nproc) cores:"
capture_options=(--size 1080p)
for ((i = 1; i <= rounds_1080p; i++)); do capture_round at_1080p "$i"; done

column() { cut -d' ' -f"$1" "$work/$2" | median; }
cat <<FIGURES
capture_speed: $(column 1 all_cores | awk '{ printf "%.2f", $1 }')
capture_speed_2_cores: $(column 1 two_cores | awk '{ printf "%.2f", $1 }')
capture_frame_share: $(column 2 all_cores | awk '{ printf "%.3f", $1 }')
capture_frame_share_2_cores: $(column 2 two_cores | awk '{ printf "%.3f", $1 }')
capture_speed_1080p: $(column 1 at_1080p | awk '{ printf "%.2f", $1 }')
FIGURES

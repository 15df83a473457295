#!/usr/bin/env bash
# The capture program's figures: how fast it records the show, where its time goes, and how
# close its .mp4 comes to the lossless frames; each beside the same figures of the capture
# program as it was before its frame pipeline was made faster (CAPTURE_BASELINE, built from
# the repository's history), measured in the same run, rounds taking turns.
#
# Each round captures CAPTURE_SECONDS (60) of the show at 60 frames a second to .mp4 on a
# private X server of capture's own, as on a headless machine: first on every core as
# capture chooses (drawn in spans by processes of its own, one for every two cores), timed
# from outside; then on every core in one process (--jobs 1) and on two cores (taskset,
# where capture chooses one process itself) under a probe
# (bench/capture/frame_share_probe.cpp) that splits the drawing process's wall time into
# drawing, reading back, waiting for the encoder and the rest; then at 1080p (--size) on
# every core, the frames drawn at 1920x1080 with the picture fitted in. The quality is the PSNR and SSIM (ffmpeg's psnr and ssim filters, in RGB)
# of each .mp4 against a lossless .mkv of the same span, and the .mp4's size. Also measures
# when the live show draws its first frame, which capture's first frame time stands for.
# Then what a frame before --start costs against a frame kept, and capture's CPU while its
# ffmpeg is held up (stopped), against its CPU while drawing.
# Ends with "name: value" lines. First of all it times the frame conversion alone, a 1080p
# frame on one core on each instruction set, against the conversion as it was
# (bench/capture/yuv_frame_bench.cpp; its baseline is built from the history by cmake).
#
#   bench/capture.sh [BUILD_DIR]   (BUILD_DIR already built by bench/build.sh; else it builds)
#
# CAPTURE_ROUNDS (3), CAPTURE_ROUNDS_2_CORES (1) and CAPTURE_ROUNDS_1080P (1) set how many
# captures each figure takes its median from; FIRST_FRAME_ROUNDS (9) the show's starts;
# YUV_FRAME_ROUNDS (9) and YUV_FRAME_FRAMES (30) the conversion's rounds and its frames a
# round. CAPTURE_BASELINE (2a68511) is the revision compared with; without the repository's
# history the comparison is left out.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/desktop.sh
. "$here/desktop.sh"

seconds=${CAPTURE_SECONDS:-60}
rounds=${CAPTURE_ROUNDS:-3}
rounds_2=${CAPTURE_ROUNDS_2_CORES:-1}
rounds_1080p=${CAPTURE_ROUNDS_1080P:-1}
first_frame_rounds=${FIRST_FRAME_ROUNDS:-9}
yuv_rounds=${YUV_FRAME_ROUNDS:-9}
yuv_frames=${YUV_FRAME_FRAMES:-30}
baseline_rev=${CAPTURE_BASELINE:-2a68511}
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

# The baseline: capture as it was at $baseline_rev, built with the same flags.
programs=(new)
declare -A capture_of=([new]=$build/capture)
if git -C "$bench_root" cat-file -e "$baseline_rev^{commit}" 2>/dev/null; then
    mkdir "$work/baseline"
    git -C "$bench_root" archive "$baseline_rev" | tar -x -C "$work/baseline"
    cmake -S "$work/baseline" -B "$work/baseline/build" -DCMAKE_BUILD_TYPE=Release \
        -DDEMO_TESTS=OFF -DDEMO_TOOLS=OFF >/dev/null
    cmake --build "$work/baseline/build" -j"$(nproc)" --target capture >/dev/null
    capture_of[baseline]=$work/baseline/build/capture
    programs+=(baseline)
    echo "Baseline: capture at $baseline_rev (x264 medium, CRF 18, ffmpeg's scaler, RGB read-back)"
else
    echo "Baseline: $baseline_rev is not in this repository's history; no comparison"
fi

# capture_round PROGRAM LABEL ROUND [taskset -c CPUS]: one capture under the probe, its
# figures appended to $work/PROGRAM.LABEL, the file kept as $work/PROGRAM.LABEL.mp4; the
# words in capture_options are passed to capture.
capture_options=()
capture_round() {
    local program=$1 label=$2 i=$3
    shift 3
    rm -f "$work/report" "$work/show.mp4"
    env -u DISPLAY PROBE_OUT="$work/report" LD_PRELOAD="$probes/capture/frame_share_probe.so" \
        "$@" "$probes/show/exec_stamp" "${capture_of[$program]}" "${capture_options[@]}" --seconds "$seconds" --fps 60 \
        "$work/show.mp4" || fail "capture ($program) failed"
    [ -s "$work/show.mp4" ] || fail "capture ($program) wrote no file"
    mv "$work/show.mp4" "$work/$program.$label.mp4"
    awk -v s="$seconds" -v i="$i" -v name="$program, $label" -v out="$work/$program.$label" '
        { v[$1] = $2 } END {
        if (v["status"] != 0 || v["frames"] != s * 60) exit 1
        wall = v["wall_ns"]
        rest = wall - v["draw_ns"] - v["read_ns"] - v["wait_ns"]
        if (rest < 0) exit 1
        speed = s / (wall / 1e9)
        printf "%.6g %.6g %.6g %.6g %.6g\n", speed, v["draw_ns"] / wall, v["read_ns"] / wall,
            v["wait_ns"] / wall, rest / wall >> out
        ms = 1e6 * v["frames"]
        printf "  round %d, %s: %.1f s wall, %.2f show s a wall s; a frame: drawing %.2f ms, reading back %.2f ms, waiting for the encoder %.2f ms; start-up %.2f s, ffmpeg finishing %.2f s\n",
            i, name, wall / 1e9, speed, v["draw_ns"] / ms, v["read_ns"] / ms, v["wait_ns"] / ms,
            v["first_frame_ns"] / 1e9, (wall - v["last_frame_ns"]) / 1e9 }' "$work/report" ||
        fail "the probe's report is incomplete"
}

# timed_round PROGRAM LABEL ROUND: one capture as capture chooses to make it, timed from
# exec to exit; its speed appended to $work/PROGRAM.LABEL, the file kept as
# $work/PROGRAM.LABEL.mp4. No probe: each process drawing a span would report its own.
timed_round() {
    local program=$1 label=$2 i=$3 started ended
    rm -f "$work/show.mp4"
    started=$(date +%s%N)
    env -u DISPLAY "${capture_of[$program]}" "${capture_options[@]}" --seconds "$seconds" --fps 60 \
        "$work/show.mp4" || fail "capture ($program) failed"
    ended=$(date +%s%N)
    [ -s "$work/show.mp4" ] || fail "capture ($program) wrote no file"
    mv "$work/show.mp4" "$work/$program.$label.mp4"
    awk -v s="$seconds" -v ns=$((ended - started)) -v i="$i" -v name="$program, $label" \
        -v out="$work/$program.$label" 'BEGIN {
        speed = s / (ns / 1e9)
        printf "%.6g\n", speed >> out
        printf "  round %d, %s: %.1f s wall, %.2f show s a wall s\n", i, name, ns / 1e9, speed }'
}

echo "The frame conversion, a 1080p frame on one core, each instruction set and the baseline in turn:"
"$probes/capture/yuv_frame_bench" "$yuv_rounds" "$yuv_frames" >"$work/yuv_frame" ||
    fail "the frame conversion's benchmark failed"
sed -n 's/^yuv_frame_ms_\([a-z0-9_]*\): /  \1: /p' "$work/yuv_frame" | sed 's/$/ ms/'
grep -q '^yuv_frame_ms_baseline:' "$work/yuv_frame" ||
    echo "  (no baseline: the revision it is built from is not in this repository's history)"

echo "When the live show draws its first frame (GLFW's timer, with a sound server):"
desktop_up "$work/desktop"
for ((i = 1; i <= first_frame_rounds; i++)); do
    rm -f "$work/first"
    PROBE_OUT=$work/first LD_PRELOAD=$probes/capture/first_frame_time_probe.so "$build/demo" ||
        fail "the show did not reach its first frame"
    figure first_frame_time_s "$work/first" >>"$work/first_frames"
done
desktop_down "$work/desktop"
show_first_frame=$(median <"$work/first_frames")
echo "  median $show_first_frame s of $first_frame_rounds starts; capture draws its first at 0.125 s"

echo "Capture, ${seconds} s at 60 frames a second to .mp4, $(nproc) cores (load before: $(cut -d' ' -f1 /proc/loadavg)):"
# The baseline draws in one process only: under the probe, like today's with --jobs 1.
for ((i = 1; i <= rounds; i++)); do
    timed_round new all_cores "$i"
    capture_options=(--jobs 1)
    capture_round new one_process "$i"
    capture_options=()
    [ -z "${capture_of[baseline]:-}" ] || capture_round baseline all_cores "$i"
done
echo "Capture on two cores (taskset -c 0,1):"
for ((i = 1; i <= rounds_2; i++)); do
    for p in "${programs[@]}"; do capture_round "$p" two_cores "$i" taskset -c 0,1; done
done
# The baseline has no --size: at 1080p only today's capture is measured.
echo "Capture at 1080p (--size 1080p), $(nproc) cores:"
capture_options=(--size 1080p)
for ((i = 1; i <= rounds_1080p; i++)); do timed_round new at_1080p "$i"; done
capture_options=()

# held_round ROUND: capture's CPU (every thread's, from /proc/PID/stat) over three seconds
# while it draws and encodes a long .mp4 in one process, then over three seconds while its
# ffmpeg is stopped (SIGSTOP), once the pipe and the frame slots are full; each as cores'
# worth (CPU seconds a wall second), appended to $work/held. Asleep, the drawing wakes ten
# times a second to look for a stop; a wait that spun would keep a core busy.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
held_round() {
    local i=$1 pid ffmpeg="" a b c d t0 t1 t2 t3 tick
    tick=$(getconf CLK_TCK)
    env -u DISPLAY "$build/capture" --jobs 1 --seconds 600 --fps 60 "$work/held.mp4" &
    pid=$!
    for _ in $(seq 200); do
        ffmpeg=$(pgrep -P "$pid" -x ffmpeg || true)
        [ -n "$ffmpeg" ] && [ -n "$(find "$work" -maxdepth 1 -name '.held.mp4.capture-*' -size +100k)" ] && break
        sleep 0.1
    done
    [ -n "$ffmpeg" ] || fail "capture started no ffmpeg"
    a=$(cpu_ticks "$pid") t0=$(date +%s%N)
    sleep 3
    b=$(cpu_ticks "$pid") t1=$(date +%s%N)
    kill -STOP "$ffmpeg"
    sleep 1
    c=$(cpu_ticks "$pid") t2=$(date +%s%N)
    sleep 3
    d=$(cpu_ticks "$pid") t3=$(date +%s%N)
    kill -CONT "$ffmpeg"
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v a="$a" -v b="$b" -v c="$c" -v d="$d" -v t0="$t0" -v t1="$t1" -v t2="$t2" -v t3="$t3" \
        -v tick="$tick" -v i="$i" -v out="$work/held" 'BEGIN {
        drawing = (b - a) / tick / ((t1 - t0) / 1e9)
        held = (d - c) / tick / ((t3 - t2) / 1e9)
        printf "%.6g %.6g\n", drawing, held >> out
        printf "  round %d: %.3f cores while drawing, %.4f while its ffmpeg is stopped\n", i, drawing, held }'
}
echo "Capture's CPU while its encoder is behind (ffmpeg stopped), against its CPU while drawing:"
for ((i = 1; i <= rounds; i++)); do held_round "$i" 2>/dev/null; done

# lead_in_round ROUND: what a frame before --start costs (drawn into a single pixel and
# dropped) against a frame kept (drawn, read back, encoded), in one process: the wall time
# of a capture of one frame at LEAD_IN_SECONDS (20) in, and of LEAD_IN_SECONDS from the start,
# each less that of one frame from the start, a frame each; appended to $work/lead_in as ms.
# The spans' plan counts on the ratio (lead_in_cost in src/capture/span_capture.cpp), and
# a late --start takes the lead-in's cost times its frames.
lead_in_seconds=${LEAD_IN_SECONDS:-20}
wall_ms() {
    local started ended
    started=$(date +%s%N)
    env -u DISPLAY "$build/capture" --jobs 1 --fps 60 "$@" "$work/lead_in.mkv" ||
        fail "capture $* failed"
    ended=$(date +%s%N)
    echo $(((ended - started) / 1000000))
}
lead_in_round() {
    local i=$1 one late long
    one=$(wall_ms --seconds 0.01)
    late=$(wall_ms --start "$lead_in_seconds" --seconds 0.01)
    long=$(wall_ms --seconds "$lead_in_seconds")
    awk -v one="$one" -v late="$late" -v long="$long" -v n=$((lead_in_seconds * 60)) -v i="$i" \
        -v out="$work/lead_in" 'BEGIN {
        lead = (late - one) / n; kept = (long - one) / n
        printf "%.6g %.6g\n", lead, kept >> out
        printf "  round %d: %.3f ms a frame before the start, %.3f ms a frame kept\n", i, lead, kept }'
}
echo "A frame before --start against a frame kept, $lead_in_seconds s of frames, one process:"
for ((i = 1; i <= rounds; i++)); do lead_in_round "$i"; done

# The .mp4s against the lossless frames, both turned into RGB the same way (BT.709, limited
# range, chroma interpolated to full size) and paired by frame number.
env -u DISPLAY "$build/capture" --seconds "$seconds" --fps 60 "$work/lossless.mkv" ||
    fail "the lossless capture failed"
quality() {
    local out
    out=$(ffmpeg -nostdin -hide_banner -i "$1" -i "$work/lossless.mkv" -lavfi "
        [0:v]settb=1/60,setpts=N,scale=in_color_matrix=bt709:in_range=tv:flags=accurate_rnd+full_chroma_int,format=gbrp,split[a1][a2];
        [1:v]settb=1/60,setpts=N,format=gbrp,split[b1][b2];
        [a1][b1]psnr;[a2][b2]ssim" -f null - 2>&1) || fail "ffmpeg could not compare $1"
    local psnr ssim
    psnr=$(sed -n 's/.*PSNR.* average:\([0-9.]*\).*/\1/p' <<<"$out")
    ssim=$(sed -n 's/.*SSIM.* All:\([0-9.]*\).*/\1/p' <<<"$out")
    [ -n "$psnr" ] && [ -n "$ssim" ] || fail "no PSNR or SSIM for $1"
    echo "$psnr $ssim $(stat -c %s "$1")"
}
echo "The .mp4s of the last all-core round against the lossless .mkv of the same span:"
for p in "${programs[@]}"; do
    quality "$work/$p.all_cores.mp4" >"$work/$p.quality"
    read -r psnr ssim bytes <"$work/$p.quality"
    echo "  $p: PSNR $psnr dB, SSIM $ssim, $bytes bytes"
done

column() { cut -d' ' -f"$1" "$work/$2" | median; }
# figures PROGRAM SUFFIX SHARES: the "name: value" lines of one program's captures, the
# frame shares on every core from its rounds labelled SHARES.
figures() {
    local p=$1 s=$2 shares=$3
    cat <<FIGURES
capture_speed$s: $(column 1 "$p.all_cores" | awk '{ printf "%.2f", $1 }')
capture_speed_2_cores$s: $(column 1 "$p.two_cores" | awk '{ printf "%.2f", $1 }')
capture_frame_share_draw$s: $(column 2 "$p.$shares" | awk '{ printf "%.3f", $1 }')
capture_frame_share_read$s: $(column 3 "$p.$shares" | awk '{ printf "%.3f", $1 }')
capture_frame_share_wait$s: $(column 4 "$p.$shares" | awk '{ printf "%.3f", $1 }')
capture_frame_share_rest$s: $(column 5 "$p.$shares" | awk '{ printf "%.3f", $1 }')
capture_frame_share_draw_2_cores$s: $(column 2 "$p.two_cores" | awk '{ printf "%.3f", $1 }')
capture_frame_share_read_2_cores$s: $(column 3 "$p.two_cores" | awk '{ printf "%.3f", $1 }')
capture_frame_share_wait_2_cores$s: $(column 4 "$p.two_cores" | awk '{ printf "%.3f", $1 }')
capture_frame_share_rest_2_cores$s: $(column 5 "$p.two_cores" | awk '{ printf "%.3f", $1 }')
capture_mp4_psnr_db$s: $(cut -d' ' -f1 "$work/$p.quality" | awk '{ printf "%.3f", $1 }')
capture_mp4_ssim$s: $(cut -d' ' -f2 "$work/$p.quality" | awk '{ printf "%.5f", $1 }')
capture_mp4_bytes$s: $(cut -d' ' -f3 "$work/$p.quality")
FIGURES
}
figures new "" one_process
cat <<FIGURES
capture_lead_in_ms_per_frame: $(column 1 lead_in | awk '{ printf "%.3f", $1 }')
capture_kept_ms_per_frame: $(column 2 lead_in | awk '{ printf "%.3f", $1 }')
capture_lead_in_vs_kept: $(awk -v a="$(column 1 lead_in)" -v b="$(column 2 lead_in)" 'BEGIN { printf "%.3f", a / b }')
capture_cpu_drawing: $(column 1 held | awk '{ printf "%.3f", $1 }')
capture_cpu_encoder_behind: $(column 2 held | awk '{ printf "%.4f", $1 }')
capture_cpu_encoder_behind_vs_drawing: $(awk -v a="$(column 2 held)" -v b="$(column 1 held)" 'BEGIN { printf "%.4f", a / b }')
FIGURES
echo "capture_speed_one_process: $(column 1 new.one_process | awk '{ printf "%.2f", $1 }')"
echo "capture_speed_1080p: $(column 1 new.at_1080p | awk '{ printf "%.2f", $1 }')"
if [ -n "${capture_of[baseline]:-}" ]; then
    figures baseline _baseline all_cores
    ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
    cat <<FIGURES
capture_speed_vs_baseline: $(ratio "$(column 1 new.all_cores)" "$(column 1 baseline.all_cores)")
capture_speed_2_cores_vs_baseline: $(ratio "$(column 1 new.two_cores)" "$(column 1 baseline.two_cores)")
capture_mp4_bytes_vs_baseline: $(ratio "$(cut -d' ' -f3 "$work/new.quality")" "$(cut -d' ' -f3 "$work/baseline.quality")")
FIGURES
fi
cat "$work/yuv_frame"

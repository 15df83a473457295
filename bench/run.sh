#!/usr/bin/env bash
# Every benchmark of the show, each against its baseline measured in the same run: the show
# and a bare GLFW window (bench/show/bare_window.cpp) take turns on one private desktop,
# several rounds, and each figure comes from the medians; the web page's figures
# (bench/web.sh) come last, its CPU a frame against the show's. Ends with one "name: value"
# line per figure.
#
#   bench/run.sh [--short]
#
# --short measures each figure once (one round of each, 2 s of sound, 5 s of capture), as
# ./test.sh runs it to keep the benchmarks working; its figures are too noisy to compare.
# ROUNDS (5), STARTUP_ROUNDS (9), ALLOC_ROUNDS (3), AUDIO_ROUNDS (3), AUDIO_SECONDS (10) and
# IN_STEP_SECONDS (60)
# change how long it measures; PROBE_START (4) and PROBE_SECONDS (3) place the steady
# stretch of each run, in seconds from its first frame (the curtain is over after pi);
# bench/capture.sh's own settings (CAPTURE_ROUNDS...) pass through to it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/desktop.sh
. "$here/desktop.sh"

if [ "${1:-}" = --short ]; then
    : "${ROUNDS:=1}" "${STARTUP_ROUNDS:=1}" "${ALLOC_ROUNDS:=1}" "${AUDIO_ROUNDS:=1}"
    : "${AUDIO_SECONDS:=2}" "${PROBE_SECONDS:=1}" "${IN_STEP_SECONDS:=10}"
    export CAPTURE_SECONDS=${CAPTURE_SECONDS:-5} CAPTURE_ROUNDS=${CAPTURE_ROUNDS:-1}
    export FIRST_FRAME_ROUNDS=${FIRST_FRAME_ROUNDS:-1}
    export YUV_FRAME_ROUNDS=${YUV_FRAME_ROUNDS:-1} YUV_FRAME_FRAMES=${YUV_FRAME_FRAMES:-5}
    export WEB_ROUNDS=${WEB_ROUNDS:-1} WEB_SECONDS=${WEB_SECONDS:-1}
elif [ $# -gt 0 ]; then
    echo "usage: bench/run.sh [--short]" >&2
    exit 2
fi
rounds=${ROUNDS:-5}
startup_rounds=${STARTUP_ROUNDS:-9}
alloc_rounds=${ALLOC_ROUNDS:-3}
audio_rounds=${AUDIO_ROUNDS:-3}
audio_seconds=${AUDIO_SECONDS:-10}
in_step_seconds=${IN_STEP_SECONDS:-60}
export PROBE_START=${PROBE_START:-4} PROBE_SECONDS=${PROBE_SECONDS:-3}

build=$bench_root/build/bench
probes=$build/bench/show
show=$build/demo
bare=$probes/bare_window
declare -A title=([$show]="Vantrel - Tollmere" [$bare]="Bare window")
declare -A label=([$show]=show [$bare]=bare)

echo "Building the Release show and the benchmarks in $build"
"$here/build.sh" "$build"

work=$(mktemp -d /tmp/demo-bench.XXXXXX)
trap 'desktop_down "$work/desktop"; desktop_down "$work/in_step_desktop"; rm -rf "$work"' EXIT
desktop_up "$work/desktop"

fail() {
    echo "bench: $*" >&2
    exit 1
}

# probe_run PROBE PROGRAM REPORT [VAR=VALUE...]: one run of PROGRAM under the probe, closed
# with Escape once the probe has written REPORT; anything but exit status 0 fails the run.
probe_run() {
    local probe=$1 program=$2 report=$3
    shift 3
    rm -f "$report"
    env "$@" PROBE_OUT="$report" LD_PRELOAD="$probes/$probe.so" "$program" \
        2>>"${probe_stderr:-$work/stderr}" &
    local pid=$!
    local limit=$((PROBE_START + PROBE_SECONDS + 60))
    local deadline=$((SECONDS + limit))
    # A program that has ended will write no report: say how it ended rather than wait.
    until [ -e "$report" ]; do
        if ended "$pid" && [ ! -e "$report" ]; then
            await_exit "$pid" 1
            tail -n 20 "${probe_stderr:-$work/stderr}" | sed 's/^/  | /' >&2
            fail "${label[$program]}: ended with status $exit_status before $probe wrote its report"
        fi
        if [ $SECONDS -ge $deadline ]; then
            tail -n 20 "${probe_stderr:-$work/stderr}" | sed 's/^/  | /' >&2
            fail "${label[$program]}: $probe wrote no report in $limit s"
        fi
        sleep 0.1
    done
    if [ -n "${smaps_copy:-}" ]; then cp "/proc/$pid/smaps" "$smaps_copy"; fi
    close_program "$pid" "${title[$program]}" 30 || fail "${label[$program]}: did not close on Escape"
    await_exit "$pid" 30
    [ "$exit_status" = 0 ] || fail "${label[$program]} exited with status $exit_status"
}

# in_turn N COMMAND: COMMAND show and COMMAND bare, N times, the order swapped every round
# so that neither always runs first.
in_turn() {
    local n=$1 i
    shift
    for ((i = 1; i <= n; i++)); do
        if ((i % 2)); then "$@" "$show" "$i"; "$@" "$bare" "$i"; else "$@" "$bare" "$i"; "$@" "$show" "$i"; fi
    done
}

frame_round() {
    local program=$1 i=$2 report=$work/frame
    local name=${label[$program]}
    smaps_copy=$work/$name.smaps probe_run frame_cpu_probe "$program" "$report"
    figure cpu_ns_per_frame "$report" >>"$work/$name.cpu"
    figure peak_rss_kib "$report" >>"$work/$name.rss"
    figure own_threads_cpu_percent "$report" >>"$work/$name.own"
    awk -v i="$i" -v name="$name" '{ v[$1] = $2 } END {
        printf "  round %d %s: %.3f ms CPU a frame, %.0f frames/s, peak RSS %d KiB\n", i, name,
            v["cpu_ns_per_frame"] / 1e6, 1e9 / v["wall_ns_per_frame"], v["peak_rss_kib"] }' "$report"
}

startup_round() {
    local program=$1 i=$2 report=$work/startup
    rm -f "$report"
    PROBE_OUT=$report LD_PRELOAD=$probes/first_swap_probe.so "$probes/exec_stamp" "$program" \
        2>>"$work/stderr" || fail "${label[$program]} did not reach its first frame"
    figure startup_ns "$report" >>"$work/${label[$program]}.startup"
    awk -v i="$i" -v name="${label[$program]}" \
        '{ printf "  round %d %s: %.1f ms\n", i, name, $2 / 1e6 }' "$report"
}

alloc_round() {
    local program=$1 i=$2 report=$work/alloc
    probe_run alloc_probe "$program" "$report"
    local name=${label[$program]}
    figure main_thread_allocations_per_frame "$report" >>"$work/$name.alloc_main"
    figure other_thread_allocations_per_frame "$report" >>"$work/$name.alloc_other"
    awk '{ v[$1] = $2 } END {
        print (v["main_thread_allocations"] + v["other_thread_allocations"]) / v["frames"] }' \
        "$report" >>"$work/$name.alloc"
}

echo "CPU a frame and peak resident memory, steady ${PROBE_SECONDS} s from ${PROBE_START} s:"
in_turn "$rounds" frame_round
echo "  where the show's resident memory exceeds the bare window's (last round):"
"$here/rss_difference.sh" "$work/show.smaps" "$work/bare.smaps" | sed 's/^/    /'
echo "Start-up, exec to first swap:"
in_turn "$startup_rounds" startup_round
echo "Heap allocations in the steady stretch:"
in_turn "$alloc_rounds" alloc_round

# Where the show's frames allocate: the first caller of malloc outside the C and C++
# runtimes, and the show's function that led there.
probe_stderr=$work/trace probe_run alloc_probe "$show" "$work/alloc" ALLOC_PROBE_TRACE=300
"$here/alloc_callers.sh" "$show" <"$work/trace" >"$work/callers"
desktop_down "$work/desktop"

m() { median <"$work/$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", a / b }'; }
frame_cost_ratio=$(ratio "$(m show.cpu)" "$(m bare.cpu)")
rss_ratio=$(ratio "$(m show.rss)" "$(m bare.rss)")
startup_ratio=$(ratio "$(m show.startup)" "$(m bare.startup)")
# What the show's frames allocate beyond a bare window's clear, swap and poll on the same
# driver: Xlib's replies for the swap are there for any window, the rest is the show's doing
# (its own code's, or the libraries' it calls, as the callers below tell apart).
allocations_per_frame=$(awk -v a="$(m show.alloc)" -v b="$(m bare.alloc)" 'BEGIN { printf "%.2f\n", a - b }')
for name in show bare; do
    printf '  %s: %.2f a frame on the main thread, %.3f on other threads\n' "$name" \
        "$(m $name.alloc_main)" "$(m $name.alloc_other)"
done
echo "  callers of the show's allocations ($(wc -l <"$work/callers") sampled in the steady stretch):"
sort "$work/callers" | uniq -c | sort -rn | sed 's/^/    /'

# The sound benchmark plays the show's own start-up, thread and write callback against a
# floor client, on a server of its own; its figures are CPU per second of playback.
echo "Sound: the show's audio thread and the server (bench/audio), ${audio_seconds} s a client:"
for ((i = 1; i <= audio_rounds; i++)); do
    "$build/bench/audio/audio_stream_bench" "$audio_seconds" >"$work/audio" ||
        fail "the sound benchmark failed"
    awk -F': ' '{ v[$1] = $2 } END {
        printf "%.6g %.6g\n", 100 * (v["show_client_cpu_per_s"] + v["show_server_cpu_per_s"]),
            100 * (v["floor_client_cpu_per_s"] + v["floor_server_cpu_per_s"]) }' "$work/audio" |
        tee -a "$work/audio_rounds" |
        awk -v i="$i" '{ printf "  round %d: show %.3f %%, floor %.3f %% of one core\n", i, $1, $2 }'
done
audio_cpu_percent=$(cut -d' ' -f1 "$work/audio_rounds" | median | awk '{ printf "%.3f\n", $1 }')
printf '  in the show itself: its audio thread alone %.3f %% of one core\n' "$(m show.own)"

# Picture against music as a viewer meets them, measured from outside the show as its test
# does (tests/support/in_step.h): every 5 s of a minute after the curtain began.
# On a desktop of its own: the one above is down by now.
echo "Picture minus music (bench/in_step), ${in_step_seconds} s:"
desktop_up "$work/in_step_desktop"
"$build/bench/in_step/in_step_bench" "$show" "$in_step_seconds" >"$work/in_step" ||
    fail "the picture-against-music benchmark failed"
desktop_down "$work/in_step_desktop"
grep -v '^[a-z_0-9]*: ' "$work/in_step" | sed 's/^/  /'

echo "Size of the stripped show:"
strip -o "$work/demo.stripped" "$show"
binary_bytes=$(stat -c %s "$work/demo.stripped")
"$here/size_report.sh" "$show" "$work/demo.stripped" "$build/proposed" | sed 's/^/  /'

# The capture program's figures come from a run of its own (bench/capture.sh), on its own X
# server, after the show's desktop is down.
echo "Capture (bench/capture.sh):"
"$here/capture.sh" "$build" >"$work/capture" || fail "the capture benchmark failed"
grep -v '^[a-z_0-9]*: ' "$work/capture" | sed 's/^/  /'

# The web page (bench/web.sh), its CPU a frame against the show's measured above.
echo "Web page (bench/web.sh):"
"$here/web.sh" "$(m show.cpu)" >"$work/web" || fail "the web benchmark failed"
grep -v '^[a-z_0-9]*: ' "$work/web" | sed 's/^/  /'

# Every figure must have been measured: a probe that reports nothing, or a zero baseline,
# would otherwise print an empty or infinite ratio and pass unnoticed.
for value in "$frame_cost_ratio" "$allocations_per_frame" "$startup_ratio" \
    "$audio_cpu_percent" "$rss_ratio" "$binary_bytes"; do
    awk -v v="$value" 'BEGIN { exit !(v ~ /^-?[0-9]+(\.[0-9]+)?$/) }' ||
        fail "a figure was not measured: '$value'"
done
for name in capture_speed capture_speed_2_cores capture_frame_share_draw capture_frame_share_read \
    capture_frame_share_wait capture_frame_share_rest capture_mp4_psnr_db capture_mp4_ssim \
    capture_speed_one_process capture_speed_1080p yuv_frame_ms capture_cpu_encoder_behind_vs_drawing \
    capture_lead_in_vs_kept; do
    grep -Eq "^$name: [0-9]+(\.[0-9]+)?$" "$work/capture" ||
        fail "a figure was not measured: $name"
done
for name in native_offset_median_ms native_offset_worst_ms native_drift_ms_per_minute; do
    grep -Eq "^$name: -?[0-9]+(\.[0-9]+)?$" "$work/in_step" || fail "a figure was not measured: $name"
done
for name in web_page_bytes web_page_gzip_bytes web_wasm_gzip_bytes web_js_gzip_bytes \
    web_html_gzip_bytes web_ready_cold_ms web_ready_warm_ms web_click_to_first_frame_ms \
    web_cpu_ns_per_frame web_cpu_ratio; do
    grep -Eq "^$name: [0-9]+(\.[0-9]+)?$" "$work/web" || fail "a figure was not measured: $name"
done

cat <<FIGURES
CPU a frame: show $(m show.cpu | awk '{ printf "%.3f", $1 / 1e6 }') ms, bare $(m bare.cpu | awk '{ printf "%.3f", $1 / 1e6 }') ms
Peak RSS: show $(m show.rss) KiB, bare $(m bare.rss) KiB
Start-up: show $(m show.startup | awk '{ printf "%.1f", $1 / 1e6 }') ms, bare $(m bare.startup | awk '{ printf "%.1f", $1 / 1e6 }') ms
Allocations a frame, all threads: show $(m show.alloc), bare $(m bare.alloc)
frame_cost_ratio: $frame_cost_ratio
allocations_per_frame: $allocations_per_frame
startup_ratio: $startup_ratio
audio_cpu_percent: $audio_cpu_percent
rss_ratio: $rss_ratio
binary_bytes: $binary_bytes
FIGURES
grep '^[a-z_0-9]*: ' "$work/in_step"
grep '^[a-z_0-9]*: ' "$work/capture"
grep '^[a-z_0-9]*: ' "$work/web"

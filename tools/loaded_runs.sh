#!/usr/bin/env bash
# Runs the tests again and again on a machine whose every core is kept busy, and says how
# many runs in a row passed and how loaded the machine was during each.
#
#   tools/loaded_runs.sh [--runs N] [--cores LIST] [--jobs N] [--build DIR] [CTEST_ARGS...]
#
#   --runs N      runs (default 20); every run is made, a failure does not stop the rest
#   --cores LIST  ctest, everything it starts and the load all run on these cores alone
#                 (taskset -c LIST, e.g. 0,1); default: every core
#   --jobs N      ctest -j (default: the cores given, or all)
#   --build DIR   the build folder (default build/test)
#   CTEST_ARGS    passed to ctest, e.g. -R '^e2e\.'
#
# The load is stress-ng --cpu 0: one worker for each of the machine's cores, each
# computing without pause, pinned with ctest to --cores when given (so fifteen workers on
# two cores). It runs in this script's own session, as ctest does: with the scheduler's
# autogroups (sched_autogroup_enabled) a load in another session would share the CPU with
# the whole test run as one group instead of with each of its processes, and load it far
# less. The log of each failed run is kept in build/loaded-runs/ (LOADED_RUNS_LOGS names
# another, for a second set of runs on other cores at the same time).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=20 cores="" jobs="" build=build/test
ctest_args=()
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift ;;
    --cores) cores=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    --build) build=$2; shift ;;
    *) ctest_args+=("$1") ;;
    esac
    shift
done
[ -d "$build" ] || { echo "loaded_runs: no build at $build" >&2; exit 2; }
tools/install_packages.sh --load

pin=()
if [ -n "$cores" ]; then pin=(taskset -c "$cores"); fi
[ -n "$jobs" ] || jobs=$("${pin[@]}" nproc)
logs=${LOADED_RUNS_LOGS:-build/loaded-runs}
mkdir -p "$logs"

"${pin[@]}" stress-ng --cpu 0 --quiet &
load_pid=$!
stop_load() {
    kill "$load_pid" 2>/dev/null || true
    wait "$load_pid" 2>/dev/null || true
}
trap stop_load EXIT
# Until the workers have had a minute's average to show in.
sleep 5

load_average() { cut -d' ' -f1 /proc/loadavg; }
passed=0 in_a_row=0 longest=0
echo "loaded_runs: stress-ng --cpu 0 on ${cores:-every core} of $(nproc --all), ctest -j$jobs ${ctest_args[*]}"
for run in $(seq 1 "$runs"); do
    before=$(load_average)
    start=$(date +%s)
    log=$(mktemp "$logs/run-XXXXXX.log")
    status=0
    "${pin[@]}" ctest --test-dir "$build" -j"$jobs" --output-on-failure "${ctest_args[@]}" \
        >"$log" 2>&1 || status=$?
    seconds=$(($(date +%s) - start))
    summary=$(grep -E '^[0-9]+% tests passed' "$log" || echo "ctest status $status")
    if [ "$status" = 0 ]; then
        passed=$((passed + 1)) in_a_row=$((in_a_row + 1))
        rm -f "$log"
        printf 'run %2d: PASS  %4d s  load %s -> %s  %s\n' "$run" "$seconds" "$before" "$(load_average)" "$summary"
    else
        in_a_row=0
        printf 'run %2d: FAIL  %4d s  load %s -> %s  %s (log: %s)\n' "$run" "$seconds" "$before" "$(load_average)" "$summary" "$log"
        grep -E '^\s+[0-9]+ - ' "$log" | sed 's/^/        /' || true
    fi
    [ $in_a_row -gt $longest ] && longest=$in_a_row
done
echo "loaded_runs: $passed of $runs runs passed, $longest in a row"
[ "$passed" = "$runs" ]

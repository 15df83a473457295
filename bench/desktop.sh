# Sourced by bench/run.sh and bench/soak.sh: programs run on a private desktop made by
# tests/rig/session.sh, and the ways of ending them and waiting for them.

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rig_session=$bench_root/tests/rig/session.sh

# desktop_up DIR [session.sh options...]: starts the desktop and exports its DISPLAY and
# PULSE_SERVER into this shell, so every program started afterwards runs on it.
desktop_up() {
    local dir=$1
    shift
    "$rig_session" up "$dir" "$@" >/dev/null
    set -a
    # shellcheck disable=SC1091
    . "$dir/env"
    set +a
}

# desktop_down DIR: stops it, and unsets what desktop_up exported, so that nothing started
# afterwards reaches for its servers once they are gone.
desktop_down() {
    local names
    names=$(sed -n 's/=.*//p' "$1/env" 2>/dev/null || true)
    "$rig_session" down "$1" >/dev/null 2>&1 || true
    # shellcheck disable=SC2086
    [ -z "$names" ] || unset $names
}

# wait_for_file FILE SECONDS: true once FILE exists, false when the time runs out first.
wait_for_file() {
    local file=$1 deadline=$((SECONDS + $2))
    while [ ! -e "$file" ]; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.1
    done
}

# window_of PID TITLE: the X id of PID's mapped window with exactly that title, or nothing.
# Asked by process as well as title: a program that has just ended may leave its window,
# same title and all, on the screen for a moment after it is gone.
window_of() {
    xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -n 1 || true
}

# close_program PID TITLE SECONDS: presses Escape, the key the show and the bare window both
# close on, in PID's window until PID has ended; false when it still runs after SECONDS.
# A window can go away between being found and being sent the key (the program may end by
# itself, or the window be remade): the press is simply tried again on whatever is there.
# Once PID has ended, Escape is released on the server, whatever became of the release.
close_program() {
    local pid=$1 title=$2 deadline=$((SECONDS + $3)) id
    while ! ended "$pid"; do
        [ $SECONDS -ge $deadline ] && return 1
        id=$(window_of "$pid" "$title")
        if [ -n "$id" ]; then xdotool key --window "$id" Escape 2>/dev/null || true; fi
        # Time to react before the next press; an ended program breaks off the wait.
        for _ in 1 2 3 4 5; do
            ended "$pid" && break 2
            sleep 0.1
        done
    done
    # The program ends on the press, and its window can be gone before xdotool has sent the
    # release (it then dies of a BadWindow): the server holds Escape down for good, and its
    # auto-repeat closes every program started after on the same screen at once (seen after
    # a few rounds: every run ending with status 0 before its probe had measured anything).
    xdotool keyup Escape 2>/dev/null || true
}

# Gone, or ended and waiting to be reaped by this shell.
ended() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)
    [ -z "$state" ] || [ "$state" = Z ]
}

# await_exit PID SECONDS: waits for a background job of this shell and leaves its exit status
# in exit_status; a job still running after SECONDS is killed and counted as 124. (Not meant
# for $(...): a subshell cannot wait for its parent's jobs.)
await_exit() {
    local pid=$1 deadline=$((SECONDS + $2))
    exit_status=0
    while kill -0 "$pid" 2>/dev/null; do
        if [ $SECONDS -ge $deadline ]; then
            kill -9 "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            exit_status=124
            return
        fi
        sleep 0.1
    done
    wait "$pid" || exit_status=$?
}

# median: the median of the numbers on standard input, one a line.
median() {
    sort -g | awk '{ v[NR] = $1 } END {
        if (NR == 0) exit 1
        if (NR % 2) print v[(NR + 1) / 2]; else printf "%.17g\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# figure NAME FILE: the value of NAME in a probe's report.
figure() { awk -v name="$1" '$1 == name { print $2; found = 1 } END { exit !found }' "$2"; }

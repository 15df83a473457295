#!/usr/bin/env bash
# A private desktop for the tests: an Xvfb screen and a PulseAudio daemon on a null sink,
# each on a socket of its own, so tests never touch (or depend on) the user's session.
#
#   session.sh up DIR [--size WxH] [--no-glx] [--no-x] [--no-pulse]
#       starts them and writes DIR/env (DISPLAY=..., PULSE_SERVER=...), one per line
#   session.sh down DIR
#       stops everything started for DIR
#   session.sh run DIR -- COMMAND...
#       runs COMMAND with DIR/env exported
set -euo pipefail

cmd=${1:?usage: session.sh up|down|run DIR ...}
dir=${2:?usage: session.sh up|down|run DIR ...}
shift 2

start_x() {
    local size=$1 extra=$2
    # -displayfd picks a free display number and tells us which once the server listens.
    # shellcheck disable=SC2086
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset $extra \
        </dev/null >"$dir/xvfb.log" 2>&1 3>"$dir/display" &
    echo $! > "$dir/xvfb.pid"
    for _ in $(seq 1 100); do
        [ -s "$dir/display" ] && break
        sleep 0.05
    done
    [ -s "$dir/display" ] || { echo "Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
    echo "DISPLAY=:$(tr -d '\n' < "$dir/display")" >> "$dir/env"
}

start_pulse() {
    mkdir -p "$dir/pulse-home" "$dir/pulse-runtime"
    chmod 700 "$dir/pulse-runtime"
    HOME="$dir/pulse-home" XDG_RUNTIME_DIR="$dir/pulse-runtime" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --log-target=stderr \
        --load="module-null-sink sink_name=show_sink rate=48000 channels=2" \
        --load="module-native-protocol-unix socket=$dir/pulse.socket auth-anonymous=1" \
        </dev/null >"$dir/pulse.log" 2>&1 &
    echo $! > "$dir/pulse.pid"
    for _ in $(seq 1 100); do
        [ -S "$dir/pulse.socket" ] && break
        sleep 0.05
    done
    [ -S "$dir/pulse.socket" ] || { echo "PulseAudio did not start" >&2; cat "$dir/pulse.log" >&2; exit 1; }
    echo "PULSE_SERVER=unix:$dir/pulse.socket" >> "$dir/env"
}

stop_all() {
    local pidfile pid
    for pidfile in "$dir"/*.pid; do
        [ -e "$pidfile" ] || continue
        pid=$(cat "$pidfile")
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 40); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -9 "$pid" 2>/dev/null || true
        rm -f "$pidfile"
    done
}

case $cmd in
up)
    size=1920x1080 extra="" want_x=1 want_pulse=1
    while [ $# -gt 0 ]; do
        case $1 in
        --size) size=$2; shift ;;
        --no-glx) extra="-extension GLX" ;;
        --no-x) want_x=0 ;;
        --no-pulse) want_pulse=0 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
        esac
        shift
    done
    mkdir -p "$dir"
    stop_all
    : > "$dir/env"
    [ $want_x = 1 ] && start_x "$size" "$extra"
    [ $want_pulse = 1 ] && start_pulse
    ;;
down)
    stop_all
    ;;
run)
    [ "${1:-}" = "--" ] && shift
    set -a
    # shellcheck disable=SC1091
    . "$dir/env"
    set +a
    exec "$@"
    ;;
*)
    echo "usage: session.sh up|down|run DIR ..." >&2
    exit 2
    ;;
esac

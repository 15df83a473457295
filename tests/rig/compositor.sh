#!/usr/bin/env bash
# A private Wayland desktop for the tests: a real compositor on a screen of its own, with
# the Xwayland server through which the show (an X client) reaches it. Everything the
# compositor needs lives under DIR; the tests' user (root) may connect to its Xwayland.
# The desktop's sound is the rig's usual PulseAudio daemon on a null sink (session.sh).
#
#   compositor.sh up DIR --compositor mutter|weston|kwin|sway [--size WxH]
#       starts it and writes DIR/env (DISPLAY=..., the Xwayland's, once that display
#       answers with a root window of the screen's size; PULSE_SERVER=...; and what a
#       GNOME or KDE login gives the programs of a Wayland session: XDG_SESSION_TYPE=wayland,
#       WAYLAND_DISPLAY=... and XDG_RUNTIME_DIR=..., the compositor's own)
#         mutter  GNOME's, headless with one virtual monitor, on a session bus of its own
#         weston  on a private Xvfb screen (its headless backend has no seat, so no window
#                 could ever get the keyboard); it places windows itself
#         kwin    KDE's, on its virtual framebuffer, on a session bus of its own
#         sway    wlroots' headless backend; it refuses to run as root, so it runs as the
#                 rig's own unprivileged user, demo-rig, made here when missing
#   compositor.sh close DIR TITLE
#       asks the compositor to close the window titled TITLE, as its user would
#   compositor.sh down DIR
#       stops everything started for DIR; fails when any of it is still running after
#   compositor.sh run DIR -- COMMAND...
#       runs COMMAND with DIR/env exported
set -euo pipefail

session=$(cd "$(dirname "$0")" && pwd)/session.sh
cmd=${1:?usage: compositor.sh up|close|down|run DIR ...}
dir=${2:?usage: compositor.sh up|close|down|run DIR ...}
shift 2

rig_user=demo-rig

# Long enough for a machine whose every core is busy; a healthy start takes well under 2 s.
# Polls every 0.05 s until it holds, for up to a minute: a loaded machine can take many
# seconds to start a compositor, and the wait ends as soon as it is up.
wait_until() {
    local what=$1 log=$2
    shift 2
    for _ in $(seq 1 1200); do
        "$@" && return 0
        sleep 0.05
    done
    echo "$what" >&2
    [ -e "$log" ] && tail -n 30 "$log" >&2
    return 1
}

# The command mutter and kwin start inside their session: it lets root into the Xwayland
# they hand it and says which display that is, then keeps the session open.
write_session_command() {
    cat > "$dir/session-command" <<EOF
#!/bin/sh
xhost +SI:localuser:root >/dev/null || exit 1
echo "\$DISPLAY" > "$dir/display.tmp" && mv "$dir/display.tmp" "$dir/display"
exec sleep infinity
EOF
    chmod 755 "$dir/session-command"
}

# A clean environment: nothing of the caller's display, bus or sound server leaks in.
compositor_env() {
    mkdir -p "$dir/home" "$dir/runtime" "$dir/config"
    chmod 700 "$dir/runtime"
    clean_env=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$dir/home"
        XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/config" GSETTINGS_BACKEND=memory)
}

# The whole tree in a session of its own, so down finds every process of it, Xwayland and
# the bus included. The session's id is the leader's pid.
start_tree() {
    setsid "$@" </dev/null >"$dir/compositor.log" 2>&1 &
    echo $! > "$dir/compositor.sid"
}

start_mutter() {
    compositor_env
    write_session_command
    start_tree "${clean_env[@]}" dbus-run-session -- mutter --wayland --headless \
        --virtual-monitor "$size" --sm-disable -- "$dir/session-command"
    wait_until "mutter did not start" "$dir/compositor.log" test -s "$dir/display"
}

start_kwin() {
    compositor_env
    write_session_command
    # Debian's binary carries the file capability cap_sys_resource, which a container may
    # refuse at exec; a copy without it runs the same.
    cp /usr/bin/kwin_wayland "$dir/kwin_wayland"
    start_tree "${clean_env[@]}" dbus-run-session -- "$dir/kwin_wayland" --virtual --xwayland \
        --width "${size%x*}" --height "${size#*x}" --socket wayland-rig --no-lockscreen \
        --no-global-shortcuts --no-kactivities --exit-with-session "$dir/session-command"
    wait_until "kwin_wayland did not start" "$dir/compositor.log" test -s "$dir/display"
}

start_weston() {
    compositor_env
    rm -f "$dir/xvfb-display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
        </dev/null >"$dir/xvfb.log" 2>&1 3>"$dir/xvfb-display" &
    echo $! > "$dir/xvfb.pid"
    wait_until "Xvfb did not start" "$dir/xvfb.log" test -s "$dir/xvfb-display"
    # weston adds to its log: an earlier run's display must not be taken for this one's.
    rm -f "$dir/weston.log"
    start_tree "${clean_env[@]}" DISPLAY=":$(tr -d '\n' < "$dir/xvfb-display")" weston \
        --backend=x11-backend.so --use-pixman --width="${size%x*}" \
        --height="${size#*x}" --xwayland --idle-time=0 --socket=wayland-rig \
        --log="$dir/weston.log"
    wait_until "weston did not start" "$dir/weston.log" \
        grep -qs "xserver listening on display" "$dir/weston.log"
    sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$dir/weston.log" |
        head -n 1 > "$dir/display"
}

start_sway() {
    # Under a lock: two desktops started at once must not both try to make the user.
    flock /tmp/demo-rig-user.lock sh -c "id $rig_user >/dev/null 2>&1 ||
        useradd --system --no-create-home --shell /usr/sbin/nologin $rig_user"
    # DIR itself may be private to root; the user needs a way through to its own folder.
    chmod 711 "$dir"
    local own="$dir/sway"
    mkdir -p "$own/runtime"
    chmod 700 "$own/runtime"
    cat > "$own/config" <<EOF
xwayland enable
output HEADLESS-1 resolution $size position 0 0
exec sh -c 'xhost +SI:localuser:root >/dev/null && echo \$DISPLAY > $own/display.tmp && mv $own/display.tmp $own/display'
EOF
    chown -R "$rig_user:" "$own"
    start_tree env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$own" XDG_RUNTIME_DIR="$own/runtime" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        setpriv --reuid="$rig_user" --regid="$rig_user" --clear-groups sway -c "$own/config"
    wait_until "sway did not start" "$dir/compositor.log" test -s "$own/display"
    cp "$own/display" "$dir/display"
}

on_display() { DISPLAY=$(tr -d '\n' < "$dir/display") "$@"; }

# The session's variables, as a Wayland login sets them for its programs: the compositor's
# runtime folder and the name of its socket there.
session_variables() {
    local runtime=$dir/runtime socket
    [ "$(cat "$dir/compositor")" = sway ] && runtime=$dir/sway/runtime
    socket=$(find "$runtime" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | sort | head -n 1)
    [ -n "$socket" ] || { echo "no Wayland socket in $runtime" >&2; return 1; }
    echo "XDG_SESSION_TYPE=wayland"
    echo "WAYLAND_DISPLAY=$socket"
    echo "XDG_RUNTIME_DIR=$runtime"
}

# Answering is not enough: the root window has the screen's size once the compositor has
# told Xwayland about its output.
screen_ready() {
    [ "$(on_display xwininfo -root 2>/dev/null |
        awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')" = "$size" ]
}

processes_left() {
    local sid
    [ -e "$dir/compositor.sid" ] || return 0
    sid=$(cat "$dir/compositor.sid")
    # A process ended and waiting to be reaped by whoever adopted it has stopped all the same.
    ps -s "$sid" -o pid=,stat=,args= 2>/dev/null | awk '$2 !~ /^Z/' || true
}

signal_tree() {
    local pids
    pids=$(processes_left | awk '{ print $1 }')
    # shellcheck disable=SC2086
    [ -z "$pids" ] || kill -"$1" $pids 2>/dev/null || true
}

wait_tree_gone() {
    for _ in $(seq 1 "$1"); do
        [ -z "$(processes_left)" ] && return 0
        sleep 0.05
    done
    return 1
}

stop_xvfb() {
    [ -e "$dir/xvfb.pid" ] || return 0
    local pid
    pid=$(cat "$dir/xvfb.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 40); do
        kill -0 "$pid" 2>/dev/null || break
        [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" = Z ] && break
        sleep 0.05
    done
    # Only while it has not ended: once reaped, its pid may already be another process's.
    if kill -0 "$pid" 2>/dev/null && [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" != Z ]; then
        kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$dir/xvfb.pid"
}

stop_all() {
    # The compositor first, which takes its Xwayland and clients down in order; then
    # whatever of the tree is left, and KILL for what ignores that.
    signal_tree TERM
    wait_tree_gone 60 || { signal_tree KILL; wait_tree_gone 40 || true; }
    stop_xvfb
}

# Where weston draws the close button of a window's title bar: 13 px in from the content's
# right edge and 12 px above it, the content's corner as the X server has it (xdotool's own
# geometry counts the frame's offset twice).
close_button_of() {
    on_display xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
        /Width:/ { w = $2 } END { print x + w - 13, y - 12 }'
}

# sway's tree holds a window of that title, mapped.
sway_has_window() {
    SWAYSOCK=$1 swaymsg -t get_tree 2>/dev/null | grep -qF "\"name\": \"$2\""
}

close_window() {
    local title=$1
    case $(cat "$dir/compositor") in
    sway)
        # sway ignores the EWMH close request; its own command asks the window to close.
        # sway knows a window only once Xwayland has handed it the window's surface, a
        # while after the X server mapped it (long, on a loaded machine): asked before, it
        # finds no window of that title, and nothing is closed.
        local socket
        socket=$(ls "$dir"/sway/runtime/sway-ipc.*.sock)
        wait_until "sway has no window titled $title" "$dir/compositor.log" \
            sway_has_window "$socket" "$title"
        SWAYSOCK=$socket swaymsg "[title=\"^$title\$\"] kill" >/dev/null
        ;;
    weston)
        # weston keeps no client list for wmctrl: its user clicks the close button in the
        # title bar it draws.
        local window corner="" seen
        window=$(on_display xdotool search --onlyvisible --name "^$title\$" | head -n 1)
        [ -n "$window" ] || { echo "no window titled $title" >&2; return 1; }
        # weston places a new window a moment after it is mapped: the button is clicked
        # once the window has stayed where it is while the pointer went there.
        for _ in $(seq 1 100); do
            seen=$(close_button_of "$window")
            [ "$seen" = "$corner" ] && break
            corner=$seen
            # shellcheck disable=SC2086
            on_display xdotool mousemove $corner
        done
        on_display xdotool click 1
        ;;
    *)
        on_display wmctrl -c "$title"
        ;;
    esac
}

case $cmd in
up)
    size=1920x1080 compositor=""
    while [ $# -gt 0 ]; do
        case $1 in
        --size) size=$2; shift ;;
        --compositor) compositor=$2; shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
        esac
        shift
    done
    mkdir -p "$dir"
    stop_all
    rm -f "$dir/display"
    # Where every Xwayland puts its socket; the machine's boot makes it, but a container
    # may start without, and mutter will not make it itself.
    if [ ! -d /tmp/.X11-unix ]; then
        mkdir -p /tmp/.X11-unix
        chmod 1777 /tmp/.X11-unix
    fi
    "$session" up "$dir" --no-x
    echo "$compositor" > "$dir/compositor"
    case $compositor in
    mutter) start_mutter ;;
    kwin) start_kwin ;;
    weston) start_weston ;;
    sway) start_sway ;;
    *) echo "unknown compositor '$compositor'" >&2; exit 2 ;;
    esac
    wait_until "the Xwayland of $compositor did not come up in $size" "$dir/compositor.log" \
        screen_ready
    echo "DISPLAY=$(tr -d '\n' < "$dir/display")" >> "$dir/env"
    session_variables >> "$dir/env"
    ;;
close)
    close_window "${1:?usage: compositor.sh close DIR TITLE}"
    ;;
down)
    stop_all
    "$session" down "$dir" || exit 1
    # Its session's processes, and any that left the session but still name DIR on their
    # command line (the compositor's configuration, the session command, kwin's copy),
    # given up to a minute to be gone on a loaded machine.
    for _ in $(seq 1 1200); do
        left="$(processes_left)$(pgrep -a -f -- "$dir/" || true)"
        [ -z "$left" ] && break
        sleep 0.05
    done
    if [ -n "$left" ]; then
        echo "left running after down: $left" >&2
        exit 1
    fi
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
    echo "usage: compositor.sh up|close|down|run DIR ..." >&2
    exit 2
    ;;
esac

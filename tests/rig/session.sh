#!/usr/bin/env bash
# A private desktop for the tests: an Xvfb screen and a sound server (PulseAudio, or
# PipeWire with its pulse server) on a null sink, each on a socket of its own, so tests
# never touch (or depend on) the user's session.
#
#   session.sh up DIR [--size WxH] [--no-glx] [--no-x] [--no-pulse] [--pipewire]
#                     [--wm [NAME]] [--xorg] [--second-monitor WxH] [--silent-sound]
#                     [--slow-sound SECONDS] [--no-sink] [--foreign-sound] [--float-sink]
#                     [--display N]
#       starts them and writes DIR/env (DISPLAY=..., PULSE_SERVER=...), one per line;
#       --display N gives the X server display :N (it fails when :N is taken) rather than
#           the first free one, for people who share a machine and keep their numbers,
#       --pipewire serves the same null sink through PipeWire's pulse server instead,
#       --wm runs a window manager on the screen: openbox (without NAME), i3, xfwm4, or
#           mutter (GNOME's, as an X11 window and compositing manager),
#       --xorg makes the screen an Xorg on the dummy video driver instead of Xvfb, one
#           monitor (output DUMMY0) in 1920x1080 that also offers 1024x768 and others,
#       --second-monitor adds to the Xorg screen a second monitor (output DUMMY1) in WxH,
#           right of the first and made the primary, so the primary does not begin at the
#           desktop origin; it offers 1024x768 and 800x600 too,
#       --silent-sound points PULSE_SERVER at a server that accepts and never answers,
#       --slow-sound points it at the PulseAudio daemon through a proxy that holds each
#           connection SECONDS before passing it on,
#       --no-sink starts the PulseAudio daemon without its null sink, with no output device
#           at all: it takes every connection and fails every playback stream,
#       --foreign-sound points PULSE_SERVER at the X server's own socket: a server that
#           takes the connection and answers in another protocol,
#       --float-sink makes the null sink, and the PulseAudio daemon's defaults, float32 at
#           48 kHz: what a browser plays, which then reaches the sink unconverted, sample
#           for sample and at its own rate (the browser opens its stream at the defaults)
#       (the last two run programs of tests/rig/, from the directory $RIG_PROGRAMS, each
#       through $RIG_LAUNCHER when one is set, e.g. an emulator)
#   session.sh stop-sound DIR
#       stops the sound server alone, as a crash would, leaving the screen running
#   session.sh freeze-sound DIR / thaw-sound DIR
#       stops the sound server with SIGSTOP, as a hung daemon, and lets it go on again
#   session.sh screen-mode DIR
#       prints the current video mode of the Xorg screen's primary monitor ("1920x1080"), or
#       "off"
#   session.sh monitors DIR
#       prints each monitor of the Xorg screen, one a line: its output, where it lies on
#       the desktop and whether it is the primary ("DUMMY1 1920x1080+1920+0 primary"), or
#       "off" for where it lies when it is switched off
#   session.sh unplug-monitor DIR / plug-monitor DIR
#       switches the Xorg screen's monitor off, as an unplugged one, and on again in the
#       mode it started in
#   session.sh down DIR
#       stops everything started for DIR; fails when any of it is still running after,
#       or when an Xorg screen's monitors are not in the modes and places they started in
#   session.sh run DIR -- COMMAND...
#       runs COMMAND with DIR/env exported
set -euo pipefail

cmd=${1:?usage: session.sh up|stop-sound|down|run DIR ...}
dir=${2:?usage: session.sh up|stop-sound|down|run DIR ...}
shift 2

# The waits for a server to come up, and down's for what it stopped to be gone, poll every
# 0.05 s and end as soon as that is so; they give up only after a minute, since a machine
# loaded far beyond its cores can take many seconds to start a server or end a process.
polls=1200

start_x() {
    local size=$1 extra=$2
    # -displayfd picks a free display number and tells us which once the server listens.
    # The file of an earlier run must not be taken for the answer before Xvfb empties it.
    rm -f "$dir/display"
    # shellcheck disable=SC2086
    Xvfb $display_number -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset $extra \
        </dev/null >"$dir/xvfb.log" 2>&1 3>"$dir/display" &
    remember_pid "$dir/xvfb.pid" $!
    for _ in $(seq 1 "$polls"); do
        [ -s "$dir/display" ] && break
        sleep 0.05
    done
    [ -s "$dir/display" ] || { echo "Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
    echo "DISPLAY=:$(tr -d '\n' < "$dir/display")" >> "$dir/env"
}

# The dummy driver's monitor takes any mode up to 1920x1080, so the screen offers the
# common ones, 1024x768 among them. No input devices: keys come through XTEST. Written
# into DIR so that nothing of the machine's own X configuration is read.
write_xorg_config() {
    mkdir -p "$dir/xorg.conf.d"
    cat > "$dir/xorg.conf.d/server.conf" <<'CONF'
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "AutoAddGPU" "false"
    Option "DontVTSwitch" "true"
EndSection
CONF
    cat > "$dir/xorg.conf" <<'CONF'
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 32768
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
    Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
    Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "1920x1080" "1024x768"
        Virtual 1920 1080
    EndSubSection
EndSection
CONF
}

# Xorg as root, without a virtual terminal or a seat: it must come up in a container that
# has neither udev nor a tty.
start_xorg() {
    write_xorg_config
    rm -f "$dir/display"
    # shellcheck disable=SC2086
    Xorg $display_number -displayfd 3 -config "$dir/xorg.conf" -configdir "$dir/xorg.conf.d" -noreset \
        -nolisten tcp -logfile "$dir/xorg.log" -novtswitch -sharevts \
        </dev/null >"$dir/xorg.out" 2>&1 3>"$dir/display" &
    remember_pid "$dir/xorg.pid" $!
    for _ in $(seq 1 "$polls"); do
        [ -s "$dir/display" ] && break
        sleep 0.05
    done
    [ -s "$dir/display" ] || { echo "Xorg did not start" >&2; cat "$dir/xorg.out" >&2; exit 1; }
    echo "DISPLAY=:$(tr -d '\n' < "$dir/display")" >> "$dir/env"
}

# Records the monitors as they are before anything runs on them, for down to compare.
record_screen() {
    screen_mode > "$dir/screen-mode"
    screen_layout > "$dir/screen-layout"
}

# The dummy driver has sixteen outputs, DUMMY0 to DUMMY15, of which only the first is on.
add_second_monitor() {
    local size=$1 mode
    for mode in "$size" 1024x768 800x600; do
        xrandr_on_screen --addmode DUMMY1 "$mode"
    done
    place_monitors "$size"
}
# mutter lays the monitors out its own way when it starts (the primary at the origin, each
# in its largest mode), as it does on a desktop it has no saved layout for: this is the
# layout a user would have set up in its settings, put back once it has started.
place_monitors() {
    xrandr_on_screen --output DUMMY0 --mode 1920x1080 --pos 0x0 \
        --output DUMMY1 --mode "$1" --pos 1920x0 --primary
}

# The Xorg screen's first monitor: its output name; its primary monitor's current mode, or
# "off" (the first monitor stands for the primary when none is marked).
monitor_output() {
    DISPLAY=":$(tr -d '\n' < "$dir/display")" xrandr --query | awk '$2 == "connected" { print $1; exit }'
}
screen_mode() {
    DISPLAY=":$(tr -d '\n' < "$dir/display")" xrandr --query | awk '
        $2 == "connected" { n++; if ($3 == "primary") primary = n; output = n; next }
        /^[^ ]/ { output = 0 }
        output && /\*/ && !(output in mode) { mode[output] = $1 }
        END { k = primary ? primary : 1; print ((k in mode) ? mode[k] : "off") }'
}
screen_layout() {
    DISPLAY=":$(tr -d '\n' < "$dir/display")" xrandr --query | awk '
        $2 != "connected" { next }
        {
            place = "off"; primary = ""
            for (i = 3; i <= NF; i++) {
                if ($i == "primary") primary = " primary"
                if ($i ~ /^[0-9]+x[0-9]+\+[0-9]+\+[0-9]+$/) place = $i
            }
            print $1 " " place primary
        }'
}
xrandr_on_screen() { DISPLAY=":$(tr -d '\n' < "$dir/display")" xrandr "$@"; }

rig_program() {
    local name=$1
    shift
    [ -x "${RIG_PROGRAMS:-}/$name" ] || { echo "no $name in RIG_PROGRAMS (${RIG_PROGRAMS:-unset})" >&2; exit 1; }
    # Replaces the background subshell it runs in, so that the pid its caller records is
    # the program's own (or the emulator's) and down stops it, not only that subshell.
    # shellcheck disable=SC2086
    exec ${RIG_LAUNCHER:-} "$RIG_PROGRAMS/$name" "$@"
}

start_silent_sound() {
    rig_program silent_sound_server "$dir/silent.socket" </dev/null >"$dir/silent.log" 2>&1 &
    remember_pid "$dir/silent.pid" $!
    wait_for_socket "$dir/silent.socket" silent_sound_server "$dir/silent.log"
    echo "PULSE_SERVER=unix:$dir/silent.socket" >> "$dir/env"
}

# In front of the PulseAudio daemon already started: PULSE_SERVER is the proxy from now on.
start_slow_sound() {
    rig_program slow_sound_proxy "$dir/slow.socket" "$dir/pulse.socket" "$1" \
        </dev/null >"$dir/slow.log" 2>&1 &
    remember_pid "$dir/slow.pid" $!
    wait_for_socket "$dir/slow.socket" slow_sound_proxy "$dir/slow.log"
    sed -i '/^PULSE_SERVER=/d' "$dir/env"
    echo "PULSE_SERVER=unix:$dir/slow.socket" >> "$dir/env"
}

start_pulse() {
    mkdir -p "$dir/pulse-home/.config/pulse" "$dir/pulse-runtime"
    chmod 700 "$dir/pulse-runtime"
    local format=""
    if [ "$float_sink" = 1 ]; then
        format=" format=float32le"
        # Shared memory off: with browsers' streams coming and going over it, PulseAudio 16
        # once aborted on a memblock assertion (n_imported) after some twenty sessions.
        printf '%s\n' "default-sample-format = float32le" "default-sample-rate = 48000" \
            "alternate-sample-rate = 48000" "enable-shm = no" \
            > "$dir/pulse-home/.config/pulse/daemon.conf"
    fi
    local -a modules=(--load="module-null-sink sink_name=show_sink rate=48000 channels=2$format")
    # Without it, and with no module loaded later, the daemon has no sink to play on.
    [ "$1" = sink ] || modules=(--disallow-module-loading)
    HOME="$dir/pulse-home" XDG_CONFIG_HOME="$dir/pulse-home/.config" \
        XDG_RUNTIME_DIR="$dir/pulse-runtime" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --log-target=stderr --log-level=debug "${modules[@]}" \
        --load="module-native-protocol-unix socket=$dir/pulse.socket auth-anonymous=1" \
        </dev/null >"$dir/pulse.log" 2>&1 &
    remember_pid "$dir/pulse.pid" $!
    for _ in $(seq 1 "$polls"); do
        [ -S "$dir/pulse.socket" ] && break
        sleep 0.05
    done
    [ -S "$dir/pulse.socket" ] || { echo "PulseAudio did not start" >&2; cat "$dir/pulse.log" >&2; exit 1; }
    echo "PULSE_SERVER=unix:$dir/pulse.socket" >> "$dir/env"
}

# A daemon is ready for clients once its socket exists.
wait_for_socket() {
    local socket=$1 name=$2 log=$3
    for _ in $(seq 1 "$polls"); do
        [ -S "$socket" ] && return 0
        sleep 0.05
    done
    echo "$name did not start" >&2
    cat "$log" >&2
    exit 1
}

start_pipewire() {
    local config="$dir/pw-config" runtime="$dir/pw-runtime"
    mkdir -p "$config/pipewire/pipewire.conf.d" "$dir/pw-home" "$runtime"
    chmod 700 "$runtime"
    # The same sink as the PulseAudio rig: named show_sink, float stereo at 48000 Hz.
    cat > "$config/pipewire/pipewire.conf.d/show-sink.conf" <<'CONF'
context.properties = {
    default.clock.rate          = 48000
    default.clock.allowed-rates = [ 48000 ]
}
context.objects = [
    { factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = show_sink
            node.description = "Show sink"
            media.class      = Audio/Sink
            audio.rate       = 48000
            audio.channels   = 2
            audio.position   = [ FL FR ]
            monitor.channel-volumes = true
        }
    }
]
CONF
    # Everything the daemons look for lives under DIR: configuration, state, runtime
    # sockets and a session bus of their own for wireplumber.
    local -a env=(env -u PULSE_SERVER -u DISPLAY HOME="$dir/pw-home"
        XDG_CONFIG_HOME="$config" XDG_STATE_HOME="$dir/pw-home/state"
        XDG_RUNTIME_DIR="$runtime" PIPEWIRE_RUNTIME_DIR="$runtime")
    local bus
    bus=$("${env[@]}" dbus-daemon --session --fork --nopidfile --print-address=1 \
        --print-pid=3 3>"$dir/dbus.pid" </dev/null)
    remember_pid "$dir/dbus.pid" "$(pid_in "$dir/dbus.pid")"
    env+=(DBUS_SESSION_BUS_ADDRESS="$bus")
    # Without a booted systemd (no /run/systemd/seats and the rest) wireplumber's
    # bluetooth monitor cannot watch logind and wireplumber quits; the rig has no seat.
    # Read after the packaged 50-bluez-config.lua, before 90-enable-all.lua starts it.
    mkdir -p "$config/wireplumber/bluetooth.lua.d"
    echo 'bluez_monitor.properties["with-logind"] = false' \
        > "$config/wireplumber/bluetooth.lua.d/60-no-logind.lua"
    "${env[@]}" pipewire </dev/null >"$dir/pipewire.log" 2>&1 &
    remember_pid "$dir/pipewire.pid" $!
    wait_for_socket "$runtime/pipewire-0" PipeWire "$dir/pipewire.log"
    "${env[@]}" wireplumber </dev/null >"$dir/wireplumber.log" 2>&1 &
    remember_pid "$dir/wireplumber.pid" $!
    # At info level the pulse server logs every underflow it reports to a stream.
    "${env[@]}" PIPEWIRE_DEBUG=3 pipewire-pulse </dev/null >"$dir/pulse.log" 2>&1 &
    remember_pid "$dir/pulse.pid" $!
    wait_for_socket "$runtime/pulse/native" pipewire-pulse "$dir/pulse.log"
    echo "PULSE_SERVER=unix:$runtime/pulse/native" >> "$dir/env"
    wait_for_default_sink "unix:$runtime/pulse/native"
}

# wireplumber makes show_sink the default a moment after the daemons are up; a stream
# connected before that would find no sink to play on.
wait_for_default_sink() {
    for _ in $(seq 1 "$polls"); do
        [ "$(PULSE_SERVER=$1 pactl get-default-sink 2>/dev/null)" = show_sink ] && return 0
        sleep 0.05
    done
    echo "show_sink did not become the default sink" >&2
    cat "$dir/wireplumber.log" >&2
    exit 1
}

# Each as its users start it, but reading nothing of the machine's own settings: what it
# keeps or looks for lives under DIR. i3 floats the show's window by itself (the size
# hints fix its size); xfwm4 and mutter want a session bus, which gets one of its own.
start_wm() {
    local name=$1 display=$2 home="$dir/wm-home"
    mkdir -p "$home/config" "$home/cache" "$dir/wm-runtime"
    chmod 700 "$dir/wm-runtime"
    local -a env=(env -u DBUS_SESSION_BUS_ADDRESS DISPLAY="$display" HOME="$home"
        XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
        XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$dir/wm-runtime" NO_AT_BRIDGE=1) command=()
    case $name in
    openbox) command=(openbox --sm-disable) ;;
    i3)
        printf '%s\n' '# i3 config file (v4)' 'font pango:DejaVu Sans Mono 8' \
            "ipc-socket $dir/i3.socket" > "$dir/i3.config"
        command=(i3 -c "$dir/i3.config")
        ;;
    xfwm4) command=(xfwm4 --sm-client-disable) ;;
    # Settings from memory: no dconf database is read or written.
    mutter) command=(env GSETTINGS_BACKEND=memory mutter --x11 --replace) ;;
    *) echo "unknown window manager $name" >&2; exit 2 ;;
    esac
    if [ "$name" = xfwm4 ] || [ "$name" = mutter ]; then
        local bus
        bus=$("${env[@]}" dbus-daemon --session --fork --nopidfile --print-address=1 \
            --print-pid=3 3>"$dir/wm-bus.pid" </dev/null)
        remember_pid "$dir/wm-bus.pid" "$(pid_in "$dir/wm-bus.pid")"
        env+=(DBUS_SESSION_BUS_ADDRESS="$bus")
    fi
    "${env[@]}" "${command[@]}" </dev/null >"$dir/$name.log" 2>&1 &
    remember_pid "$dir/$name.pid" $!
    # Managing starts when the window manager has claimed the screen's WM selection.
    for _ in $(seq 1 "$polls"); do
        DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        ended "$(pid_in "$dir/$name.pid")" && break
        sleep 0.05
    done
    echo "$name did not start" >&2
    cat "$dir/$name.log" >&2
    exit 1
}

# Gone, or ended and waiting for whoever adopted it to reap it, which can take a while.
# A pid file holds the pid and the process's start time (in clock ticks since boot): on a
# loaded machine the pids come round again within a minute, and a daemon that has ended
# (killed by its test, or gone on its own) may by then have left its pid to a process of
# another test, which a signal sent by pid alone would hit.
start_time() {
    sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f20
}
remember_pid() {
    echo "$2 $(start_time "$2")" > "$1"
}
pid_in() {
    cut -d' ' -f1 "$1"
}
# The pid file's process still runs as the one that was started.
still_ours() {
    local pid start
    read -r pid start < "$1" || true
    [ -n "$start" ] && [ "$(start_time "$pid")" = "$start" ]
}

ended() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)
    [ -z "$state" ] || [ "$state" = Z ]
}

stop_pidfile() {
    local pidfile=$1 signal=${2:-TERM} pid
    [ -e "$pidfile" ] || return 0
    pid=$(pid_in "$pidfile")
    if still_ours "$pidfile"; then
        kill -"$signal" "$pid" 2>/dev/null || true
        # A frozen daemon acts on no signal but KILL until it is let go on.
        kill -CONT "$pid" 2>/dev/null || true
        for _ in $(seq 1 40); do
            ended "$pid" && break
            sleep 0.05
        done
        ended "$pid" || kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$pidfile"
}

stop_all() {
    local pidfile
    for pidfile in "$dir"/*.pid; do
        stop_pidfile "$pidfile"
    done
}

case $cmd in
up)
    size=1920x1080 extra="" want_x=1 want_pulse=1 sound=pulseaudio wm="" x=xvfb slow=""
    float_sink=0
    second_monitor="" display_number=""
    while [ $# -gt 0 ]; do
        case $1 in
        --size) size=$2; shift ;;
        --display)
            case ${2:-} in
            '' | *[!0-9]*) echo "--display takes a display number, e.g. --display 7" >&2; exit 2 ;;
            esac
            display_number=:$2; shift ;;
        --xorg) x=xorg ;;
        --silent-sound) sound=silent ;;
        --slow-sound) slow=$2; shift ;;
        --no-sink) sound=sinkless ;;
        --foreign-sound) sound=foreign ;;
        --float-sink) float_sink=1 ;;
        --no-glx) extra="-extension GLX" ;;
        --no-x) want_x=0 ;;
        --no-pulse) want_pulse=0 ;;
        --pipewire) sound=pipewire ;;
        --wm)
            wm=openbox
            if [ $# -gt 1 ] && [ "${2#--}" = "$2" ]; then wm=$2; shift; fi
            ;;
        --second-monitor) second_monitor=$2; shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
        esac
        shift
    done
    mkdir -p "$dir"
    stop_all
    : > "$dir/env"
    if [ $want_x = 1 ]; then
        if [ $x = xorg ]; then
            start_xorg
            if [ -n "$second_monitor" ]; then add_second_monitor "$second_monitor"; fi
        else
            start_x "$size" "$extra"
        fi
        if [ -n "$wm" ]; then start_wm "$wm" ":$(tr -d '\n' < "$dir/display")"; fi
        if [ -n "$second_monitor" ] && [ -n "$wm" ]; then place_monitors "$second_monitor"; fi
        if [ $x = xorg ]; then record_screen; fi
    fi
    if [ $want_pulse = 1 ]; then
        case $sound in
        pipewire) start_pipewire ;;
        silent) start_silent_sound ;;
        sinkless) start_pulse no-sink ;;
        foreign)
            [ $want_x = 1 ] || { echo "--foreign-sound needs the X server" >&2; exit 2; }
            echo "PULSE_SERVER=unix:/tmp/.X11-unix/X$(tr -d '\n' < "$dir/display")" >> "$dir/env"
            ;;
        *) start_pulse sink ;;
        esac
        if [ -n "$slow" ]; then start_slow_sound "$slow"; fi
    fi
    ;;
freeze-sound)
    kill -STOP "$(pid_in "$dir/pulse.pid")"
    ;;
thaw-sound)
    kill -CONT "$(pid_in "$dir/pulse.pid")"
    ;;
screen-mode)
    screen_mode
    ;;
monitors)
    screen_layout
    ;;
unplug-monitor)
    xrandr_on_screen --output "$(monitor_output)" --off
    ;;
plug-monitor)
    xrandr_on_screen --output "$(monitor_output)" --mode "$(cat "$dir/screen-mode")"
    ;;
stop-sound)
    # The process that serves the pulse protocol, whichever daemon that is, given no
    # chance to say goodbye to its clients.
    stop_pidfile "$dir/pulse.pid" KILL
    ;;
down)
    # An Xorg screen must be left in the mode it started in, whatever ran on it.
    left_in=""
    if [ -e "$dir/xorg.pid" ] && [ -s "$dir/screen-mode" ]; then
        left_in=$(screen_mode 2>/dev/null || true)
        [ "$left_in" = "$(cat "$dir/screen-mode")" ] && left_in=""
    fi
    layout_left=""
    if [ -e "$dir/xorg.pid" ] && [ -s "$dir/screen-layout" ]; then
        layout_left=$(screen_layout 2>/dev/null || true)
        [ "$layout_left" = "$(cat "$dir/screen-layout")" ] && layout_left=""
    fi
    stop_all
    # Whatever the rig starts names its folder on its command line (sockets, logs,
    # configuration); anything of that still running once a KILL has had time to land
    # was not stopped.
    left_running=""
    for _ in $(seq 1 "$polls"); do
        left_running=$(pgrep -a -f -- "$dir/" || true)
        [ -z "$left_running" ] && break
        sleep 0.05
    done
    if [ -n "$left_running" ]; then
        echo "left running after down: $left_running" >&2
        exit 1
    fi
    if [ -n "$left_in" ]; then
        echo "the screen was left in $left_in, not in $(cat "$dir/screen-mode") as it started" >&2
        exit 1
    fi
    if [ -n "$layout_left" ]; then
        echo "the monitors were left as $layout_left, not as $(cat "$dir/screen-layout") as they started" | tr '\n' ' ' >&2
        echo >&2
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
    echo "usage: session.sh up|stop-sound|freeze-sound|thaw-sound|screen-mode|monitors|unplug-monitor|plug-monitor|down|run DIR ..." >&2
    exit 2
    ;;
esac

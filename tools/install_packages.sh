#!/usr/bin/env bash
# Installs the Debian packages the show needs; with --capture also those the capture program
# runs (ffmpeg, and Xvfb for machines without a display); with --test those and what the
# tests need too; with --package those that make and check its Debian package.
# With --load also stress-ng, which tools/loaded_runs.sh keeps every core busy with.
# With --web those that build the show as a web page and test it in a headless browser.
# Only what is missing is installed; nothing is fetched when everything is there.
set -euo pipefail

# GLFW opens the X extension libraries at run time (full screen needs XRandR), and no
# package depends on them.
build_packages=(
    g++ cmake make pkgconf
    libglfw3-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
    libxrandr2 libxinerama1 libxcursor1 libxi6
    libpulse-dev libxmp-dev libstb-dev
    libx11-dev libxrandr-dev
    # Highway, which capture's frame conversion is written with (src/capture/yuv_frame.cpp).
    libhwy-dev
)
# Xvfb, and Xorg on the dummy video driver for a screen with real video modes (xrandr to
# read and switch its monitor), Mesa's software OpenGL, a PulseAudio daemon, PipeWire with
# its pulse server and session manager on a bus of their own, the X clients and the second
# module player the tests look through, the validators of the installed desktop entry and
# AppStream metainfo and xmllint to read the latter.
test_packages=(
    libgtest-dev
    xvfb xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
    xauth x11-utils x11-apps xdotool imagemagick
    pulseaudio pulseaudio-utils
    pipewire pipewire-pulse wireplumber dbus-daemon
    openmpt123 openbox wmctrl
    binutils desktop-file-utils appstream libxml2-utils
    # The layout check of ./test.sh (tools/format_check.sh).
    clang-format
    # The window managers of the X11 desktops the show is tried on: i3, Xfce's and GNOME's.
    i3-wm xfwm4 mutter
)
# The Wayland desktops, each showing the show through its Xwayland: GNOME's mutter, weston,
# KDE's kwin (without its recommends, which are a whole Plasma desktop) and sway.
test_packages+=(mutter weston kwin-wayland sway xwayland)
# dpkg's own package tools (dpkg-shlibdeps, dpkg-gencontrol, dpkg-deb), lintian, the desktop
# entry's validator and AppStream's.
package_packages=(
    dpkg-dev lintian desktop-file-utils appstream
)

# capture encodes with the ffmpeg program and, without a display, draws on its own Xvfb.
capture_packages=(ffmpeg xvfb)

# tools/loaded_runs.sh keeps every core busy with stress-ng.
load_packages=(stress-ng)

# tools/web/build.sh compiles with Debian's emscripten (its frozen cache needs nothing from
# the network) and builds libxmp for wasm from Debian's own source package (dpkg-dev unpacks
# it); tools/web/test.sh drives Chromium through the DevTools protocol with websocket-client
# and compares its screenshots with numpy and Pillow; its music test records the page from a
# private PulseAudio null sink with parec, with stress-ng keeping every core busy for one of
# its runs, and plays the page in Firefox too.
web_packages=(
    emscripten dpkg-dev
    chromium python3-websocket python3-pil python3-numpy
    pulseaudio pulseaudio-utils stress-ng firefox-esr
)

# --print only lists the names, one a line (the package audit reads them so).
packages=("${build_packages[@]}") print=0
for option in "$@"; do
    case "$option" in
        --test) packages+=("${capture_packages[@]}" "${test_packages[@]}") ;;
        --capture) packages+=("${capture_packages[@]}") ;;
        --package) packages+=("${package_packages[@]}") ;;
        --load) packages+=("${load_packages[@]}") ;;
        --web) packages+=("${web_packages[@]}") ;;
        --print) print=1 ;;
        *) echo "usage: $0 [--test] [--capture] [--package] [--load] [--web] [--print]" >&2; exit 2 ;;
    esac
done
if [ $print = 1 ]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

# Asked by architecture (the machine's own, or "all"): with a foreign architecture added,
# as the AArch64 build does, a bare name may stand for several packages.
arch=$(dpkg --print-architecture)
installed() {
    local status
    status=$(dpkg-query -W -f='${db:Status-Status}' "$1:$arch" 2>/dev/null) ||
        status=$(dpkg-query -W -f='${db:Status-Status}' "$1:all" 2>/dev/null) || true
    [ "$status" = "installed" ]
}
missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Missing packages (${missing[*]}); run as root or install sudo." >&2; exit 1; }
    as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
# The front end is an argument to env, run by sudo: sudo drops it from the caller's
# environment, and debconf then asks for a terminal.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

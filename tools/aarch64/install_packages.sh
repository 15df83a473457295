#!/usr/bin/env bash
# Installs what cross-building the show for AArch64 and running it under user-mode
# emulation need: the cross compiler, qemu, and the arm64 builds of the libraries the show
# and its tests link, including Mesa's software drivers the arm64 show loads through GLX.
# Adds the arm64 architecture to dpkg when it is missing; installs only what is missing and
# reads the package lists only when there is something to install.
set -euo pipefail

# cmake and make as well, for the by-hand cross build when this script runs alone. The names
# are the same on Debian 12 and 13: on 13, qemu-user-static is the transitional package that
# brings qemu-user, whose emulators are static there and still answer to qemu-aarch64-static,
# and each library's package with its ABI in the name (libhwy1t64) comes with its -dev.
host_packages=(
    crossbuild-essential-arm64
    qemu-user-static
    cmake make
)
# libstb-dev is needed for arm64 too: its stb.pc lives in the per-architecture pkgconfig
# folder and links libstb, so the host's copy neither is found nor links.
# pkgconf:arm64 brings the aarch64-linux-gnu-pkg-config wrapper the toolchain file uses.
arm64_packages=(
    pkgconf
    libglfw3-dev libgl-dev libglu1-mesa-dev
    libpulse-dev libxmp-dev libstb-dev libgtest-dev libx11-dev
    libgl1-mesa-dri libglx-mesa0
    # GLFW opens these with dlopen, so no package depends on them; without libXrandr it
    # knows no monitor position or video modes, and full screen lands at a random place.
    libxrandr2 libxinerama1 libxcursor1 libxi6
    # XRandR, which the show links to make room on the screen for a monitor's mode (see
    # src/core/full_screen_mode.cpp), and whose header GLFW/glfw3native.h includes.
    libxrandr-dev
    # Xlib, which the capture tests listen to a screen through.
    libx11-dev
    # Highway, for capture's frame conversion.
    libhwy-dev
)

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root (or sudo) to install packages." >&2; exit 1; }
    as_root=(sudo)
fi

if [ "$(dpkg --print-architecture)" != arm64 ] &&
   ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "Adding the arm64 architecture to dpkg"
    "${as_root[@]}" dpkg --add-architecture arm64
fi

wanted=("${host_packages[@]}")
for p in "${arm64_packages[@]}"; do wanted+=("$p:arm64"); done

missing=()
for p in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
# Multi-arch libraries must be the same version on both architectures, so apt may bring
# some host packages (libc6 among them) up to the arm64 versions alongside.
# (The front end an argument to env, which sudo keeps, unlike the caller's environment.)
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null

#!/usr/bin/env bash
# Installs what is missing, builds the show in Release and starts it.
set -euo pipefail
cd "$(dirname "$0")"

if [ -z "${DISPLAY:-}" ]; then
    echo "No X display: run ./run.sh inside a graphical X11 session (or under Xvfb: xvfb-run ./run.sh)." >&2
    exit 1
fi
tools/install_packages.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DDEMO_TESTS=OFF -DDEMO_TOOLS=OFF >/dev/null
cmake --build build/release --target demo -j"$(nproc)" >/dev/null
exec build/release/demo

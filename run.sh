#!/usr/bin/env bash
# Installs what is missing, builds the show in Release and starts it.
set -euo pipefail
cd "$(dirname "$0")"

if [ -z "${DISPLAY:-}" ]; then
    echo "No X display: run ./run.sh inside a graphical X11 session (or under Xvfb: xvfb-run ./run.sh)." >&2
    exit 1
fi
tools/install_packages.sh
cmake --preset release >/dev/null
cmake --build --preset release --target demo -j"$(nproc)" >/dev/null
exec build/release/demo

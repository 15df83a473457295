#!/usr/bin/env bash
# Builds the Release show and every benchmark program into build/bench (or $1), with the
# top-level flags unchanged: the figures are those of the show as it ships.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}

"$root"/tools/install_packages.sh --test
# The bench preset, into $build.
(cd "$root" && cmake --preset bench -B "$build" >/dev/null)
cmake --build "$build" -j"$(nproc)" >/dev/null

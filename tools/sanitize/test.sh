#!/usr/bin/env bash
# The library, the show, the tests and the generators built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build/asan; every test run there by ctest; then the show
# itself for 20 seconds with sound on a private desktop, closed with Escape. Any sanitizer
# report, any leak not listed in lsan.supp, or any other exit status than 0 fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/asan
# shellcheck source=tools/sanitize/environment.sh
. "$root/tools/sanitize/environment.sh"

"$root/tools/install_packages.sh" --test
# Release, as shipped: the same link-time garbage collection and the same libraries.
cd "$root"
cmake --preset sanitize
cmake --build --preset sanitize -j"$(nproc)"
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure
"$root/tools/sanitize/show_run.sh" "$build/demo" "${SHOW_SECONDS:-20}"

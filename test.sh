#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"

tools/install_packages.sh --test
# The test preset: build/test, Release, warnings as errors, so a new one fails the suite
# rather than scrolling past.
cmake --preset test
cmake --build --preset test -j"$(nproc)"
# Every header and library the build read from outside the tree comes from a package the
# install lists bring, so a missing one is named here rather than on a new machine.
tools/package_audit.sh build/test --test
# Every C++ file laid out as .clang-format says, so that it stays so.
tools/format_check.sh
ctest --test-dir build/test -j"$(nproc)" --output-on-failure

# The show as a web page, built with emscripten (installed by the stage when missing), in
# headless Chromium: its frames against the native capture's, its start and keys, its music.
tools/web/test.sh build/test

# Every benchmark once, in one short round, so that none of them rots: it prints the figures
# and fails only when one was not measured, never on a value.
bench/run.sh --short

# The same build and tests under AddressSanitizer and UndefinedBehaviorSanitizer, then
# 20 s of the show with sound.
tools/sanitize/test.sh

# The same suite built for AArch64 and run under user-mode emulation.
tools/aarch64/test.sh

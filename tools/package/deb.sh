#!/usr/bin/env bash
# Builds the Debian package of the show: a Release build in build/package, then
# cpack -G DEB, then lintian over the result. Installs what is missing first.
# Prints the path of the .deb on the last line.
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/install_packages.sh --package

build=build/package
# The shipped binaries: Release, with the show's own size flags, and no tests. The tools
# stay on, so every program the project installs is built whichever folder it lives in.
# Debian's DEBFULLNAME and DEBEMAIL, when set, name the package's maintainer.
maintainer=()
[ -n "${DEBEMAIL:-}" ] && maintainer=(-DDEMO_PACKAGE_MAINTAINER="${DEBFULLNAME:-$DEBEMAIL} <$DEBEMAIL>")
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDEMO_TESTS=OFF "${maintainer[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; echo "deb.sh: cpack failed" >&2; exit 1; }

debs=("$build"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "deb.sh: cpack made no single package in $build" >&2; exit 1; }
# Errors fail the build; warnings and notes are shown.
lintian --fail-on error --display-info --tag-display-limit 0 "${debs[0]}" >&2 ||
    { echo "deb.sh: lintian refuses ${debs[0]}" >&2; exit 1; }
echo "${debs[0]}"

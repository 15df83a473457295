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
# Debian's hardening flags, as a package built by debhelper gets them, BIND_NOW included:
# stack canaries, fortified libc calls, read-only relocations, position independence. The
# show's own size flags come after them and win where they differ (CMakeLists.txt).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDEMO_TESTS=OFF "${maintainer[@]}" \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; echo "deb.sh: cpack failed" >&2; exit 1; }

debs=("$build"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "deb.sh: cpack made no single package in $build" >&2; exit 1; }
# Any tag fails the build, down to the pedantic ones (the hardening checks are notes).
lintian --pedantic --display-info --fail-on error,warning,info,pedantic --tag-display-limit 0 \
    "${debs[0]}" >&2 || { echo "deb.sh: lintian refuses ${debs[0]}" >&2; exit 1; }
# The show's goal is 64 KiB; the packaged copy is stripped, as the benchmark measures it.
bytes=$(dpkg-deb --fsys-tarfile "${debs[0]}" | tar -xO ./usr/bin/demo | wc -c)
echo "deb.sh: the packaged demo is $bytes bytes (goal: at most 65536)" >&2
echo "${debs[0]}"

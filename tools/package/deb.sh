#!/usr/bin/env bash
# Builds the Debian packages of the show: a Release build in build/package, then
# cpack -G DEB, which makes two from it (vantrel-tollmere, the show, and
# vantrel-tollmere-capture), then lintian over both and AppStream's validator over the
# show's files as the package unpacks them. Installs what is missing first.
# Prints the paths of the two .deb files on the last line, the show's first.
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
# The release preset into build/package, with the generators (DEMO_TOOLS) on.
cmake --preset release -B "$build" -DDEMO_TOOLS=ON "${maintainer[@]}" \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; echo "deb.sh: cpack failed" >&2; exit 1; }

show_deb=("$build"/vantrel-tollmere_*.deb)
capture_deb=("$build"/vantrel-tollmere-capture_*.deb)
debs=("${show_deb[@]}" "${capture_deb[@]}")
[ ${#debs[@]} -eq 2 ] && [ -f "${show_deb[0]}" ] && [ -f "${capture_deb[0]}" ] && [ "$(ls "$build"/*.deb | wc -l)" -eq 2 ] ||
    { echo "deb.sh: cpack did not make the two packages in $build" >&2; exit 1; }
# Any tag fails the build, down to the pedantic ones (the hardening checks are notes).
lintian --pedantic --display-info --fail-on error,warning,info,pedantic --tag-display-limit 0 \
    "${debs[@]}" >&2 || { echo "deb.sh: lintian refuses ${debs[*]}" >&2; exit 1; }
# Software centres read the show's metainfo from the installed tree; every remark counts.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "${show_deb[0]}" "$unpacked"
report=$(appstreamcli validate-tree --pedantic --no-net "$unpacked" 2>&1) && ! grep -Eq '^[[:space:]]*[EWIP]: ' <<<"$report" ||
    { echo "$report" >&2; echo "deb.sh: appstreamcli validate-tree refuses ${show_deb[0]}" >&2; exit 1; }
# The show's goal is 64 KiB; the packaged copy is stripped, as the benchmark measures it.
bytes=$(wc -c < "$unpacked/usr/bin/vantrel-tollmere")
echo "deb.sh: the packaged show is $bytes bytes (goal: at most 65536)" >&2
echo "${debs[*]}"

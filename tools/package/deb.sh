#!/usr/bin/env bash
# Builds the Debian packages of the show for the Debian release this machine runs (so, in
# a root of each release, the packages for each): vantrel-tollmere, the show, and
# vantrel-tollmere-capture. A Release build, installed one component a package into a
# folder of its own, whose control file dpkg-shlibdeps and dpkg-gencontrol write from
# packaging/control, and which dpkg-deb packs. The version names the release, as Debian's
# backports and PPAs do: 1.1.0-1~deb12u1 on Debian 12, 1.1.0-1~deb13u1 on 13, so that each
# release's package is newer than the one before and the upgrade of the system takes it
# along. Then lintian over both, and AppStream's validator over the show's files as the
# package unpacks them. Installs what is missing first.
#
#   tools/package/deb.sh [BUILD_DIR]     (default build/package)
#
# The same tree gives the same bytes: the files' times are SOURCE_DATE_EPOCH, by default
# the date of packaging/changelog's newest entry (as dpkg-buildpackage takes it), and the
# modes are set, whatever the umask. DEBFULLNAME and DEBEMAIL, when set, name the packages'
# maintainer. Prints the paths of the two .deb files on the last line, the show's first.
set -euo pipefail
cd "$(dirname "$0")/../.."
fail() { echo "deb.sh: $*" >&2; exit 1; }

build=${1:-build/package}
packages=(vantrel-tollmere:show vantrel-tollmere-capture:capture)

tools/install_packages.sh --package

# The release: Debian's number for it (12, 13). Testing and unstable have none, and no
# package can say which release it is for there.
release=$(. /etc/os-release && [ "${ID:-}" = debian ] && echo "${VERSION_ID:-}") || true
[[ "$release" =~ ^[0-9]+$ ]] ||
    fail "builds for a numbered Debian release (12, 13); this machine runs $(. /etc/os-release && echo "${PRETTY_NAME:-an unknown system}")"
version="$(dpkg-parsechangelog -l packaging/changelog -S Version)~deb${release}u1"
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)}
export SOURCE_DATE_EPOCH

# The shipped binaries: Release, with the show's own size flags, and no tests. The tools
# stay on, so every program the project installs is built whichever folder it lives in.
# Debian's hardening flags, as a package built by debhelper gets them, BIND_NOW included:
# stack canaries, fortified libc calls, read-only relocations, position independence. The
# show's own size flags come after them and win where they differ (CMakeLists.txt). Their
# file-prefix map writes the tree's paths relative to it, and one more the build folder's
# as "build", so that neither where the tree is nor which folder it is built in shows in
# the programs (their build ids hash the debugging data, paths included).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
prefix_map=-ffile-prefix-map=$(realpath -m "$build")=build
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS) $prefix_map"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS) $prefix_map"
cmake --preset release -B "$build" -DDEMO_TOOLS=ON \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
cmake --build "$build" -j"$jobs" >/dev/null

# dpkg's tools read debian/control and debian/changelog where they run.
work=$build/debian
rm -rf "$work" "$build"/*.deb
mkdir -p "$work"
cp packaging/control "$work/control"
cp packaging/changelog "$work/changelog"
maintainer=()
if [ -n "${DEBEMAIL:-}" ]; then
    case $DEBEMAIL in
    *'<'*) maintainer=(-DMaintainer="$DEBEMAIL") ;;
    *) maintainer=(-DMaintainer="${DEBFULLNAME:-$DEBEMAIL} <$DEBEMAIL>") ;;
    esac
fi
debs=()
for row in "${packages[@]}"; do
    package=${row%%:*} component=${row#*:}
    root=$work/$package
    DESTDIR=$(realpath -m "$root") cmake --install "$build" --component "$component" --prefix /usr --strip >/dev/null
    [ -x "$root/usr/bin/$package" ] || fail "the install put no usr/bin/$package in $root"
    # The install gives each file its mode, but makes the folders as the umask says (CMake
    # 3.25's CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS included): every folder 0755, as
    # Debian's packaging tools make them.
    find "$root" -type d -exec chmod 0755 {} +
    # dpkg-shlibdeps knows the package's folder by its DEBIAN folder.
    mkdir -m 0755 "$root/DEBIAN"
    (cd "$build" && dpkg-shlibdeps -T"debian/$package.substvars" -e"debian/$package/usr/bin/$package") ||
        fail "dpkg-shlibdeps could not tell what $package links"
    # Installed-Size is dpkg-gencontrol's own count of the folder, the files and the empty
    # DEBIAN folder, as in a package debhelper builds (its md5sums come after).
    (cd "$build" && dpkg-gencontrol -p"$package" -v"$version" -T"debian/$package.substvars" \
        -P"debian/$package" "${maintainer[@]}") || fail "dpkg-gencontrol could not write $package's control file"
    (cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
    dpkg-deb --root-owner-group --build "$root" "$build" >/dev/null || fail "dpkg-deb could not pack $package"
    deb=$build/${package}_${version}_$(dpkg --print-architecture).deb
    [ -f "$deb" ] || fail "dpkg-deb made no $deb"
    debs+=("$deb")
done

# Any tag fails the build, down to the pedantic ones (the hardening checks are notes).
lintian --pedantic --display-info --fail-on error,warning,info,pedantic --tag-display-limit 0 \
    "${debs[@]}" >&2 || fail "lintian refuses ${debs[*]}"
# Software centres read the show's metainfo from the installed tree; every remark counts.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "${debs[0]}" "$unpacked"
report=$(appstreamcli validate-tree --pedantic --no-net "$unpacked" 2>&1) && ! grep -Eq '^[[:space:]]*[EWIP]: ' <<<"$report" ||
    { echo "$report" >&2; fail "appstreamcli validate-tree refuses ${debs[0]}"; }
# The show's goal is 64 KiB; the packaged copy is stripped, as the benchmark measures it.
bytes=$(wc -c < "$unpacked/usr/bin/vantrel-tollmere")
echo "deb.sh: the packaged show is $bytes bytes (goal: at most 65536)" >&2
echo "${debs[*]}"

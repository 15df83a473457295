#!/usr/bin/env bash
# try_in_root.sh SHOW.deb CAPTURE.deb: makes a throw-away minimal root of the Debian
# release the packages are built for (their version names it: ~deb12u1 is bookworm's,
# ~deb13u1 trixie's) with mmdebstrap, from this machine's apt sources for that release
# (tools/fresh/sources.sh), enters it in private mount and process namespaces with /proc,
# /dev and /sys mounted, runs check_in_root.sh there on the two packages
# (tools/package/deb.sh prints their paths last), and removes the root.
# Needs root. KEEP_ROOT=1 keeps the root (its path is printed) for a look afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

[ $# -eq 2 ] && [ -f "$1" ] && [ -f "$2" ] || { echo "usage: $0 SHOW.deb CAPTURE.deb" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "try_in_root.sh: needs root (mmdebstrap, unshare, chroot)" >&2; exit 1; }
show_deb=$(realpath "$1") capture_deb=$(realpath "$2")
command -v mmdebstrap >/dev/null ||
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null; }

version=$(dpkg-deb -f "$show_deb" Version)
case $version in
*~deb12u*) suite=bookworm ;;
*~deb13u*) suite=trixie ;;
*) echo "try_in_root.sh: $version names no Debian release this script makes a root of (12, 13)" >&2; exit 1 ;;
esac
sources=$(mktemp)
root=$(mktemp -d /tmp/fresh-root.XXXXXX)
finish() {
    rm -f "$sources"
    if [ "${KEEP_ROOT:-0}" = 1 ]; then echo "root kept in $root"; else rm -rf --one-file-system "$root"; fi
}
trap finish EXIT
"$here/../fresh/sources.sh" "$suite" > "$sources"
[ -s "$sources" ] || { echo "try_in_root.sh: this machine lists no apt source for $suite" >&2; exit 1; }

echo "== making a minimal $suite root in $root"
mmdebstrap --quiet --variant=apt "$suite" "$root" "$sources"
cp "$show_deb" "$capture_deb" "$here/check_in_root.sh" "$root/tmp/"

# The mounts live in the private mount namespace and vanish with it; they are undone
# explicitly all the same, so nothing stays mounted under the root while it is removed.
unshare --mount --pid --fork --propagation private -- /bin/bash -euc '
    root=$1; shift
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"; mount --make-rslave "$root/dev"
    mount -t sysfs sysfs "$root/sys"
    mount -t tmpfs tmpfs "$root/run"
    status=0
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        /bin/bash /tmp/check_in_root.sh "$@" || status=$?
    umount -R "$root/dev" "$root/proc" "$root/sys" "$root/run"
    exit $status
' _ "$root" "/tmp/$(basename "$show_deb")" "/tmp/$(basename "$capture_deb")"

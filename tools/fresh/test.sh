#!/usr/bin/env bash
# The README's two commands on a new machine. Builds a minimal Debian root file system of
# the release asked for with mmdebstrap from this machine's apt sources and settings (cached between runs, keyed on
# what went into it), and for each run lays a throw-away overlay over it, enters it as root
# in private mount and PID namespaces, clones the commit under test there and runs the steps
# of tools/fresh/steps.sh: ./test.sh, then ./run.sh on a private X server, then the Debian
# package built there, installed, run and removed in a second throw-away root. Prints the
# time of each stage and PASS, or FAIL with the failing stage's last lines.
#
#   tools/fresh/test.sh [--release bookworm|trixie]   (as root; Debian 12 unless told)
#   tools/fresh/test.sh --check-space [--release ...]  only checks that there is room for a run
#
# FRESH_CACHE (default /var/cache/demo-fresh) holds the cached roots (one for each release
# and set of sources), the downloaded packages and each run's overlay while it runs; the
# logs of a release's last run go to build/fresh/RELEASE.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)

# What the new machine is: Debian with apt and nothing else but what a newcomer needs to
# fetch the project. Change `recipe` when the way the root is made changes.
recipe=1
variant=minbase
base_packages=(ca-certificates git sudo)
# The releases in support, by their codenames, with their numbers for the messages.
declare -A releases=([bookworm]="Debian 12" [trixie]="Debian 13")

die() { echo "fresh: $*" >&2; exit 1; }
clock() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(clock)" 'BEGIN { printf "%.1f", b - a }'; }

usage="usage: tools/fresh/test.sh [--check-space] [--release bookworm|trixie]"
suite=bookworm check_space=0
while [ $# -gt 0 ]; do
    case $1 in
    --check-space) check_space=1 ;;
    --release)
        if [ -z "${2:-}" ] || [ -z "${releases[$2]:-}" ]; then die "$usage"; fi
        suite=$2
        shift
        ;;
    *) die "$usage" ;;
    esac
    shift
done
release="${releases[$suite]} ($suite)"

cache=${FRESH_CACHE:-/var/cache/demo-fresh}
logs=$top/build/fresh/$suite
[ "$(id -u)" = 0 ] || die "needs root for its namespaces and mounts: run it as root or through sudo"

# Space: the cached root, one run's overlay (the packages the scripts install, four builds)
# and the downloaded packages, measured at their peak, with a margin.
mkdir -p "$cache"
need_mb=${FRESH_NEED_MB:-4500}
free_mb=$(df -Pm "$cache" | awk 'NR == 2 { print $4 }')
[ "$free_mb" -ge "$need_mb" ] ||
    die "only $free_mb MB free under $cache; a run needs about $need_mb MB"
[ "$check_space" = 1 ] && exit 0

command -v mmdebstrap >/dev/null || die "mmdebstrap is not installed (apt-get install mmdebstrap)"
command -v unshare >/dev/null || die "unshare (util-linux) is not installed"
grep -qw overlay /proc/filesystems || modprobe overlay 2>/dev/null ||
    grep -qw overlay /proc/filesystems || die "this kernel has no overlay file system"
git -C "$top" rev-parse --git-dir >/dev/null 2>&1 || die "$top is not a git checkout: the stage tests a commit"

commit=$(git -C "$top" rev-parse HEAD)
git_dir=$(cd "$top" && cd "$(git rev-parse --git-common-dir)" && pwd)
if [ -n "$(git -C "$top" status --porcelain --untracked-files=no)" ]; then
    echo "fresh: the working tree has uncommitted changes; testing the commit ${commit:0:12} without them"
fi

# This machine's sources and the apt settings that decide how they are reached, read now.
work=$(mktemp -d "$cache/run.XXXXXX")
inner_pid=
finish() {
    local status=$?
    # unshare ignores TERM while it waits for its child; killed, it takes the child and
    # with it the whole PID namespace along (--kill-child).
    if [ -n "$inner_pid" ]; then kill -KILL "$inner_pid" 2>/dev/null || true; wait "$inner_pid" 2>/dev/null || true; fi
    # The namespaces are gone with their last process, and every mount with them; what is
    # left is the overlay's upper layer on disk. Downloaded packages are kept for next time.
    # (New downloads are the files only the run's folder links to.)
    if [ -d "$work/archives" ]; then
        find "$work/archives" -maxdepth 1 -name '*.deb' -type f -links 1 \
            -exec mv -n -t "$cache/archives" {} + 2>/dev/null || true
    fi
    rm -rf "$work"
    exit "$status"
}
trap finish EXIT
trap 'echo "fresh: FAIL (interrupted)" >&2; exit 130' INT
trap 'echo "fresh: FAIL (terminated)" >&2; exit 143' TERM

"$here/sources.sh" "$suite" > "$work/sources"
[ -s "$work/sources" ] || die "no $release package source in /etc/apt/sources.list or /etc/apt/sources.list.d, nor one of this machine's own release to take it from"
{
    apt-config dump | grep -E '^Acquire::(http|https|ftp|Check-Valid-Until|Check-Date|Retries|ForceIPv4|ForceIPv6|Languages)' || true
    if [ -n "${http_proxy:-}" ]; then echo "Acquire::http::Proxy \"$http_proxy\";"; fi
    if [ -n "${https_proxy:-}" ]; then echo "Acquire::https::Proxy \"$https_proxy\";"; fi
} > "$work/apt.conf"

# Reachable? One index fetch with exactly these sources and settings, in a scratch state.
mkdir -p "$work/probe/parts" "$work/probe/lists/partial" "$work/probe/cache/archives/partial"
cp "$work/sources" "$work/probe/parts/fresh.sources"
if ! APT_CONFIG="$work/apt.conf" apt-get update -q \
        -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/probe/parts" \
        -o Dir::State::Lists="$work/probe/lists" -o Dir::Cache="$work/probe/cache" \
        -o APT::Update::Error-Mode=any > "$work/probe.log" 2>&1; then
    die "no package source reachable: $(awk '/^Err:/ { getline reason; gsub(/^ +/, "", reason); print $2, $3 " - " reason; exit }
        /^(E|W):/ { print; exit }' "$work/probe.log")"
fi

key=$( { echo "recipe $recipe"; echo "$suite $variant $(dpkg --print-architecture)"
         echo "${base_packages[*]}"; cat "$work/sources" "$work/apt.conf"; } | sha256sum | cut -c1-16)
root=$cache/root-$key

stage_root=$(clock)
exec 9>"$cache/lock"
flock 9
if [ -d "$root" ]; then
    how=cached
else
    how=built
    rm -rf "$cache/building-$key"
    if ! mmdebstrap --quiet --variant="$variant" --include="$(IFS=,; echo "${base_packages[*]}")" \
            --aptopt="$work/apt.conf" "$suite" "$cache/building-$key" "$work/sources" \
            > "$work/mmdebstrap.log" 2>&1; then
        rm -rf "$cache/building-$key"
        tail -n 20 "$work/mmdebstrap.log" >&2
        die "mmdebstrap could not make the $suite root file system from this machine's sources"
    fi
    mv "$cache/building-$key" "$root"
fi
touch "$root"
# Roots made from other sources or recipes and not used for a week only take up room.
find "$cache" -maxdepth 1 -name 'root-*' -type d -mtime +7 ! -path "$root" -exec rm -rf {} + || true
flock -u 9
exec 9>&-
echo "fresh: root file system  $how ($(du -sm "$root" | cut -f1) MB, $suite $variant)  $(since "$stage_root") s"

# Everything else happens inside the namespaces; its steps print their own lines.
mkdir -p "$cache/archives" "$logs"
rm -f "$logs"/*.log
unshare --mount --pid --fork --kill-child --propagation private -- \
    "$here/namespace.sh" "$root" "$work" "$git_dir" "$commit" "$logs" &
inner_pid=$!
status=0
wait "$inner_pid" || status=$?
inner_pid=

# Nothing of the run may outlive it: its PID namespace took its processes along.
left=$(for p in /proc/[0-9]*; do
    case $(readlink "$p/root" 2>/dev/null) in "$work"/*/merged) echo "${p#/proc/}" ;; esac
done || true)
if [ -n "$left" ]; then
    ps -o pid,args -p "$(echo $left | tr ' ' ,)" >&2 || true
    die "processes of the run are still running"
fi
if grep -q " $work/" /proc/self/mountinfo; then
    die "mounts of the run are left behind"
fi

# The processor time of the whole run, every process of the namespaces included: each was
# waited for by its parent or, orphaned, by the namespace's first process, and so counted
# in the times of the children of this shell.
times > "$work/times"
cpu=$(awk 'NR == 2 {
    for (i = 1; i <= 2; i++) { split($i, t, "m"); sum += t[1] * 60 + t[2] }
    printf "%.0f", sum }' "$work/times")
if [ "$status" = 0 ]; then
    echo "fresh: PASS, $release ($(since "$stage_root") s, $cpu s of processor time)"
else
    echo "fresh: FAIL, $release ($(since "$stage_root") s; logs in build/fresh/$suite)"
fi
exit "$status"

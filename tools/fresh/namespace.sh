#!/usr/bin/env bash
# namespace.sh ROOT WORK GIT_DIR COMMIT LOGS: the first process of the private mount and
# PID namespaces tools/fresh/test.sh makes. Lays a throw-away overlay over the cached ROOT
# (its changes go to WORK), mounts what a booted machine has (/proc, /sys, /dev with
# /dev/pts and /dev/shm, a tmpfs /tmp), clones COMMIT from GIT_DIR with the root's own git
# and runs the commit's tools/fresh/steps.sh there as root with a clean environment. Then
# installs the Debian packages those steps built into a second overlay over the same ROOT,
# runs them and removes them (tools/package/check_in_root.sh). Every
# mount made here belongs to this mount namespace and goes with it; every process started
# here belongs to this PID namespace and is killed when this script ends.
set -euo pipefail
root=$1 work=$2 git_dir=$3 commit=$4 logs=$5
cache=$(dirname "$root")

# boot_root NAME: a throw-away overlay over the cached ROOT at $work/NAME/merged (its changes
# go to $work/NAME/upper), with what a booted machine has mounted in it.
boot_root() {
    local m=$work/$1/merged
    mkdir -p "$work/$1/upper" "$work/$1/overlay-work" "$m"
    mount -t overlay overlay -o "lowerdir=$root,upperdir=$work/$1/upper,workdir=$work/$1/overlay-work" "$m"

    mount -t proc -o nosuid,nodev,noexec proc "$m/proc"
    mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$m/sys"
    mount -t tmpfs -o nosuid,mode=0755 tmpfs "$m/dev"
    for node in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
        IFS=: read -r name major minor <<<"$node"
        mknod -m 0666 "$m/dev/$name" c "$major" "$minor"
    done
    mkdir -m 0755 "$m/dev/pts"
    mkdir -m 1777 "$m/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$m/dev/pts"
    ln -s pts/ptmx "$m/dev/ptmx"
    mount -t tmpfs -o nosuid,nodev,mode=1777 tmpfs "$m/dev/shm"
    ln -s /proc/self/fd "$m/dev/fd"
    ln -s /proc/self/fd/0 "$m/dev/stdin"
    ln -s /proc/self/fd/1 "$m/dev/stdout"
    ln -s /proc/self/fd/2 "$m/dev/stderr"
    mount -t tmpfs -o nosuid,nodev,mode=1777 tmpfs "$m/tmp"

    # The network is this machine's, and so is the way names are resolved on it.
    rm -f "$m/etc/resolv.conf"
    cat /etc/resolv.conf > "$m/etc/resolv.conf"

    # Packages downloaded by earlier runs, as hard links: apt checks each against the index
    # before it uses it, and what this run downloads is handed back by test.sh afterwards.
    mount --bind "$work/archives" "$m/var/cache/apt/archives"

    mkdir -p "$m/var/log/fresh"
    mount --bind "$logs" "$m/var/log/fresh"
}

mkdir -p "$work/archives/partial"
cp -al "$cache/archives/." "$work/archives/"
boot_root newcomer
m=$work/newcomer/merged
mkdir -p "$m/srv/origin.git"
mount --bind "$git_dir" "$m/srv/origin.git"
mount -o remount,bind,ro "$m/srv/origin.git"

# inside ROOT COMMAND...: COMMAND as root in ROOT, with a clean environment.
inside() {
    local in=$1
    shift
    chroot "$in" /usr/bin/env -i HOME=/root USER=root LOGNAME=root LANG=C.UTF-8 TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@" </dev/null
}

start=$(date +%s.%N)
# shellcheck disable=SC2016 # the commit comes in as $1 of the inner shell
if ! inside "$m" sh -c 'cd /root && git clone --quiet /srv/origin.git demo && cd demo &&
        git -c advice.detachedHead=false checkout --quiet --detach "$1"' clone "$commit" \
        > "$logs/clone.log" 2>&1; then
    echo "fresh: clone              FAIL; its last lines:"
    tail -n 40 "$logs/clone.log" | sed 's/^/  /'
    exit 1
fi
printf 'fresh: %-18s PASS  %.1f s\n' clone "$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')"

inside "$m" /root/demo/tools/fresh/steps.sh || exit

# The packages the steps built, installed where nothing else is: a second overlay over the
# same cached root, so that their Depends alone must bring what the show and capture need.
start=$(date +%s.%N)
boot_root installer
i=$work/installer/merged
cp "$logs/show.deb" "$logs/capture.deb" "$m/root/demo/tools/package/check_in_root.sh" "$i/tmp/"
status=0
inside "$i" bash /tmp/check_in_root.sh /tmp/show.deb /tmp/capture.deb > "$logs/install.log" 2>&1 || status=$?
seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
if [ "$status" != 0 ]; then
    echo "fresh: $(printf '%-18s' install) FAIL  $seconds s (status $status); its last lines:"
    tail -n 40 "$logs/install.log" | sed 's/^/  /'
    exit 1
fi
printf 'fresh: %-18s PASS  %s s\n' install "$seconds"

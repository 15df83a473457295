#!/usr/bin/env bash
# package_audit.sh BUILD_DIR [--test]: every header and library the build in BUILD_DIR read
# from outside the source and build trees (the compiler's dependency files beside each
# object, the libraries on each link line) must belong to a Debian package that
# `tools/install_packages.sh` (with --test: its test packages too) names or that their
# dependencies pull in. Run by ./test.sh after the native build: a package the list forgot,
# whose files this machine has anyway, fails here in seconds with its name instead of on a
# new machine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: package_audit.sh BUILD_DIR [--test]}" && pwd)
shift
lists=("$@")
arch=$(dpkg --print-architecture)
info=/var/lib/dpkg/info
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "package audit: $*" >&2; exit 1; }

# The compiler's reads: one dependency file per object (gcc -MD), as CMake asks for.
find "$build" -name '*.o.d' -type f -exec cat {} + |
    tr ' \t' '\n\n' | grep '^/' | sed 's/:$//' > "$work/read" || true
[ -s "$work/read" ] || fail "no dependency files (*.o.d) under $build: build it first"

# The linker's: the libraries named on each link line, by path or as -lNAME, found as the
# compiler driver finds them.
find "$build" -name link.txt -type f -exec cat {} + | tr ' ' '\n' | grep -v '^$' > "$work/link"
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
{
    grep -E '^/.*\.(so|a)(\.[0-9.]+)?$' "$work/link" || true
    for name in $(sed -n 's/^-l//p' "$work/link" | sort -u); do
        for lib in "lib$name.so" "lib$name.a"; do
            path=$("${compiler:-c++}" -print-file-name="$lib")
            [ "$path" != "$lib" ] && { echo "$path"; break; }
        done
    done
} >> "$work/read"

# Outside both trees only, each path once and without its ../ steps. A build may reach a
# system folder through a link of its own (the web build's pulse/ headers): such a read counts
# where the link leads.
realpath -s -m $(sort -u "$work/read") | sort -u |
    while read -r path; do
        case $path in "$build"/*) [ "$(realpath -m "$path")" = "$path" ] ||
            path=$(realpath -m "$path") ;; esac
        echo "$path"
    done | sort -u | grep -v -e "^$top/" -e "^$build/" > "$work/outside" || true

# Who owns each file, from dpkg's file lists; a file may be registered under /lib where the
# build read it through /usr/lib (merged /usr), or the other way round, or by its target.
candidates() {
    local path=$1 real
    echo "$path"
    case $path in /usr/lib/*|/usr/bin/*|/usr/sbin/*) echo "${path#/usr}" ;; /lib/*|/bin/*|/sbin/*) echo "/usr$path" ;; esac
    real=$(realpath -m "$path")
    if [ "$real" != "$path" ]; then
        echo "$real"
        case $real in /usr/lib/*) echo "${real#/usr}" ;; /lib/*) echo "/usr$real" ;; esac
    fi
}
while read -r path; do
    for c in $(candidates "$path"); do echo "$c $path"; done
done < "$work/outside" > "$work/wanted"

find "$info" -maxdepth 1 -name '*.list' -print0 |
    xargs -0 awk -v arch=":$arch" '
        NR == FNR { wanted[$1] = wanted[$1] " " $2; next }
        FNR == 1 { package = FILENAME; sub(/.*\//, "", package); sub(/\.list$/, "", package)
                   if (substr(package, length(package) - length(arch) + 1) == arch)
                       package = substr(package, 1, length(package) - length(arch)) }
        ($0 in wanted) { n = split(wanted[$0], reads, " "); for (i = 1; i <= n; i++) print reads[i], package }
    ' "$work/wanted" > "$work/owners"

# What the install lists name, and everything their dependencies pull in.
mapfile -t listed < <("$top/tools/install_packages.sh" "${lists[@]}" --print)
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances "${listed[@]}" 2>"$work/apt-cache.err" |
    grep -v '^ ' | sed 's/^<\(.*\)>$/\1/' | sort -u > "$work/pulled" ||
    fail "apt-cache could not follow the install lists' dependencies: $(head -n 1 "$work/apt-cache.err")"

# A file passes when one of its owners is pulled in; a file no package owns fails too, as a
# new machine would not have it either.
awk 'NR == FNR { pulled[$1] = 1; next }
     FILENAME == ARGV[2] { owners[$1] = owners[$1] " " $2; next }
     { path = $0
       if (!(path in owners)) { print "none", path; next }
       n = split(owners[path], o, " "); ok = 0
       for (i = 1; i <= n; i++) if (o[i] in pulled) ok = 1
       if (!ok) print o[1], path }' \
    "$work/pulled" "$work/owners" "$work/outside" | sort > "$work/missing"

if [ -s "$work/missing" ]; then
    awk '{ count[$1]++; if (!($1 in first)) first[$1] = $2 }
         END { for (p in count) {
                 more = count[p] > 1 ? sprintf(" and %d more", count[p] - 1) : ""
                 if (p == "none") printf "package audit: the build reads %s%s, which no Debian package has\n", first[p], more
                 else printf "package audit: the build reads %s%s from %s, which tools/install_packages.sh neither names nor pulls in\n", first[p], more, p } }' \
        "$work/missing" >&2
    exit 1
fi
echo "package audit: $(wc -l < "$work/outside") headers and libraries from outside the tree, all from the install lists' packages ($(wc -l < "$work/pulled") with their dependencies)"

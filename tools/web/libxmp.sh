#!/usr/bin/env bash
# libxmp.sh [OUT]: libxmp for WebAssembly, built with emscripten from Debian's own source
# package of the version the native build links (libxmp-dev), so that the page plays the
# same samples as the show. Installs OUT/lib/libxmp.a and OUT/include/xmp.h (OUT defaults
# to build/web/libxmp); does nothing when OUT already holds that version, built by this
# script and libxmp_core_formats.c as they are.
#
# The source comes through an apt configuration of its own under OUT: this machine's
# Debian sources (tools/fresh/sources.sh) turned into deb-src entries, with their own lists
# and cache, so neither the system's configuration nor its package lists are touched and
# a machine with no deb-src line (a fresh Debian 12) gets the source all the same.
#
# Only the core player is built (libxmp's LIBXMP_CORE_PLAYER, without IT, the depackers and
# ProWizard), with the XM loader alone: the show plays one XM module, and the rest would be
# most of the page's size. Which sources make the library is read from libxmp's own build
# files, so that a new libxmp (4.6 moved code into flow.c and rng.c) needs no change here.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=$(realpath -m "${1:-$top/build/web/libxmp}")

fail() { echo "libxmp.sh: $*" >&2; exit 1; }

# The source version of the native libxmp, e.g. 4.5.0-2 (asked by architecture: with a
# foreign one added, as the AArch64 build does, the bare name stands for two packages).
arch=$(dpkg --print-architecture)
version=$(dpkg-query -W -f='${source:Version}' "libxmp-dev:$arch" 2>/dev/null) ||
    fail "libxmp-dev is not installed (tools/install_packages.sh installs it)"
[ -n "$version" ] || fail "cannot read libxmp-dev's source version"
stamp="$out/version"
recipe=$(cat "$0" "$top/tools/web/libxmp_core_formats.c" | md5sum | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version $recipe" ] &&
    [ -f "$out/lib/libxmp.a" ] && [ -f "$out/include/xmp.h" ]; then
    exit 0
fi
command -v emconfigure >/dev/null ||
    fail "emscripten is not installed (tools/install_packages.sh --web installs it)"
command -v dpkg-source >/dev/null || fail "dpkg-source is missing (dpkg-dev)"

# emcc runs its JavaScript tools with the node on PATH; one that is not Debian's own finds
# Debian's acorn and its kin only in Debian's module folder.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# Everything is made in a scratch folder beside OUT and removed however the script ends; OUT
# itself is only written once the library is built.
work="$out.work"
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/parts" \
    "$work/src"

# shellcheck disable=SC1091
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || fail "cannot tell this system's Debian release from /etc/os-release"
"$top/tools/fresh/sources.sh" "$suite" | sed 's/^Types: deb$/Types: deb-src/' \
    > "$work/apt/sources.sources"
grep -q '^Types: deb-src' "$work/apt/sources.sources" ||
    fail "no Debian source for $suite in this machine's apt sources"
# deb822 entries are read from the parts folder only, so the list is the one file there.
mv "$work/apt/sources.sources" "$work/apt/parts/debian.sources"
apt_options=(
    -o Dir::Etc::SourceList=/dev/null
    -o Dir::Etc::SourceParts="$work/apt/parts"
    -o Dir::State="$work/apt"
    -o Dir::State::Lists="$work/apt/lists"
    -o Dir::State::status=/var/lib/dpkg/status
    -o Dir::Cache="$work/apt/cache"
    -o Debug::NoLocking=1
)
apt-get "${apt_options[@]}" -qq update >"$work/apt-update.log" 2>&1 ||
    { cat "$work/apt-update.log" >&2; fail "apt-get update of the source lists failed"; }
(cd "$work/src" && apt-get "${apt_options[@]}" -qq source "libxmp=$version") \
    >"$work/apt-source.log" 2>&1 ||
    { cat "$work/apt-source.log" >&2; fail "apt-get source libxmp=$version failed"; }
src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'libxmp-*' | head -n 1)
[ -n "$src" ] || fail "apt-get source gave no libxmp folder"

# The core player: the objects of libxmp's own lists, SRC_OBJS in the Makefile of its src
# folder and LOADERS_OBJS in that of src's loaders (read by make from the files), less every
# format's loader but XM's, with our table of loaders (tools/web/libxmp_core_formats.c) in
# place of the library's format.c. LIBXMP_CORE_PLAYER leaves the other formats' extras
# (extras.c, med_extras.c and their kin) uncompilable: what does not compile so is no part of
# the core player, and is left out; anything the player needed from it would stop the page's
# link. The archive gives the page only the objects its calls reach. configure still makes
# the compiler line and the platform's defines. snprintf and vsnprintf are ours
# (core_snprintf, core_vsnprintf in the same file): libxmp formats only names and numbers,
# and the C library's printf, floating point and all, would be a large part of the page
# (docs/web.md, "The page's size").
# shellcheck disable=SC2016  # a make rule, expanded by make
printf 'print-%%:\n\t@echo $($*)\n' > "$work/print.mk"
read_list() { make -s -f "$1" -f "$work/print.mk" "print-$2"; }
(
    cd "$src"
    emconfigure ./configure --host=wasm32-unknown-emscripten --enable-static --disable-shared \
        --disable-depackers --disable-prowizard \
        CFLAGS="-Oz -DLIBXMP_CORE_PLAYER -DLIBXMP_CORE_DISABLE_IT" >"$work/configure.log" 2>&1 ||
        { cat "$work/configure.log" >&2; exit 1; }
    cp "$top/tools/web/libxmp_core_formats.c" src/core_formats.c
    core=(src/core_formats.o)
    for o in $(read_list src/Makefile SRC_OBJS); do
        [ "$o" = format.o ] || core+=("src/$o")
    done
    for o in $(read_list src/loaders/Makefile LOADERS_OBJS); do
        case $o in *_load.o) [ "$o" = xm_load.o ] || continue ;; esac
        core+=("src/loaders/$o")
    done
    [ ${#core[@]} -gt 10 ] || { echo "no source list in libxmp's Makefiles" >&2; exit 1; }
    EMCC_CFLAGS="-Dvsnprintf=core_vsnprintf -Dsnprintf=core_snprintf" \
        emmake make -k -j"${JOBS:-8}" "${core[@]}" >"$work/make.log" 2>&1 || true
    objects=()
    for o in "${core[@]}"; do
        if [ -f "$o" ]; then objects+=("$o"); else echo "left out: $o" >>"$work/make.log"; fi
    done
    for o in src/core_formats.o src/loaders/xm_load.o src/player.o; do
        [ -f "$o" ] || { tail -n 40 "$work/make.log" >&2; echo "$o did not build" >&2; exit 1; }
    done
    emar rcsD libxmp.a "${objects[@]}" >>"$work/make.log" 2>&1 ||
        { tail -n 40 "$work/make.log" >&2; exit 1; }
) || fail "building libxmp with emscripten failed"

rm -rf "$out/lib" "$out/include"
mkdir -p "$out/lib" "$out/include"
cp "$src/libxmp.a" "$out/lib/libxmp.a"
# For emscripten the header includes emscripten.h inside its extern "C" block, which C++
# cannot compile; included first, its guard makes that inner include empty.
{ echo '#include <emscripten.h>'; cat "$src/include/xmp.h"; } > "$out/include/xmp.h"
echo "$version $recipe" > "$stamp"

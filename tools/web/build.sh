#!/usr/bin/env bash
# build.sh [--tests]: the show as a web page, in one static folder any web server can serve:
# build/web/site/ with index.html, index.js and index.wasm, nothing else fetched at run time.
# Installs what is missing (tools/install_packages.sh --web), builds libxmp for wasm from
# Debian's source package (tools/web/libxmp.sh, once), then the page with emscripten from the
# show's own sources (src/web/CMakeLists.txt). Prints the files' sizes, raw and gzip -9.
# With --tests also what tests/web/ runs beside the page (the music's render under node).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
build=build/web
targets=(--target demo_web)
case ${1:-} in
    --tests) targets+=(--target web_music_render) ;;
    "") ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

tools/install_packages.sh --web
# emcc runs its JavaScript tools with node; one on PATH that is not Debian's own finds
# Debian's acorn and its kin only in Debian's module folder, where node-acorn installs.
acorn=$(dpkg -L node-acorn 2>/dev/null | grep -m 1 '/acorn/package.json$' || true)
export NODE_PATH=${acorn:+$(dirname "$(dirname "$acorn")")}${NODE_PATH:+:$NODE_PATH}

tools/web/libxmp.sh "$build/libxmp"
# The web preset: build/web with emscripten's toolchain, the music on, libxmp from above.
cmake --preset web >"$build.configure.log" 2>&1 ||
    { cat "$build.configure.log" >&2; echo "build.sh: configuring the web build failed" >&2; exit 1; }
cmake --build "$build" -j"${JOBS:-8}" "${targets[@]}"

site=$build/site
total=0 total_gzip=0
for file in index.html index.js index.wasm; do
    [ -f "$site/$file" ] || { echo "build.sh: $site/$file was not made" >&2; exit 1; }
    raw=$(stat -c %s "$site/$file")
    gz=$(gzip -9 -c "$site/$file" | wc -c)
    printf '%-12s %7d bytes, %6d gzip -9\n' "$file" "$raw" "$gz"
    total=$((total + raw)) total_gzip=$((total_gzip + gz))
done
printf '%-12s %7d bytes, %6d gzip -9 (at most 65536)\n' "page" "$total" "$total_gzip"
[ "$total_gzip" -le 65536 ] || { echo "build.sh: the page is over 64 KiB gzip-compressed ($total_gzip bytes)" >&2; exit 1; }
echo "site: $top/$site"

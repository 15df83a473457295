#!/usr/bin/env bash
# The web page's figures: its size (each file raw and gzip -9, and the whole page against its
# bound of 64 KiB gzip-compressed, which tools/web/build.sh also holds it to), the time from
# navigation to the page ready to start, cold and warm, from the click to the show's first
# frame, its CPU a frame in headless Chromium (all of the browser's processes, drawing
# through SwiftShader) against the native show's, measured by bench/run.sh in the same run
# and given here, and over the same frames of the main scene the WebGL calls a frame and the
# bytes handed to WebGL a frame, by kind, each against its bound. Ends with "name: value"
# lines; fails when a figure is over its bound.
#
#   bench/web.sh NATIVE_CPU_NS_PER_FRAME
#
# WEB_ROUNDS (3) rounds of a new browser each, WEB_SECONDS (3) of the main scene each.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
native_ns=${1:?usage: bench/web.sh NATIVE_CPU_NS_PER_FRAME}
rounds=${WEB_ROUNDS:-3}
seconds=${WEB_SECONDS:-3}
budget=65536
# A main-scene frame's WebGL calls: the layer's aim, where the per-draw layer it replaced
# made 892 (docs/web.md, "The GL layer").
calls_bound=60
# Bytes a frame: each vertex and index the main scene can draw uploaded once, at the layer's
# 40 bytes a vertex and 2 an index: the cube (24 vertices, 36 indices), 36 glyphs and the logo
# (4 and 6 each).
upload_bound=$(((24 + 37 * 4) * 40 + (36 + 37 * 6) * 2))

fail() {
    echo "bench/web.sh: $*" >&2
    exit 1
}

"$top/tools/web/build.sh" >/dev/null || fail "building the page failed"
site=$top/build/web/site
total=0 total_gzip=0 lines=()
echo "Size of the page (raw, gzip -9):"
for file in index.html index.js index.wasm; do
    [ -f "$site/$file" ] || fail "$site/$file was not made"
    raw=$(stat -c %s "$site/$file")
    gz=$(gzip -9 -c "$site/$file" | wc -c)
    printf '  %-10s %7d bytes, %6d gzip\n' "$file" "$raw" "$gz"
    total=$((total + raw)) total_gzip=$((total_gzip + gz))
    name=${file#index.}
    lines+=("web_${name}_bytes: $raw" "web_${name}_gzip_bytes: $gz")
done
printf '  %-10s %7d bytes, %6d gzip (%.1f %% of the %d-byte budget)\n' page "$total" \
    "$total_gzip" "$(awk -v a="$total_gzip" -v b="$budget" 'BEGIN { print 100 * a / b }')" "$budget"

echo "The page in headless Chromium ($rounds rounds, ${seconds} s of the main scene each):"
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
/usr/bin/python3 "$here/web/page_figures.py" "$site" "$rounds" "$seconds" >"$figures" ||
    fail "the page's figures were not measured"
grep -v '^[a-z_0-9]*: ' "$figures" || true
value() { sed -n "s/^$1: //p" "$figures"; }
page_ns=$(value web_cpu_ns_per_frame)
ratio=$(awk -v a="$page_ns" -v b="$native_ns" 'BEGIN { if (b > 0) printf "%.2f\n", a / b }')
printf '  CPU a frame: page %.3f ms, native show %.3f ms: %s times\n' \
    "$(awk -v a="$page_ns" 'BEGIN { print a / 1e6 }')" \
    "$(awk -v a="$native_ns" 'BEGIN { print a / 1e6 }')" "$ratio"

calls=$(value web_webgl_calls_per_frame)
uploads=$(value web_upload_bytes_per_frame)
printf '  WebGL calls a frame: %s (at most %d); bytes uploaded a frame: %s (at most %d)\n' \
    "$calls" "$calls_bound" "$uploads" "$upload_bound"

for line in "${lines[@]}"; do echo "$line"; done
echo "web_page_bytes: $total"
echo "web_page_gzip_bytes: $total_gzip"
grep '^[a-z_0-9]*: ' "$figures"
echo "web_cpu_ratio: $ratio"
echo "web_page_gzip_bound_bytes: $budget"
echo "web_webgl_calls_bound: $calls_bound"
echo "web_upload_bound_bytes: $upload_bound"

over=()
[ "$total_gzip" -le "$budget" ] || over+=("the page, $total_gzip bytes gzip-compressed")
awk -v a="$calls" -v b="$calls_bound" 'BEGIN { exit !(a ~ /^[0-9.]+$/ && a + 0 <= b) }' ||
    over+=("$calls WebGL calls a frame")
awk -v a="$uploads" -v b="$upload_bound" 'BEGIN { exit !(a ~ /^[0-9.]+$/ && a + 0 <= b) }' ||
    over+=("$uploads bytes uploaded a frame")
[ ${#over[@]} -eq 0 ] || fail "over its bound: ${over[*]}"

#!/usr/bin/env bash
# The show reaches its three hosts (the native window, capture, the page) through the seam
# core/show_host.h declares, and through nothing a reader cannot follow: no link-time
# substitution (--wrap), no definition of a GLFW or PulseAudio function in the show's own
# sources, and no PulseAudio in the page, which has its own sound.
#
#   host_seam.sh TREE
set -euo pipefail
tree=${1:?usage: host_seam.sh TREE}
faults=0
fault() {
    echo "$1" >&2
    faults=$((faults + 1))
}

# Every build file of the tree, wherever it lives.
while IFS= read -r line; do
    fault "$line: a --wrap routes calls where no reader follows them; use the host seam"
done < <(find "$tree" -path "$tree/build" -prune -o -type f \( -name CMakeLists.txt -o -name '*.cmake' \) \
    -print0 | xargs -0 grep -n -e '--wrap' || true)

# A definition begins at the start of a line and does not end as a declaration does. The
# tests' preloaded probes stand in for such functions on purpose; src/ never does.
while IFS= read -r line; do
    fault "$line: src/ defines a library's function; the host seam gives the show its clock"
done < <(grep -rnE '^[A-Za-z_][^;(]*[^A-Za-z0-9_](glfw[A-Z][A-Za-z0-9]*|pa_[a-z_]+)[[:space:]]*\([^;]*$' \
    --include='*.cpp' --include='*.h' "$tree/src" || true)

while IFS= read -r line; do
    fault "$line: the page does not use PulseAudio"
done < <(grep -rnE 'audio/stream|pulse' "$tree/src/web" || true)

[ "$faults" -eq 0 ] || exit 1
echo "the hosts meet the show at core/show_host.h alone"

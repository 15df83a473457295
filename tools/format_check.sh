#!/usr/bin/env bash
# Checks that every C++ source and header of the tree is laid out as .clang-format says,
# so that a change in layout never rides along with a change in code. Names each file that
# differs, with clang-format's own account of where, and fails; `clang-format -i FILE`
# mends one. The layout is the same for the clang-format of Debian 12 (14) and of
# Debian 13 (19): see .clang-format.
#
#   tools/format_check.sh [FILE...]     (default: every tracked .cpp and .h file)
set -euo pipefail
cd "$(dirname "$0")/.."

command -v clang-format >/dev/null || { echo "format_check: clang-format is not installed" >&2; exit 2; }
files=("$@")
if [ ${#files[@]} = 0 ]; then
    # The tracked files, so that nothing generated in a build folder is read; outside a git
    # checkout (an unpacked tarball), the source folders.
    if git rev-parse --git-dir >/dev/null 2>&1; then
        mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
    else
        mapfile -t files < <(find src tests tools bench \( -name '*.cpp' -o -name '*.h' \) | sort)
    fi
fi
differ=()
for file in "${files[@]}"; do
    clang-format --dry-run -Werror "$file" 2>/dev/null || differ+=("$file")
done
if [ ${#differ[@]} -gt 0 ]; then
    echo "format_check: ${#differ[@]} of ${#files[@]} files differ from .clang-format:" >&2
    printf '  %s\n' "${differ[@]}" >&2
    # Where, file by file, as clang-format sees it.
    clang-format --dry-run "${differ[@]}" >&2 || true
    exit 1
fi
echo "format_check: all ${#files[@]} files checked are as .clang-format says" \
    "($(clang-format --version | sed -n 's/.*clang-format version \([0-9.]*\).*/clang-format \1/p'))"

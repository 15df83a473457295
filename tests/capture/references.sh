#!/usr/bin/env bash
# references.sh: what capture's docs, man page, code, tests and benchmark name must be
# there. Every path they name in the tree (src/..., tests/..., tools/..., bench/...,
# docs/..., packaging/..., and capture/NAME.h as the code includes it) exists, and every
# figure they cite from bench/capture.sh, "(bench/capture.sh: NAME ...)", is one that
# bench/capture.sh prints as "NAME: value". A figure that is not measured, or a file that
# is gone, is then not written.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
sources=(docs/capture.md packaging/capture.1 bench/capture.sh tools/capture.sh tools/docs_pictures.sh
    src/capture/* tests/capture/*)
status=0

# Paths, wherever they stand (after a $root/ too); a pattern or a variable is no path.
while read -r file path; do
    case "$path" in *'$'* | *'*'* | *'%'*) continue ;; esac
    path=${path%.}
    [ -e "$path" ] || [ -e "src/$path" ] ||
        { echo "$file names $path, which is not in the tree"; status=1; }
done < <(for f in "${sources[@]}"; do
    { grep -oE '(^|[^A-Za-z0-9_.-])((src|tests|tools|bench|docs|packaging|cmake)/[A-Za-z0-9_./%*$-]*[A-Za-z0-9_*]|capture/[a-z_]+\.(h|cpp))' "$f" || true; } |
        sed -E 's/^[^a-z]*//; s|^|'"$f"' |'
done | sort -u)

# The figures bench/capture.sh prints: "NAME: $(...)" in its lists, NAME$s for the program's
# own (s empty) and the baseline's (s _baseline).
figures=$(grep -oE '^[a-z0-9_]+(\$s)?: ' bench/capture.sh | sed 's/: $//' |
    sed -E 's/^(.*)\$s$/\1\n\1_baseline/' | sort -u)
[ -n "$figures" ] || { echo "bench/capture.sh prints no figures"; exit 1; }
# The citations, comments' and lines' breaks joined: "bench/capture.sh" up to the closing
# parenthesis, each capture_... word in it.
for f in "${sources[@]}"; do
    [ "$f" = bench/capture.sh ] && continue
    cited=$(sed -E 's#^[[:space:]]*(//|\#)[[:space:]]?##' "$f" | tr '\n' ' ' |
        { grep -oE 'bench/capture\.sh[^)]*\)' || true; } |
        { grep -oE '\b(capture|yuv_frame)_[a-z0-9_]+\b' || true; })
    for name in $cited; do
        grep -qx "$name" <<<"$figures" ||
            { echo "$f cites $name from bench/capture.sh, which prints no such figure"; status=1; }
    done
done
exit $status

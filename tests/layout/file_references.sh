#!/usr/bin/env bash
# Every file of the tree that the tree names in words (the docs, the README, comments) is
# there: a reference to a file that was renamed or never written is a trap for whoever
# follows it. Code that names a wrong file fails when it runs; words do not. A name counts
# when it begins a path of its own (not the tail of $build/...), and may also name a program
# the build makes.
#
#   file_references.sh TREE
set -euo pipefail
tree=${1:?usage: file_references.sh TREE}
cd "$tree"

# What the build makes: every add_executable and add_library target.
targets=" $(git ls-files '*CMakeLists.txt' '*.cmake' | xargs sed -nE \
    's/^[[:space:]]*add_(executable|library)\(([A-Za-z0-9_]+).*/\2/p' | sort -u | tr '\n' ' ') "

faults=0
while IFS=: read -r file line path; do
    [ -e "$path" ] && continue
    [[ "$targets" == *" $(basename "$path") "* ]] && continue
    echo "$file:$line names $path, which is not in the tree" >&2
    faults=$((faults + 1))
done < <(git ls-files -- ':!assets/' ':!*.png' ':!*.gif' ':!*.bmp' ':!*.xm' ':!*.pyc' | while read -r f; do
    case $f in
    *.md) cat "$f" ;;
    # Comments alone: from //, # or <!-- to the end of the line (a # inside a string or a
    # ${#...} reads as one too, which can only add names to check).
    *) perl -ne 'print m{(//|#|<!--)(.*)} ? "$2\n" : "\n"' "$f" ;;
    esac | grep -noE '(^|[^A-Za-z0-9_/${}.-])(src|tests|tools|bench|docs|packaging|cmake|assets)/[A-Za-z0-9_./*{},-]*[A-Za-z0-9_*}]' |
        sed -E "s@^([0-9]+:)[^A-Za-z]?@$f:\1@" | grep -v '[*{]' || true
done)

[ "$faults" -eq 0 ] || exit 1
echo "every file the tree names is in it"

#!/usr/bin/env bash
# The show's sources include one way only, downwards: a folder may include itself and the
# folders below it, never a folder above or beside it. base/ is the floor every part stands
# on; a folder this table does not know fails too, so a new one gets a place on purpose.
#
#   include_layers.sh SRC_DIR
set -euo pipefail
src=${1:?usage: include_layers.sh SRC_DIR}

declare -A may_include=(
    [base]="base"
    [render]="render base"
    [audio]="audio base"
    [core]="core render audio base"
    [capture]="capture core render audio base"
    [web]="web core render audio base"
    [.]="capture core render audio base"
)

faults=0
while IFS= read -r -d '' file; do
    rel=${file#"$src"/}
    folder=$(dirname "$rel")
    folder=${folder%%/*}
    allowed=${may_include[$folder]:-}
    if [ -z "$allowed" ]; then
        echo "$rel: folder '$folder' has no place in the layers" >&2
        faults=$((faults + 1))
        continue
    fi
    while IFS= read -r target; do
        case "$target" in */*) ;; *) continue ;; esac  # a header of the same folder
        to=${target%%/*}
        if [[ " $allowed " != *" $to "* ]]; then
            echo "$rel includes \"$target\": $folder/ may include only ${allowed// /, }" >&2
            faults=$((faults + 1))
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) -print0)

[ "$faults" -eq 0 ] || exit 1
echo "includes run downwards in $src"

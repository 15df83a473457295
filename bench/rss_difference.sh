#!/usr/bin/env bash
# rss_difference.sh SHOW_SMAPS BARE_SMAPS: where the show's resident memory exceeds the bare
# window's, by mapping (library, [heap], anonymous, shared memory), largest first.
set -euo pipefail

by_mapping() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { name = ($6 == "" ? "(anonymous)" : $6); sub(/.*\//, "", name) }
         /^Rss:/ { rss[name] += $2 }
         END { for (n in rss) print n, rss[n] }' "$1"
}

join -a 1 -a 2 -e 0 -o 0,1.2,2.2 <(by_mapping "$1" | sort) <(by_mapping "$2" | sort) |
    awk '{ d = $2 - $3; if (d >= 256 || d <= -256) printf "%+8d KiB  %s (show %d, bare %d)\n", d, $1, $2, $3 }' |
    sort -rn | head -n 8

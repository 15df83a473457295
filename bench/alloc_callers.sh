#!/usr/bin/env bash
# alloc_callers.sh SHOW < TRACE: one line per allocation traced by alloc_probe
# (ALLOC_PROBE_TRACE), naming the thread, the first caller of malloc outside the C and C++
# runtimes (library, and symbol when it exports one), and the innermost call in SHOW's own
# code that led there (its function and what it called).
set -euo pipefail
show=$1
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
objdump -d --no-show-raw-insn -C "$show" >"$listing"

awk -v show="$show" '
    function flush() {
        if (thread != "") print thread "|" (library == "" ? "?" : library) "|" offset
        thread = ""; library = ""; offset = ""
    }
    /^-- allocation on the main thread/ { flush(); thread = "main"; next }
    /^-- allocation on another thread/ { flush(); thread = "other"; next }
    thread != "" {
        path = $0; sub(/\(.*/, "", path)
        inside = $0; sub(/^[^(]*\(/, "", inside); sub(/\).*/, "", inside)
        symbol = inside; sub(/\+.*/, "", symbol)
        if (library == "" && path !~ /alloc_probe\.so$|\/libc\.so|libstdc\+\+|libgcc_s/) {
            name = path; sub(/.*\//, "", name)
            library = name (symbol == "" ? "" : " " symbol)
        }
        if (offset == "" && path == show) { offset = inside; sub(/^\+0x/, "", offset); sub(/\+.*/, "", offset) }
    }
    END { flush() }
' | while IFS='|' read -r thread library offset; do
    via="no code of the show"
    if [ -n "$offset" ]; then
        # The frame holds a return address: the instruction before it is the call.
        call=$(grep -B1 -E "^ +$offset:" "$listing" | head -n 1 | sed -E 's/^ +[0-9a-f]+:\s+//')
        via="$(addr2line -f -C -e "$show" "0x$offset" | head -n 1): $call"
    fi
    echo "$thread thread: $library, from $via"
done

#!/usr/bin/env bash
# sources.sh SUITE: this machine's enabled apt sources for SUITE (and its -updates,
# -security and -backports suites), binary packages only, printed in deb822 form. Reads
# /etc/apt/sources.list and /etc/apt/sources.list.d/ (one-line .list and deb822 .sources
# files) at run time, so the new root fetches from wherever this machine does. Entries for
# other releases and other suites are left out: they would not make a Debian SUITE.
#
# A machine that lists no entry for SUITE (a Debian 12 machine asked for trixie) has the
# entries of its own release turned into SUITE's: the same mirrors, components and keys,
# with SUITE, SUITE-updates and SUITE-security in place of its own release's suites, as a
# new machine of SUITE installed from those mirrors has them (its backports, which no new
# machine enables, left out).
set -euo pipefail
suite=${1:?usage: sources.sh SUITE}
dir=${APT_SOURCES_DIR:-/etc/apt}
# This machine's own release, whose entries stand for SUITE's when it has none.
os_release=${OS_RELEASE_FILE:-/etc/os-release}
own=$(sed -n 's/^VERSION_CODENAME=//p' "$os_release" 2>/dev/null | tr -d '"' | head -n 1)

files=()
[ -f "$dir/sources.list" ] && files+=("$dir/sources.list")
for f in "$dir"/sources.list.d/*.list "$dir"/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
done
[ ${#files[@]} -gt 0 ] || exit 0

# entries SUITE [RENAMED]: the entries for SUITE; with RENAMED, those of SUITE's main,
# -updates and -security suites with SUITE in their names replaced by RENAMED.
entries() {
    local suite=$1 renamed=${2:-}
    for f in "${files[@]}"; do
        case $f in
        *.sources) format=deb822 ;;
        *) format=line ;;
        esac
        awk -v format="$format" -v suite="$suite" -v renamed="$renamed" '
        function wanted(s) {
            return s == suite || s == suite "-updates" || s == suite "-security" ||
                (renamed == "" && s == suite "-backports")
        }
        function named(s) { return renamed == "" ? s : renamed substr(s, length(suite) + 1) }
        function emit(types, uris, suites, comps, signed, archs,   n, i, kept, list) {
            if (types !~ /(^| )deb( |$)/) return
            n = split(suites, list, " ")
            kept = ""
            for (i = 1; i <= n; i++) if (wanted(list[i])) kept = kept (kept == "" ? "" : " ") named(list[i])
            if (kept == "" || uris == "") return
            print "Types: deb"
            print "URIs: " uris
            print "Suites: " kept
            print "Components: " comps
            if (signed != "") print "Signed-By: " signed
            if (archs != "") print "Architectures: " archs
            print ""
        }
        format == "line" {
            sub(/#.*/, "")
            if ($1 != "deb") next
            signed = ""; archs = ""; i = 2
            if ($2 ~ /^\[/) {
                # Options in brackets, possibly spread over several fields.
                opts = ""
                for (; i <= NF; i++) { opts = opts " " $i; if ($i ~ /\]$/) { i++; break } }
                gsub(/[\[\]]/, "", opts)
                n = split(opts, o, " ")
                for (j = 1; j <= n; j++) {
                    if (o[j] ~ /^signed-by=/) { signed = substr(o[j], 11); gsub(/,/, " ", signed) }
                    if (o[j] ~ /^arch=/) { archs = substr(o[j], 6); gsub(/,/, " ", archs) }
                }
            }
            uri = $i; s = $(i + 1); comps = ""
            for (k = i + 2; k <= NF; k++) comps = comps (comps == "" ? "" : " ") $k
            emit("deb", uri, s, comps, signed, archs)
            next
        }
        # deb822: stanzas separated by blank lines; an inline key (a continued Signed-By)
        # cannot be carried over in one line and is kept out with its stanza.
        function flush() {
            if (have && enabled != "no" && !inline) emit(f["types"], f["uris"], f["suites"], f["components"], f["signed-by"], f["architectures"])
            delete f; have = 0; enabled = ""; inline = 0; last = ""
        }
        format == "deb822" {
            if ($0 ~ /^[ \t]*#/) next
            if ($0 ~ /^[ \t]*$/) { flush(); next }
            if ($0 ~ /^[ \t]/) { if (last == "signed-by") inline = 1; next }
            have = 1
            key = tolower(substr($0, 1, index($0, ":") - 1))
            value = substr($0, index($0, ":") + 1)
            gsub(/^[ \t]+|[ \t]+$/, "", value)
            if (key == "enabled") enabled = tolower(value)
            f[key] = value; last = key
        }
        END { if (format == "deb822") flush() }
        ' "$f"
    done
}

listed=$(entries "$suite")
if [ -z "$listed" ] && [ -n "$own" ] && [ "$own" != "$suite" ]; then
    listed=$(entries "$own" "$suite")
fi
[ -z "$listed" ] || printf '%s\n\n' "$listed"

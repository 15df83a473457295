#!/usr/bin/env bash
# tools/fresh/sources.sh on made-up apt configurations of a Debian 12 machine: asked for its
# own release it gives the entries it has (backports too); asked for Debian 13, which it
# lists nowhere, the same mirrors, components and keys with trixie's suites, as a new
# Debian 13 machine has them, and nothing of other origins; a machine that does list trixie
# gives its own trixie entries as they are.
set -euo pipefail
sources=$(cd "$(dirname "$0")/../.." && pwd)/tools/fresh/sources.sh
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0 passed=0

# expect NAME SUITE EXPECTED: sources.sh SUITE on $dir/apt and $dir/os-release prints EXPECTED.
expect() {
    local got
    got=$(APT_SOURCES_DIR=$dir/apt OS_RELEASE_FILE=$dir/os-release "$sources" "$2")
    if [ "$got" != "$3" ]; then
        echo "FAIL $1: sources.sh $2 printed"
        printf '%s\n' "$got" | sed 's/^/    /'
        echo "  and not"
        printf '%s\n' "$3" | sed 's/^/    /'
        failed=$((failed + 1))
    else
        echo "ok   $1"
        passed=$((passed + 1))
    fi
}

mkdir -p "$dir/apt/sources.list.d"
echo 'VERSION_CODENAME=bookworm' > "$dir/os-release"
cat > "$dir/apt/sources.list" <<'LIST'
# The mirror, with a key and two components, and backports.
deb [arch=amd64 signed-by=/usr/share/keyrings/mirror.gpg] http://mirror.example/debian bookworm main contrib
deb http://mirror.example/debian bookworm-backports main
deb-src http://mirror.example/debian bookworm main
deb https://vendor.example/apt cloud-sdk-bookworm main
LIST
cat > "$dir/apt/sources.list.d/debian.sources" <<'LIST'
Types: deb
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main non-free-firmware
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://updates.example/debian
Suites: bookworm-updates
Components: main
Enabled: no
LIST

expect own-release bookworm 'Types: deb
URIs: http://mirror.example/debian
Suites: bookworm
Components: main contrib
Signed-By: /usr/share/keyrings/mirror.gpg
Architectures: amd64

Types: deb
URIs: http://mirror.example/debian
Suites: bookworm-backports
Components: main

Types: deb
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main non-free-firmware
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'

expect derived trixie 'Types: deb
URIs: http://mirror.example/debian
Suites: trixie
Components: main contrib
Signed-By: /usr/share/keyrings/mirror.gpg
Architectures: amd64

Types: deb
URIs: http://security.example/debian-security
Suites: trixie-security
Components: main non-free-firmware
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'

# A machine that lists trixie already: those entries, not ones made from bookworm's.
echo 'deb http://other.example/debian trixie main' >> "$dir/apt/sources.list"
expect listed trixie 'Types: deb
URIs: http://other.example/debian
Suites: trixie
Components: main'

echo "sources.sh: $passed passed, $failed failed"
[ "$failed" = 0 ]

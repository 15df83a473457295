#!/usr/bin/env bash
# docs_pictures.sh CAPTURE: tools/docs_pictures.sh, run with the built capture program into a
# scratch folder, must make the README's two pictures byte for byte as they are committed;
# the preview must stay under 3 MB.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d /tmp/demo-docs-test.XXXXXX)
trap 'rm -rf "$out"' EXIT
# Capture starts an X server of its own, as on a machine without a display.
env -u DISPLAY CAPTURE="$1" "$root/tools/docs_pictures.sh" "$out" >/dev/null
status=0
for f in main-scene.png show.gif; do
    cmp "$out/$f" "$root/docs/$f" ||
        { echo "docs/$f differs from what tools/docs_pictures.sh makes now: the show or capture draws differently; find and explain that change (the named tests say which behaviour moved) before making the pictures again"; status=1; }
done
# The preview is the first thing on the project's page: it must stay quick to load.
bytes=$(stat -c %s "$root/docs/show.gif")
[ "$bytes" -lt 3000000 ] || { echo "docs/show.gif is $bytes bytes, not under 3 MB"; status=1; }
exit $status

#!/usr/bin/env bash
# serve.sh [PORT]: serves the built page (tools/web/build.sh) on 127.0.0.1 and prints its
# URL; Ctrl+C ends it. Over HTTP, as browsers fetch the wasm only from a server, not from a
# file:// page. Any static server does as well: the folder needs no headers of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
site=$top/build/web/site
port=${1:-8022}
[ -f "$site/index.html" ] || { echo "serve.sh: no page in $site; run tools/web/build.sh first" >&2; exit 1; }
echo "http://127.0.0.1:$port/"
exec /usr/bin/python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"

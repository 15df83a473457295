#!/usr/bin/env bash
# size_report.sh SHOW STRIPPED PROPOSED_BUILD_DIR: what takes the room in the stripped show,
# and the size the same sources reach with the flags proposed for the shipped build (built
# into PROPOSED_BUILD_DIR, tests and tools off).
set -euo pipefail
show=$1 stripped=$2 proposed=$3
root=$(cd "$(dirname "$0")/.." && pwd)

echo "$(stat -c %s "$stripped") bytes stripped; sections of 512 bytes and more:"
size -A -d "$stripped" | awk '$2 >= 512 && $1 ~ /^\./ { printf "  %-14s %6d\n", $1, $2 }'
echo "largest symbols:"
nm --size-sort -C -S -t d "$show" | tail -n 8 | tac |
    awk '{ size = $2 + 0; $1 = $2 = $3 = ""; printf "  %6d %s\n", size, substr($0, 4) }'
echo "segments in the file, each starting on a page of its own:"
readelf -lW "$stripped" | awk '$1 == "LOAD" { flags = $7; for (i = 8; i < NF; i++) flags = flags $i; print $2, $5, flags }' |
    while read -r offset bytes flags; do
        printf '  at %6d: %6d bytes %s\n' "$((offset))" "$((bytes))" "$flags"
    done
# The read-write segment lies where RELRO can end on a page boundary; code and constant data
# that reach it push it, and the file, a page on.
readelf -lW "$stripped" | awk '$1 == "LOAD" { print $2, $5 }' | {
    read -r code_offset code_bytes && read -r data_offset _ &&
        echo "room before the file grows by a page: $((data_offset - code_offset - code_bytes)) bytes"
}

# -Oz: the BMP decoder alone is a quarter of .text at -O3. The show never throws, so no
# unwind tables; with BIND_NOW the PLT goes and the whole GOT becomes read-only.
flags="-Oz -fno-exceptions -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-plt"
link="-Wl,--build-id=none -Wl,-z,now"
cmake -S "$root" -B "$proposed" -DCMAKE_BUILD_TYPE=Release -DDEMO_TESTS=OFF -DDEMO_TOOLS=OFF \
    -DCMAKE_CXX_FLAGS_RELEASE="-O3 -DNDEBUG $flags" -DCMAKE_EXE_LINKER_FLAGS="$link" >/dev/null
cmake --build "$proposed" --target demo -j"$(nproc)" >/dev/null
strip -o "$proposed/demo.stripped" "$proposed/demo"
echo "with $flags $link: $(stat -c %s "$proposed/demo.stripped") bytes stripped"

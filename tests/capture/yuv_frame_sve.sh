#!/usr/bin/env bash
# yuv_frame_sve.sh BYTES TARGET EMULATOR TESTS: the frame conversion's table of targets
# (yuv_frame_test.cpp) in the emulated AArch64 test binary TESTS, on a processor whose SVE
# vectors are BYTES long; TARGET, the instruction set Highway has for that length alone,
# must be among those that ran and passed.
set -euo pipefail
bytes=$1 target=$2 emulator=$3 tests=$4
status=0
out=$("$emulator" -cpu "max,sve-default-vector-length=$bytes" "$tests" \
    --gtest_filter='Every/YuvFrameTargets.*' 2>&1) || status=$?
echo "$out"
if [ $status -gt 128 ]; then
    echo "the tests died of signal $((status - 128))"
    exit 1
fi
[ $status = 0 ] || { echo "the tests ended with status $status"; exit 1; }
grep -q "^\[       OK \] Every/YuvFrameTargets\.[A-Za-z]*/$target " <<<"$out" ||
    { echo "$target was not among the targets run with $bytes-byte SVE vectors"; exit 1; }

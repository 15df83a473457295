// The frame conversion as it was at the baseline revision, told that the processor has no
// AVX2: its SSE2 steps, as on x86-64 without AVX2; elsewhere the same plain loops.
#define __builtin_cpu_supports(feature) false
#define bgra_to_yuv420 baseline_sse2_bgra_to_yuv420
#define yuv420_frame_bytes baseline_sse2_yuv420_frame_bytes
#include "yuv_frame_at_baseline.cpp"

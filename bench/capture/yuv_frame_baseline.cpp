// The frame conversion as it was at the baseline revision (bench/capture/CMakeLists.txt
// takes it from the history), under names of its own.
#define bgra_to_yuv420 baseline_bgra_to_yuv420
#define yuv420_frame_bytes baseline_yuv420_frame_bytes
#include "yuv_frame_at_baseline.cpp"

#pragma once
// A read-back frame turned into the picture an .mp4 carries: 4:2:0 Y'CbCr, BT.709 in
// limited range, top row first. Done here rather than by ffmpeg's scaler, which is several
// times slower at it and would need twice the bytes through the pipe; in vector code for
// whichever processor capture runs on, chosen as it runs, with the same bytes on each.

#include <cstddef>

// Bytes of one frame of that picture: the Y plane, then Cb and Cr at half size both ways.
std::size_t yuv420_frame_bytes(int width, int height);
// From glReadPixels' BGRA rows (bottom row first; width and height even) into `yuv`, the
// planes one after the other. Each chroma sample is of the 2 x 2 pixels it covers.
void bgra_to_yuv420(const unsigned char* bottom_up_bgra, int width, int height, unsigned char* yuv);
// The instruction set the conversion runs with on this processor, in Highway's name for it
// ("AVX2", "NEON", "EMU128"...), as the benchmark and the tests report it.
const char* yuv_frame_target();

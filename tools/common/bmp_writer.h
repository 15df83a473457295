#pragma once
// The parts of an uncompressed BMP that do not depend on the picture's content, so the
// show's pictures all carry the same header fields whichever generator made them.

#include <cstdint>
#include <span>
#include <vector>

// Bytes in one stored row: BMP pads every row to a multiple of 4.
int bmp_row_bytes(int width, int bits_per_pixel);

// The file header, the info header and the palette (entries 0xRRGGBB) of a bottom-up
// BMP. The caller appends `height` rows of bmp_row_bytes each, bottom row first; the
// sizes in the headers already count them.
std::vector<unsigned char> bmp_headers(int width, int height, int bits_per_pixel,
                                       std::span<const std::uint32_t> palette);

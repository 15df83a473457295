#pragma once
// Our own reading and writing of uncompressed palettised BMP files, independent of the
// decoder the show uses, so tests can compare what OpenGL shows with what the file holds.

#include <cstdint>
#include <vector>

#include "gl_window.h"

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // top row first
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// 1-, 4- or 8-bit palettised, bottom-up, uncompressed; an empty Picture otherwise.
Picture read_bmp(const unsigned char* bytes, int length);
// An 8-bit palettised BMP of the picture, bottom row first, rows padded to 4 bytes.
std::vector<std::uint8_t> write_bmp8(const Picture& picture);

#pragma once
// The logo as the show embeds it: an 8-bit palettised BMP, bottom row first.

#include <cstdint>
#include <vector>

std::vector<unsigned char> encode_logo_bmp(const std::vector<std::uint8_t>& pixels);

#pragma once
// The font picture as the show embeds it: a 1-bit BMP, bottom row first, palette black
// then white, so a lit pixel is a set bit.

#include <vector>

#include "font_sheet.h"

std::vector<unsigned char> encode_font_bmp(const FontSheet& sheet);

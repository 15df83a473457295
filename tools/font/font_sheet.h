#pragma once
// The scroller font as a picture: 32 x 4 cells of 10 x 16 pixels, the cell of code k at
// column k % 32 and row k / 32, counted from the top left.

#include <string_view>
#include <vector>

struct FontSheet {
    static constexpr int cell_width = 10;
    static constexpr int cell_height = 16;
    static constexpr int columns = 32;
    static constexpr int width = cell_width * columns;  // 320
    static constexpr int height = cell_height * 4;      // 64

    std::vector<bool> lit = std::vector<bool>(width * height);  // row-major, top row first

    bool at(int x, int y) const { return lit[y * width + x]; }
};

// Reads font.txt: "char X" headers, each followed by 16 rows of 10 '.' (dark) or '#'
// (lit); lines starting with ';' between glyphs are notes. Every printable character
// from '!' to '~' must appear exactly once, lit somewhere and dark in its last column.
// Throws std::runtime_error naming the offending line.
FontSheet parse_font_sheet(std::string_view source);

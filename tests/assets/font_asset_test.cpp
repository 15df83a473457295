// The font picture, decoded here bit by bit: which cells hold glyphs.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "asset_file.h"

namespace {

const Bytes font = read_asset("font.bmp");

constexpr int pixels_at = 62, row_bytes = 40, height = 64;
constexpr int cell_width = 10, cell_height = 16;

// x from the left, y from the top; the file stores the bottom row first, and the most
// significant bit of a byte is its leftmost pixel.
bool lit(int x, int y) {
    const unsigned char byte = font.at(pixels_at + (height - 1 - y) * row_bytes + x / 8);
    return byte >> (7 - x % 8) & 1;
}

// A cell's pixels as text, one character per pixel, so glyphs compare and print.
std::string cell(int code, int first_column = 0, int columns = cell_width) {
    const int left = code % 32 * cell_width, top = code / 32 * cell_height;
    std::string pixels;
    for (int y = 0; y < cell_height; ++y)
        for (int x = first_column; x < first_column + columns; ++x)
            pixels += lit(left + x, top + y) ? '#' : '.';
    return pixels;
}

bool blank(const std::string& pixels) { return pixels.find('#') == std::string::npos; }

TEST(AssetFont, PaletteIsBlackThenWhite) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(font.at(54 + i), 0) << "entry 0, byte " << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(font.at(58 + i), 255) << "entry 1, byte " << i;
    EXPECT_EQ(font.at(61), 0);
}

TEST(AssetFont, ExactlyThePrintableCharactersHaveGlyphs) {
    for (int code = 0; code < 128; ++code) {
        const bool printable = code > 32 && code < 127;
        EXPECT_EQ(!blank(cell(code)), printable) << "code " << code;
    }
}

TEST(AssetFont, GlyphsAreDistinctAndKeepTheirLastColumnDark) {
    std::map<std::string, int> seen;
    for (int code = 33; code < 127; ++code) {
        const auto [earlier, fresh] = seen.emplace(cell(code), code);
        EXPECT_TRUE(fresh) << "'" << char(code) << "' looks like '" << char(earlier->second) << "'";
        EXPECT_TRUE(blank(cell(code, cell_width - 1, 1)))
            << "'" << char(code) << "' would touch the next character";
    }
}

}  // namespace

// The header fields of both pictures, the values the show's decoder and its sprite
// layout rely on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "asset_file.h"

namespace {

// Both files load before any test runs. One that cannot be opened gives an empty vector, so the
// size checks fail and at() throws inside the test.
const Bytes logo = read_asset("logo.bmp");
const Bytes font = read_asset("font.bmp");

struct Field {
    std::string name;
    // Bytes from the start of the file; `size` is 2 or 4, low byte first, so 42 4d reads as
    // 0x4d42.
    int offset;
    int size;
    std::uint32_t logo;
    std::uint32_t font;
};

// Rows are padded to four bytes: the logo's 302 become 304, times 64 rows is 19456; the font's 320
// bits are 40 bytes, giving 2560.
const Field fields[] = {
    {"signature", 0, 2, 0x4d42, 0x4d42},  // "BM"
    {"file size", 2, 4, 19590, 2622},
    {"reserved", 6, 4, 0, 0},
    {"pixel data offset", 10, 4, 134, 62},
    {"info header size", 14, 4, 40, 40},
    {"width", 18, 4, 302, 320},
    {"height (positive: bottom row first)", 22, 4, 64, 64},
    {"planes", 26, 2, 1, 1},
    {"bits per pixel", 28, 2, 8, 1},
    {"compression", 30, 4, 0, 0},
    {"image data size", 34, 4, 19456, 2560},
    {"pixels per metre x", 38, 4, 2835, 2835},
    {"pixels per metre y", 42, 4, 2835, 2835},
    {"colours used", 46, 4, 20, 2},
    {"colours important", 50, 4, 20, 2},
};

TEST(AssetBmpHeaders, LogoAndFontFieldsHoldTheirValues) {
    EXPECT_EQ(logo.size(), 19590u);
    EXPECT_EQ(font.size(), 2622u);
    for (const Field& f : fields) {
        EXPECT_EQ(read_le(logo, f.offset, f.size), f.logo) << "logo " << f.name;
        EXPECT_EQ(read_le(font, f.offset, f.size), f.font) << "font " << f.name;
    }
}

TEST(AssetBmpHeaders, PixelDataEndsExactlyAtTheEndOfTheFile) {
    // Pointers keep the list from copying both files.
    for (const auto& [name, bytes] : {std::pair{"logo", &logo}, std::pair{"font", &font}}) {
        EXPECT_EQ(read_le(*bytes, 10, 4) + read_le(*bytes, 34, 4), bytes->size()) << name;
        // Four bytes per palette colour: 54 + 4 * 20 = 134 for the logo, 54 + 4 * 2 = 62 for the
        // font.
        EXPECT_EQ(read_le(*bytes, 10, 4), 14 + 40 + 4 * read_le(*bytes, 46, 4))
            << name << ": the palette fills the gap between the headers and the pixels";
    }
}

}  // namespace

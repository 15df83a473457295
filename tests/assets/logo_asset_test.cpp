// The logo picture: its palette and how much of it is background.
#include <gtest/gtest.h>

#include <vector>

#include "asset_file.h"

namespace {

// Checks the committed logo bitmap byte by byte, without the generator. The file is read once,
// before the tests run, and shared by them. The constants below locate the palette and the pixel
// rows, and entry() decodes one palette colour for the ramp checks.
const Bytes logo = read_asset("logo.bmp");

// One byte per pixel: 302 is padded to 304, the next multiple of 4, and the pixels follow the
// headers and palette at 54 + 4 * 20 = 134.
constexpr int width = 302, height = 64, row_bytes = 304, pixels_at = 134, colours = 20;

struct Entry {
    int blue, green, red, zero;
    int brightness() const { return red + green + blue; }
    bool grey() const { return red == green && green == blue; }
    // Red and green well above blue, green not above red: yellow to deep gold.
    bool yellow() const { return red >= green && green > blue && green >= red / 2; }
};

// Entry 19 starts at 54 + 76 = 130 and ends just before the pixels.
Entry entry(int i) {
    const int at = 54 + 4 * i;
    return {logo.at(at), logo.at(at + 1), logo.at(at + 2), logo.at(at + 3)};
}

TEST(AssetLogo, PaletteIsBlackThenGreyAndYellowRampsThenWhite) {
    const Entry first = entry(0), last = entry(colours - 1);
    EXPECT_EQ(first.brightness(), 0);
    EXPECT_TRUE(last.grey() && last.red == 255) << "entry 19 is white";

    std::vector<Entry> greys, yellows;
    for (int i = 0; i < colours; ++i) {
        const Entry e = entry(i);
        EXPECT_EQ(e.zero, 0) << "entry " << i;
        // Black and white also count as grey, so they are kept out of the ramps.
        if (i == 0 || i == colours - 1) continue;
        EXPECT_TRUE(e.grey() != e.yellow()) << "entry " << i << " is a grey or a yellow";
        (e.grey() ? greys : yellows).push_back(e);
    }
    EXPECT_GE(greys.size(), 4u);
    EXPECT_GE(yellows.size(), 4u);
    // Order is checked within each ramp only, and equal brightness fails too.
    for (const auto* ramp : {&greys, &yellows})
        for (std::size_t i = 1; i < ramp->size(); ++i)
            EXPECT_GT((*ramp)[i].brightness(), (*ramp)[i - 1].brightness())
                << "each ramp runs from dark to light, step " << i;
}

TEST(AssetLogo, AboutThreeQuartersIsBlackBackgroundAndRowPaddingIsZero) {
    int black = 0;
    for (int row = 0; row < height; ++row) {
        const int start = pixels_at + row * row_bytes;
        for (int x = 0; x < width; ++x) {
            ASSERT_LT(logo.at(start + x), colours) << "row " << row << " x " << x;
            black += logo.at(start + x) == 0;
        }
        EXPECT_EQ(logo.at(start + width), 0) << "row " << row;
        EXPECT_EQ(logo.at(start + width + 1), 0) << "row " << row;
    }
    // Of 302 * 64 = 19328 pixels, 13917 to 14302 may be black.
    const double share = double(black) / (width * height);
    EXPECT_GT(share, 0.72);
    EXPECT_LT(share, 0.74);
}

// Rows are stored bottom up, so the first row in the file is the bottom of the picture.
TEST(AssetLogo, BorderIsBackgroundSoTheSpriteHasNoHardEdge) {
    for (int x = 0; x < width; ++x) {
        EXPECT_EQ(logo.at(pixels_at + x), 0) << "bottom row, x " << x;
        EXPECT_EQ(logo.at(pixels_at + (height - 1) * row_bytes + x), 0) << "top row, x " << x;
    }
    for (int row = 0; row < height; ++row) {
        EXPECT_EQ(logo.at(pixels_at + row * row_bytes), 0) << "left column, row " << row;
        EXPECT_EQ(logo.at(pixels_at + row * row_bytes + width - 1), 0)
            << "right column, row " << row;
    }
}

}  // namespace

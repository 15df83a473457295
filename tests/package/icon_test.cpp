// The menu icons the build paints: each decodes to its size, shows its letter pixel for
// pixel in whole-pixel blocks, centred on an opaque tile with transparent rounded corners.
// From 48 pixels up the letter is the logo's first, read straight from its BMP bytes here,
// not through the decoder the icon painter uses; below, it is the small drawing of it in
// tools/icon/, painted by the logo's painter.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>

#include "logo_art.h"
#include "logo_paint.h"

namespace {

using Rgba = std::array<int, 4>;

struct Logo {
    int width = 0, height = 0;
    std::vector<int> index;     // top row first
    std::vector<Rgba> palette;  // opaque colours
    int at(int x, int y) const { return index.at(y * width + x); }
};

std::uint32_t le(const std::vector<unsigned char>& b, int at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | b.at(at + i);
    return v;
}

Logo read_logo() {
    std::ifstream in(LOGO_BMP, std::ios::binary);
    const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};
    Logo logo;
    logo.width = int(le(b, 18, 4));
    logo.height = int(le(b, 22, 4));  // positive: rows stored bottom first
    EXPECT_EQ(le(b, 28, 2), 8u) << "the logo is an 8-bit palettised BMP";
    const int colours = int(le(b, 46, 4)), palette_at = 14 + int(le(b, 14, 4));
    for (int i = 0; i < colours; ++i) {
        const int at = palette_at + 4 * i;
        logo.palette.push_back({b.at(at + 2), b.at(at + 1), b.at(at), 255});
    }
    const int pixels_at = int(le(b, 10, 4)), row_bytes = (logo.width + 3) / 4 * 4;
    for (int y = 0; y < logo.height; ++y)
        for (int x = 0; x < logo.width; ++x)
            logo.index.push_back(b.at(pixels_at + (logo.height - 1 - y) * row_bytes + x));
    return logo;
}

// A small letter's outline, painted as make_icon paints it, `depth` cells deep.
Logo read_small_letter(const std::string& path, int depth) {
    std::ifstream in(path, std::ios::binary);
    const std::string source{std::istreambuf_iterator<char>(in), {}};
    Logo logo;
    logo.width = LogoMask::width;
    logo.height = LogoMask::height;
    for (const std::uint8_t i : paint_logo(parse_logo_art(source), depth)) logo.index.push_back(i);
    for (const Rgb& c : logo_palette()) logo.palette.push_back({c.red, c.green, c.blue, 255});
    return logo;
}

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    void take(int x, int y) {
        if (right < left) *this = {x, y, x, y};
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
};

// The first letter: painted columns from the left up to the first column of background
// (index 0) after them.
Box first_letter(const Logo& logo) {
    Box box;
    bool started = false;
    for (int x = 0; x < logo.width; ++x) {
        bool painted = false;
        for (int y = 0; y < logo.height; ++y)
            if (logo.at(x, y) != 0) painted = true, box.take(x, y);
        if (started && !painted) break;
        started = started || painted;
    }
    return box;
}

struct Icon {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> rgba;
    Rgba at(int x, int y) const {
        const unsigned char* p = &rgba.at((std::size_t(y) * width + x) * 4);
        return {p[0], p[1], p[2], p[3]};
    }
};

Icon read_icon(int size) {
    const std::string path = std::string(ICON_DIR) + "/" + std::to_string(size) + "x" +
                             std::to_string(size) + "/" + ICON_NAME + ".png";
    Icon icon;
    unsigned char* data = stbi_load(path.c_str(), &icon.width, &icon.height, &icon.channels, 4);
    if (!data) return icon;
    icon.rgba.assign(data, data + std::size_t(icon.width) * icon.height * 4);
    stbi_image_free(data);
    return icon;
}

// Each size in the theme: its pixels, the cells a side of the picture it enlarges, the
// transparent border around that picture, and the letter it shows (the logo's own, or a
// small drawing of it with its depth in cells).
struct IconCase {
    int size, grid, border;
    const char* letter;  // "logo", or a file in tools/icon/
    int depth;
};
const IconCase icon_cases[] = {
    {16, 16, 0, "letter_16.txt", 1}, {22, 22, 0, "letter_22.txt", 1},
    {24, 22, 1, "letter_22.txt", 1}, {32, 16, 0, "letter_16.txt", 1},
    {48, 48, 0, "logo", 0},          {64, 64, 0, "logo", 0},
    {128, 64, 0, "logo", 0},         {256, 64, 0, "logo", 0},
};

Logo letters_of(const IconCase& c) {
    return std::string(c.letter) == "logo"
               ? read_logo()
               : read_small_letter(std::string(ICON_LETTERS_DIR) + "/" + c.letter, c.depth);
}

class MenuIcon : public testing::TestWithParam<IconCase> {};

TEST_P(MenuIcon, DecodesToItsSizeWithAlpha) {
    const Icon icon = read_icon(GetParam().size);
    ASSERT_FALSE(icon.rgba.empty()) << stbi_failure_reason();
    EXPECT_EQ(icon.width, GetParam().size);
    EXPECT_EQ(icon.height, GetParam().size);
    EXPECT_EQ(icon.channels, 4) << "stored as RGBA, so the corners can be transparent";
}

TEST_P(MenuIcon, ShowsItsLetterPixelForPixelCentredOnTheTile) {
    const IconCase& c = GetParam();
    const Logo logo = letters_of(c);
    const Icon icon = read_icon(c.size);
    ASSERT_EQ(icon.width, c.size);
    const int scale = (c.size - 2 * c.border) / c.grid;
    ASSERT_EQ(scale * c.grid + 2 * c.border, c.size) << "the case's own arithmetic";
    const Box letter = first_letter(logo);
    ASSERT_GT(letter.width(), c.grid / 2) << "the letter fills much of the icon";
    ASSERT_GT(letter.height(), c.grid / 2);

    // The tile's colour, from the middle of the top edge, where no letter reaches.
    const Rgba tile = icon.at(icon.width / 2, c.border);
    EXPECT_EQ(tile[3], 255);
    for (const Rgba& c : logo.palette)
        EXPECT_NE(c, tile) << "the tile stands apart from the letter";

    Box drawn;  // where anything but the tile or transparency is, in pixels
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x)
            if (icon.at(x, y)[3] != 0 && icon.at(x, y) != tile) drawn.take(x, y);
    ASSERT_EQ(drawn.width(), letter.width() * scale);
    ASSERT_EQ(drawn.height(), letter.height() * scale);
    ASSERT_EQ((drawn.left - c.border) % scale, 0) << "the letter sits on whole cells";
    ASSERT_EQ((drawn.top - c.border) % scale, 0);
    const int right_margin = icon.width - 1 - drawn.right,
              bottom_margin = icon.height - 1 - drawn.bottom;
    EXPECT_LE(std::abs(drawn.left - right_margin), scale) << "centred across";
    EXPECT_LE(std::abs(drawn.top - bottom_margin), scale) << "centred down";

    int mismatches = 0;
    for (int y = drawn.top; y <= drawn.bottom; ++y)
        for (int x = drawn.left; x <= drawn.right; ++x) {
            const int index = logo.at(letter.left + (x - drawn.left) / scale,
                                      letter.top + (y - drawn.top) / scale);
            const Rgba want = index == 0 ? tile : logo.palette.at(index);
            if (icon.at(x, y) != want && ++mismatches <= 5)
                ADD_FAILURE() << "icon pixel (" << x << ", " << y << ") is not logo pixel ("
                              << letter.left + (x - drawn.left) / scale << ", "
                              << letter.top + (y - drawn.top) / scale << ")";
        }
    EXPECT_EQ(mismatches, 0);
}

// Sharp: every cell of the grid is one colour, all its pixels alike, and the border
// around the grid is transparent.
TEST_P(MenuIcon, IsAWholePixelEnlargementOfItsCells) {
    const IconCase& c = GetParam();
    const Icon icon = read_icon(c.size);
    ASSERT_EQ(icon.width, c.size);
    const int scale = (c.size - 2 * c.border) / c.grid;
    int blurred = 0;
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) {
            const int cx = x - c.border, cy = y - c.border;
            const bool in_grid = cx >= 0 && cy >= 0 && cx < scale * c.grid && cy < scale * c.grid;
            if (!in_grid) {
                EXPECT_EQ(icon.at(x, y)[3], 0) << "border pixel (" << x << ", " << y << ")";
                continue;
            }
            const Rgba cell = icon.at(c.border + cx / scale * scale, c.border + cy / scale * scale);
            if (icon.at(x, y) != cell && ++blurred <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs from its cell's first";
        }
    EXPECT_EQ(blurred, 0);
}

TEST_P(MenuIcon, CornersAreTransparentAndTheEdgesOpaque) {
    const IconCase& c = GetParam();
    const Icon icon = read_icon(c.size);
    ASSERT_EQ(icon.width, c.size);
    const int first = c.border, last = icon.width - 1 - c.border, middle = icon.width / 2;
    for (auto [x, y] : {std::pair{first, first}, {last, first}, {first, last}, {last, last}})
        EXPECT_EQ(icon.at(x, y)[3], 0) << "corner (" << x << ", " << y << ")";
    for (auto [x, y] : {std::pair{middle, first}, {middle, last}, {first, middle}, {last, middle}})
        EXPECT_EQ(icon.at(x, y)[3], 255) << "edge (" << x << ", " << y << ")";
    // Rounded the same way at all four corners: the picture is symmetric outside the letter.
    for (int y = 0; y < icon.height / 4; ++y)
        for (int x = 0; x < icon.width / 4; ++x) {
            const int alpha = icon.at(x, y)[3], end = icon.width - 1;
            ASSERT_EQ(icon.at(end - x, y)[3], alpha) << x << ", " << y;
            ASSERT_EQ(icon.at(x, end - y)[3], alpha) << x << ", " << y;
            ASSERT_EQ(icon.at(end - x, end - y)[3], alpha) << x << ", " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuIcon, testing::ValuesIn(icon_cases),
                         [](const auto& info) { return std::to_string(info.param.size) + "px"; });

}  // namespace

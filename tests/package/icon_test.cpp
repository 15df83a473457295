// The menu icons the build paints: each decodes to its size, shows the logo's first
// letter pixel for pixel in whole-pixel blocks, centred on an opaque tile with
// transparent rounded corners. The logo is read straight from its BMP bytes here, not
// through the decoder the icon painter uses.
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

constexpr int grid = 64;  // the icon's cells a side, whatever its size in pixels

class MenuIcon : public testing::TestWithParam<int> {};

TEST_P(MenuIcon, DecodesToItsSizeWithAlpha) {
    const Icon icon = read_icon(GetParam());
    ASSERT_FALSE(icon.rgba.empty()) << stbi_failure_reason();
    EXPECT_EQ(icon.width, GetParam());
    EXPECT_EQ(icon.height, GetParam());
    EXPECT_EQ(icon.channels, 4) << "stored as RGBA, so the corners can be transparent";
}

TEST_P(MenuIcon, ShowsTheLogosFirstLetterPixelForPixelCentredOnTheTile) {
    const Logo logo = read_logo();
    const Icon icon = read_icon(GetParam());
    ASSERT_EQ(icon.width, GetParam());
    const int scale = icon.width / grid;
    const Box letter = first_letter(logo);
    ASSERT_GT(letter.width(), grid / 2) << "the letter fills much of the icon";

    // The tile's colour, from the middle of the top edge, where no letter reaches.
    const Rgba tile = icon.at(icon.width / 2, 0);
    EXPECT_EQ(tile[3], 255);
    for (const Rgba& c : logo.palette)
        EXPECT_NE(c, tile) << "the tile stands apart from the letter";

    Box drawn;  // where anything but the tile or transparency is, in pixels
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x)
            if (icon.at(x, y)[3] != 0 && icon.at(x, y) != tile) drawn.take(x, y);
    ASSERT_EQ(drawn.width(), letter.width() * scale);
    ASSERT_EQ(drawn.height(), letter.height() * scale);
    ASSERT_EQ(drawn.left % scale, 0) << "the letter sits on whole cells";
    ASSERT_EQ(drawn.top % scale, 0);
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

TEST_P(MenuIcon, CornersAreTransparentAndTheEdgesOpaque) {
    const Icon icon = read_icon(GetParam());
    ASSERT_EQ(icon.width, GetParam());
    const int last = icon.width - 1, middle = icon.width / 2;
    for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
        EXPECT_EQ(icon.at(x, y)[3], 0) << "corner (" << x << ", " << y << ")";
    for (auto [x, y] : {std::pair{middle, 0}, {middle, last}, {0, middle}, {last, middle}})
        EXPECT_EQ(icon.at(x, y)[3], 255) << "edge (" << x << ", " << y << ")";
    // Rounded the same way at all four corners: the picture is symmetric outside the letter.
    for (int y = 0; y < icon.height / 4; ++y)
        for (int x = 0; x < icon.width / 4; ++x) {
            const int alpha = icon.at(x, y)[3];
            ASSERT_EQ(icon.at(last - x, y)[3], alpha) << x << ", " << y;
            ASSERT_EQ(icon.at(x, last - y)[3], alpha) << x << ", " << y;
            ASSERT_EQ(icon.at(last - x, last - y)[3], alpha) << x << ", " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuIcon, testing::Values(64, 128, 256),
                         [](const auto& info) { return std::to_string(info.param) + "px"; });

}  // namespace

#include "logo_paint.h"

#include <algorithm>

namespace {

constexpr std::uint8_t black = 0;
constexpr std::uint8_t grey_1 = 1;  // greys run 1 (darkest) to 8
constexpr std::uint8_t gold_1 = 9;  // golds run 9 (darkest) to 18
constexpr std::uint8_t white = 19;

// The letter band: ascenders start at top_row, the baseline is bottom_row.
struct Band {
    int top_row = LogoMask::height;
    int bottom_row = -1;
};

Band letter_band(const LogoMask& mask) {
    Band band;
    for (int y = 0; y < LogoMask::height; ++y)
        for (int x = 0; x < LogoMask::width; ++x)
            if (mask.at(x, y)) {
                band.top_row = std::min(band.top_row, y);
                band.bottom_row = std::max(band.bottom_row, y);
            }
    return band;
}

// A polished-metal ramp: light dims from the top down to a horizon a little below the
// middle, where the lower half reflects a bright floor that darkens towards the base.
// Integer steps keep the picture identical on every compiler and processor.
std::uint8_t gold_at(const Band& band, int y) {
    const int span = std::max(1, band.bottom_row - band.top_row);
    const int horizon = span * 58 / 100;
    const int from_top = y - band.top_row;
    const int level = from_top < horizon
                          ? 8 - from_top * 4 / horizon                        // 8 to 5
                          : 9 - (from_top - horizon) * 6 / (span - horizon);  // 9 to 3
    return std::uint8_t(gold_1 + std::clamp(level, 0, 9));
}

std::uint8_t paint_letter(const LogoMask& m, const Band& band, int x, int y) {
    // Light comes from the top left: edges facing it catch a highlight, the others sink.
    if (!m.at(x, y - 1)) return white;
    if (!m.at(x - 1, y)) return std::uint8_t(gold_1 + 9);
    if (!m.at(x, y + 1) || !m.at(x + 1, y)) return std::uint8_t(gold_1 + 1);
    return gold_at(band, y);
}

// Which way the letter's edge at (x, y) faces, from the background around it: slanted
// edges get one steady answer instead of flickering between pixel steps.
bool faces_down(const LogoMask& m, int x, int y) {
    int right = 0, down = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (!m.at(x + dx, y + dy)) {
                right += dx;
                down += dy;
            }
    return down >= right;
}

// The sides of the extruded letters: faces below a letter catch more light than the
// faces on its right, and both fade with depth.
std::uint8_t paint_side(const LogoMask& m, int depth, int x, int y) {
    for (int k = 1; k <= depth; ++k) {
        if (!m.at(x - k, y - k)) continue;
        const int light = faces_down(m, x - k, y - k) ? 7 : 4;
        return std::uint8_t(grey_1 + light - (k - 1));
    }
    return black;
}

}  // namespace

std::array<Rgb, logo_colours> logo_palette() {
    // clang-format off
    return {{
        {0x00, 0x00, 0x00},
        {0x1c, 0x1c, 0x1c}, {0x2c, 0x2c, 0x2c}, {0x40, 0x40, 0x40}, {0x56, 0x56, 0x56},
        {0x70, 0x70, 0x70}, {0x8c, 0x8c, 0x8c}, {0xac, 0xac, 0xac}, {0xcc, 0xcc, 0xcc},
        {0x8c, 0x5c, 0x00}, {0xa8, 0x74, 0x00}, {0xc0, 0x8c, 0x00}, {0xd4, 0xa4, 0x04},
        {0xe4, 0xb8, 0x0c}, {0xf0, 0xcc, 0x18}, {0xf8, 0xdc, 0x2c}, {0xfc, 0xea, 0x4c},
        {0xff, 0xf4, 0x78}, {0xff, 0xfc, 0xac},
        {0xff, 0xff, 0xff},
    }};
    // clang-format on
}

std::vector<std::uint8_t> paint_logo(const LogoMask& mask, int depth) {
    const Band band = letter_band(mask);
    std::vector<std::uint8_t> pixels(LogoMask::width * LogoMask::height, black);
    for (int y = 0; y < LogoMask::height; ++y)
        for (int x = 0; x < LogoMask::width; ++x)
            pixels[y * LogoMask::width + x] =
                mask.at(x, y) ? paint_letter(mask, band, x, y) : paint_side(mask, depth, x, y);
    return pixels;
}

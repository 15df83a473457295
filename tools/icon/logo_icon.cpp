#include "logo_icon.h"

#include <stdexcept>

namespace {

struct Box {
    int left = 0, top = 0, width = 0, height = 0;
};

const std::uint8_t* pixel(const RgbaPicture& p, int x, int y) {
    return &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
}

bool background(const RgbaPicture& logo, int x, int y) {
    const std::uint8_t* c = pixel(logo, x, y);
    return c[0] == 0 && c[1] == 0 && c[2] == 0;
}

bool column_empty(const RgbaPicture& logo, int x) {
    for (int y = 0; y < logo.height; ++y)
        if (!background(logo, x, y)) return false;
    return true;
}

// The first letter with its extruded side: from the first painted column up to the next
// column of pure background, and the rows painted between them.
Box first_letter(const RgbaPicture& logo) {
    Box box;
    int x = 0;
    while (x < logo.width && column_empty(logo, x)) ++x;
    if (x == logo.width) throw std::invalid_argument("the logo is empty");
    box.left = x;
    while (x < logo.width && !column_empty(logo, x)) ++x;
    box.width = x - box.left;

    int top = logo.height, bottom = -1;
    for (int y = 0; y < logo.height; ++y)
        for (int cx = box.left; cx < x; ++cx)
            if (!background(logo, cx, y)) {
                if (y < top) top = y;
                bottom = y;
            }
    box.top = top;
    box.height = bottom - top + 1;
    return box;
}

// Whether grid cell (x, y) lies on the tile: everywhere but outside the quarter circles
// that round its corners, judged at the cell's centre.
bool on_tile(int grid, int x, int y) {
    const int r = icon_corner_radius(grid);
    const int cx = x < r ? r : x >= grid - r ? grid - r : -1;
    const int cy = y < r ? r : y >= grid - r ? grid - r : -1;
    if (cx < 0 || cy < 0) return true;
    // In half cells, so the centre (x + 1/2) stays an integer.
    const int dx = 2 * x + 1 - 2 * cx, dy = 2 * y + 1 - 2 * cy;
    return dx * dx + dy * dy <= 4 * r * r;
}

}  // namespace

RgbaPicture logo_icon(const RgbaPicture& logo, int grid, int size) {
    const int scale = grid > 0 ? size / grid : 0, border = (size - scale * grid) / 2;
    if (grid <= 0 || scale <= 0 || size - scale * grid != 2 * border || border > 1)
        throw std::invalid_argument(
            "the icon size must be a whole multiple of the grid, or "
            "one with two pixels more");
    const Box letter = first_letter(logo);
    if (letter.width > grid - 2 || letter.height > grid - 2)
        throw std::invalid_argument("the logo's first letter is larger than the icon");
    // Centred; an odd margin leaves the extra cell on the right and below, where the
    // letter's extruded side already weighs it that way.
    const int left = (grid - letter.width) / 2, top = (grid - letter.height) / 2;

    std::vector<std::uint8_t> cells(std::size_t(grid) * grid * 4, 0);
    for (int y = 0; y < grid; ++y)
        for (int x = 0; x < grid; ++x) {
            if (!on_tile(grid, x, y)) continue;
            std::uint8_t* out = &cells[(std::size_t(y) * grid + x) * 4];
            const int lx = letter.left + x - left, ly = letter.top + y - top;
            const bool in_letter = lx >= letter.left && lx < letter.left + letter.width &&
                                   ly >= letter.top && ly < letter.top + letter.height;
            const std::uint8_t* colour =
                in_letter && !background(logo, lx, ly) ? pixel(logo, lx, ly) : icon_tile;
            out[0] = colour[0];
            out[1] = colour[1];
            out[2] = colour[2];
            out[3] = 255;
        }

    RgbaPicture icon{size, size, std::vector<std::uint8_t>(std::size_t(size) * size * 4, 0)};
    for (int y = 0; y < scale * grid; ++y)
        for (int x = 0; x < scale * grid; ++x)
            for (int c = 0; c < 4; ++c)
                icon.rgba[(std::size_t(y + border) * size + x + border) * 4 + c] =
                    cells[(std::size_t(y / scale) * grid + x / scale) * 4 + c];
    return icon;
}

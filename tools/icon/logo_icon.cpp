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
bool on_tile(int x, int y) {
    const int r = icon_corner_radius;
    const int cx = x < r ? r : x >= icon_grid - r ? icon_grid - r : -1;
    const int cy = y < r ? r : y >= icon_grid - r ? icon_grid - r : -1;
    if (cx < 0 || cy < 0) return true;
    // In half cells, so the centre (x + 1/2) stays an integer.
    const int dx = 2 * x + 1 - 2 * cx, dy = 2 * y + 1 - 2 * cy;
    return dx * dx + dy * dy <= 4 * r * r;
}

}  // namespace

RgbaPicture logo_icon(const RgbaPicture& logo, int size) {
    if (size <= 0 || size % icon_grid != 0)
        throw std::invalid_argument("the icon size must be a positive multiple of 64");
    const Box letter = first_letter(logo);
    if (letter.width > icon_grid - 2 || letter.height > icon_grid - 2)
        throw std::invalid_argument("the logo's first letter is larger than the icon");
    // Centred; an odd margin leaves the extra cell on the right and below, where the
    // letter's extruded side already weighs it that way.
    const int left = (icon_grid - letter.width) / 2, top = (icon_grid - letter.height) / 2;

    std::vector<std::uint8_t> grid(icon_grid * icon_grid * 4, 0);
    for (int y = 0; y < icon_grid; ++y)
        for (int x = 0; x < icon_grid; ++x) {
            if (!on_tile(x, y)) continue;
            std::uint8_t* out = &grid[(y * icon_grid + x) * 4];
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

    const int scale = size / icon_grid;
    RgbaPicture icon{size, size, std::vector<std::uint8_t>(std::size_t(size) * size * 4)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (int c = 0; c < 4; ++c)
                icon.rgba[(std::size_t(y) * size + x) * 4 + c] =
                    grid[((y / scale) * icon_grid + x / scale) * 4 + c];
    return icon;
}

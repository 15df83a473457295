#pragma once
// The show's menu icon: the logo's first letter, pixel for pixel, centred on a tile of the
// show's purple, enlarged by whole pixels so its bevel stays sharp at every size.

#include <cstdint>
#include <vector>

struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // row-major, top row first, 4 bytes a pixel
};

// The icon is drawn on a grid of this many cells a side; sizes are whole multiples of it.
constexpr int icon_grid = 64;

// The tile behind the letter: the purple of the main scene. Outside its rounded corners
// the icon is transparent.
constexpr std::uint8_t icon_tile[3] = {77, 0, 77};
constexpr int icon_corner_radius = 8;  // in grid cells

// `logo` is the logo as decoded (black is its background). Throws std::invalid_argument
// for a size that is not a positive multiple of icon_grid, or a logo whose first letter
// does not fit the grid.
RgbaPicture logo_icon(const RgbaPicture& logo, int size);

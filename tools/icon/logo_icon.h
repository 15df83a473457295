#pragma once
// The show's menu icon: the logo's first letter, pixel for pixel, centred on a tile of the
// show's purple, enlarged by whole pixels so its bevel stays sharp at every size. Below 48
// pixels, where the logo's letter does not fit, a smaller drawing of the same letter
// (tools/icon/letter_*.txt) stands in for it, painted by the logo's own painter.

#include <cstdint>
#include <vector>

struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // row-major, top row first, 4 bytes a pixel
};

// The tile behind the letter: the purple of the main scene. Outside its rounded corners
// the icon is transparent.
constexpr std::uint8_t icon_tile[3] = {77, 0, 77};

// The corners' radius in cells: an eighth of the grid, as 8 cells round the 64-cell one.
constexpr int icon_corner_radius(int grid) { return (grid + 4) / 8; }

// How far a small letter stands out of the tile, in cells: the logo's 3 pixels on a
// 64-pixel-high picture, in proportion, and at least one.
constexpr int icon_letter_depth(int grid) {
    return (3 * grid + 32) / 64 > 0 ? (3 * grid + 32) / 64 : 1;
}

// The icon `size` pixels square drawn on a grid of `grid` cells a side: each cell is
// size / grid pixels square, and what is left over (0 or 2 pixels) is a transparent
// border of one pixel around the tile, as a 24-pixel icon holds the 22-pixel one.
// `letters` is a picture of letters on black (the logo as decoded, or a small letter as
// painted); its first letter is drawn. Throws std::invalid_argument for a size the grid
// does not fit so, or a letter that does not fit the grid.
RgbaPicture logo_icon(const RgbaPicture& letters, int grid, int size);

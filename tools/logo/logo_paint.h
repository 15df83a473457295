#pragma once
// Colours the letter outline as a gold, bevelled, extruded logo in a 20-colour palette.

#include <array>
#include <cstdint>
#include <vector>

#include "logo_art.h"

struct Rgb {
    std::uint8_t red, green, blue;
};

// Entry 0 black (the background: the show adds the logo onto the scene, so black adds
// nothing), 1 to 8 greys from dark to light, 9 to 18 golds from dark to light, 19 white.
constexpr int logo_colours = 20;
std::array<Rgb, logo_colours> logo_palette();

// How far the letters stand out of the picture, in pixels down and to the right.
constexpr int logo_depth = 3;

// Palette indices, row-major, top row first, LogoMask::width x LogoMask::height. A
// smaller `depth` paints the small letters of the menu icon (tools/icon/).
std::vector<std::uint8_t> paint_logo(const LogoMask& mask, int depth = logo_depth);

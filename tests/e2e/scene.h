#pragma once
// Where the parts of the main scene lie in the 1024 x 768 content area, and how a
// screenshot of them is judged.

#include "desktop.h"

struct Area {
    int x, y, width, height;  // in pixels of the content area
};

// The logo, twice its size near the top edge; the middle of the cube, which it covers
// in every pose; the band the scroll text runs in.
inline constexpr Area kLogoArea{210, 16, 604, 127};
inline constexpr Area kCubeArea{430, 300, 164, 168};
inline constexpr Area kTextBand{0, 669, 1024, 47};

// The main scene's background, (0.3, 0, 0.3) in 8-bit channels.
inline constexpr Screenshot::Pixel kPurple{77, 0, 77};

bool near(Screenshot::Pixel p, Screenshot::Pixel q, int tolerance = 3);
// Pixels of `area` that are not `colour`, with the content area's corner at (left, top).
int pixels_unlike(const Screenshot& shot, int left, int top, Area area, Screenshot::Pixel colour);
// Pixels of `area` that differ between two screenshots of the same desktop.
int pixels_changed(const Screenshot& a, const Screenshot& b, int left, int top, Area area);

// Waits until the curtain has opened on the main scene: purple in the corners, which the
// bars cover until the last moments of the curtain. False after `seconds`.
bool wait_for_main_scene(const Desktop& desktop, int left, int top, double seconds = 20.0);

// Waits until the show's frame loop is drawing: the top row of the window turns from the
// black of a window not yet drawn to the curtain's blue (or, later, the purple
// background). Keys are read only by the loop, so tests that press one wait for this.
bool wait_for_frames(const Desktop& desktop, const std::string& window, double seconds = 20.0);

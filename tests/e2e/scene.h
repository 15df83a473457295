#pragma once
// Where the parts of the main scene lie in the 1024 x 768 content area, and how a
// screenshot of them is judged.

#include <string>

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
inline constexpr Rgb kPurple{77, 0, 77};
// How far a screenshot's pixel may be from the colour it is compared with.
inline constexpr int kShotTolerance = 3;

// Pixels of `area` that are not `colour`, with the content area's corner at (left, top).
int pixels_unlike(const Screenshot& shot, int left, int top, Area area, Rgb colour);
// Pixels of `area` that differ between two screenshots of the same desktop.
int pixels_changed(const Screenshot& a, const Screenshot& b, int left, int top, Area area);

// Waits until the curtain has opened on the main scene: purple in the corners, which the
// bars cover until the last moments of the curtain. False after `seconds`.
bool wait_for_main_scene(const Desktop& desktop, int left, int top, double seconds = kGiveUpAfter);

// Waits for a screenshot, later than `before`, in which the cube has turned (a tenth of
// its middle changed) and the text has moved (a thousand pixels of its band); the last
// one taken if that does not happen within `seconds`.
Screenshot wait_for_movement(const Desktop& desktop, const Screenshot& before, int left, int top,
                             double seconds = kGiveUpAfter);

// Waits until the show's frame loop is drawing: the top row of the window turns from the
// black of a window not yet drawn to the curtain's blue (or, later, the purple
// background). Keys are read only by the loop, so tests that press one wait for this.
bool wait_for_frames(const Desktop& desktop, const std::string& window,
                     double seconds = kGiveUpAfter);

// What is wrong with a screenshot of the whole screen as the main scene in full screen,
// fitted: the largest centred 4:3 picture, to the pixel, black around it, purple to its
// edges and the logo where the design puts it, scaled by min(W / 1024, H / 768). Empty when nothing
// is. On a screen of exactly 1024 x 768 (a switched mode) that is the unscaled picture.
std::string fitted_scene_fault(const Screenshot& shot);
// Waits until a screenshot shows the fitted main scene; the last fault seen otherwise.
std::string wait_for_fitted_main_scene(const Desktop& desktop, double seconds = kGiveUpAfter);

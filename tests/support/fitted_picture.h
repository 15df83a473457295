#pragma once
// A frame of any size held against the 1024 x 768 design: where the fitted picture lies in
// it, that picture scaled back to the design size, how close two pictures are, and what
// lies outside the picture. Shared by the read-back, capture and desktop tests.

#include <cstdint>
#include <vector>

#include "render/projection.h"  // PictureArea

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // top row first, three bytes a pixel
};

// The fitted picture's rectangle with its top edge counted from the frame's top, as a
// screenshot or a decoded video frame has it.
PictureArea fitted_area_from_top(int frame_width, int frame_height);
// The fitted picture of `frame` scaled back to 1024 x 768, each design pixel the average of
// the frame's pixels it covers (fractions weighted).
RgbImage fitted_back_to_design(const RgbImage& frame);
// Peak signal-to-noise ratio in dB over all three channels; 99 for identical pictures.
double psnr(const RgbImage& a, const RgbImage& b);
// Pixels outside the fitted picture that are not pure black.
int lit_outside_picture(const RgbImage& frame);
// Pixels on the fitted picture's outermost rows and columns that are black, of which a
// main-scene frame (purple to every edge) has none. With lit_outside_picture, the picture's
// exact place and size: one a pixel short, or a pixel off centre, leaves a row or column
// of its own black and lights one outside.
int dark_on_picture_edges(const RgbImage& frame);

// A rectangle in a frame's pixels, top-left origin; right and bottom exclusive.
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};
// Where the logo's lit pixels lie in a main-scene frame of this size: worked out from the
// logo's own bitmap, drawn at twice its size centred across the top of the design area,
// then fitted.
Box expected_logo_box(int frame_width, int frame_height);
// The box around the pixels unlike the main scene's purple in the top fifth of the fitted
// picture, where only the logo lies; all zero when there are none.
Box measured_logo_box(const RgbImage& frame);

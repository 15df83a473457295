#pragma once
// The bitmap font and the line of text that runs along the bottom of the main scene.

// One glyph of the 10 x 16 font at zoom times its size; the low byte of code counts.
// False, with nothing drawn, when the font texture cannot be made.
[[nodiscard]] bool draw_glyph(int code, int zoom, float x, float y);
void reset_scroller();
// The scroller's step of a frame; false when a glyph could not be drawn (see draw_glyph).
[[nodiscard]] bool draw_scroller();

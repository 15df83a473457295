#pragma once
// The bitmap font and the line of text that runs along the bottom of the main scene.

// One glyph of the 10 x 16 font at zoom times its size; the low byte of code counts.
// Ends the process with status 1 when the font texture cannot be made.
void draw_glyph(int code, int zoom, float x, float y);
void reset_scroller();
void draw_scroller();

#pragma once
// A rectangle cut from a texture, drawn as a screen-aligned quad and added onto the frame.

struct Texture;

// Source edges are in picture pixels, rows from the top; right and bottom exclusive.
void draw_sprite(const Texture* texture, int src_left, int src_top, int src_bottom,
                 int src_right, int dest_width, float dest_x, float dest_y, int dest_height);

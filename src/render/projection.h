#pragma once
// The two coordinate systems of a frame, and the flat rectangles drawn in the second.

#include <cstdint>

// The unit square every flat rectangle (bars, logo, glyphs) is drawn from. The vertex
// order is shared with the sprite's texture coordinates.
extern const float unit_quad_vertices[8];
extern const std::uint16_t unit_quad_indices[6];

// Both set the viewport from the framebuffer's lower-left corner, load their projection,
// leave GL_MODELVIEW current with the identity, and remember the size given.
void set_perspective_projection(int width, int height);
void set_ortho_projection(int width, int height);  // pixels, origin top-left, y down

// A full-width rectangle in the current colour, growing from row y by height pixels
// (upwards when negative: mirrored, so back-facing). Replaces the modelview matrix.
void draw_bar(int width, int height, float y);

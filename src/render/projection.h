#pragma once
// The two coordinate systems of a frame, and the flat rectangles drawn in the second.

#include <cstdint>

// The unit square every flat rectangle (bars, logo, glyphs) is drawn from. The vertex
// order is shared with the sprite's texture coordinates.
extern const float unit_quad_vertices[8];
extern const std::uint16_t unit_quad_indices[6];

// Where a width x height picture lies in a framebuffer: the largest rectangle of that shape
// that fits, centred (x, y from the framebuffer's lower-left corner, as glViewport takes them).
struct PictureArea {
    int x, y, width, height;
};
PictureArea fitted_picture(int framebuffer_width, int framebuffer_height, int width, int height);
// The viewport of a width x height picture in the show's framebuffer: all of it from the
// lower-left corner when the framebuffer has that size (or is not known yet), fitted
// otherwise.
PictureArea picture_area(int width, int height);

// Both set the viewport to the picture_area of the size given, load their projection,
// leave GL_MODELVIEW current with the identity, and remember the size given.
void set_perspective_projection(int width, int height);
void set_ortho_projection(int width, int height);  // pixels, origin top-left, y down

// Clears the frame in the current clear colour; when the design area is fitted into a
// framebuffer of another size, blacks out the rest around it.
void clear_frame();

// A full-width rectangle in the current colour, growing from row y by height pixels
// (upwards when negative: mirrored, so back-facing). Replaces the modelview matrix.
void draw_bar(int width, int height, float y);

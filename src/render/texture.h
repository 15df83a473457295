#pragma once
// OpenGL textures made from BMP files held in memory, and the sprites cut from them:
// screen-aligned quads added onto the frame.

struct Texture {
    int width;
    int height;
    int channels;          // as the decoder reports; kept, read by nothing
    unsigned int gl_name;  // never 0 in a record handed out
};

// A new texture whose first row is the picture's bottom row, or none; a failure
// leaves nothing allocated. Needs the GL context current.
Texture* load_bitmap_texture(const unsigned char* bytes, int length);

// A rectangle cut from a texture, drawn as a screen-aligned quad and added onto the frame.
// Source edges are in picture pixels, rows from the top; right and bottom exclusive.
void draw_sprite(const Texture* texture, int src_left, int src_top, int src_bottom, int src_right,
                 int dest_width, float dest_x, float dest_y, int dest_height);

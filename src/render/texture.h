#pragma once
// OpenGL textures made from BMP files held in memory.

struct Texture {
    int width;
    int height;
    int channels;          // as the decoder reports; kept, read by nothing
    unsigned int gl_name;  // never 0 in a record handed out
};

// A new texture whose first row is the picture's bottom row, or none; a failure
// leaves nothing allocated. Needs the GL context current.
Texture* load_bitmap_texture(const unsigned char* bytes, int length);

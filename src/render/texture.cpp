#include "render/texture.h"

#include <GL/gl.h>
#include <stb_image.h>
#include <cstdlib>

Texture* load_bitmap_texture(const unsigned char* bytes, int length) {
    Texture* texture = static_cast<Texture*>(std::calloc(1, sizeof(Texture)));
    if (!texture) return nullptr;
    // Bottom row first, so t = 0 is the picture's bottom edge as OpenGL expects.
    stbi_set_flip_vertically_on_load(1);
    unsigned char* pixels = stbi_load_from_memory(bytes, length, &texture->width,
                                                  &texture->height, &texture->channels, 3);
    if (!pixels) {
        std::free(texture);
        return nullptr;
    }
    glGenTextures(1, &texture->gl_name);
    if (texture->gl_name == 0) {
        stbi_image_free(pixels);
        std::free(texture);
        return nullptr;
    }
    glBindTexture(GL_TEXTURE_2D, texture->gl_name);
    // The logo's rows are 906 bytes, not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Nearest texels keep the pixel art's hard edges at two and three times its size.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, texture->width, texture->height, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, pixels);
    stbi_image_free(pixels);
    return texture;
}

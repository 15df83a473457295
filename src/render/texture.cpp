// Textures made once from the embedded BMP files, and the sprites drawn from them: the logo
// and every glyph of the scroller.
#include "render/texture.h"

#include <GL/gl.h>
#include <stb_image.h>
#include <cstdlib>

#include "base/demo_state.h"
#include "render/projection.h"

Texture* load_bitmap_texture(const unsigned char* bytes, int length) {
    Texture* texture = static_cast<Texture*>(std::calloc(1, sizeof(Texture)));
    if (!texture) return nullptr;
    // Bottom row first, so t = 0 is the picture's bottom edge as OpenGL expects.
    stbi_set_flip_vertically_on_load(1);
    unsigned char* pixels = stbi_load_from_memory(bytes, length, &texture->width, &texture->height,
                                                  &texture->channels, 3);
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

void draw_sprite(const Texture* texture, int src_left, int src_top, int src_bottom, int src_right,
                 int dest_width, float dest_x, float dest_y, int dest_height) {
    const float width = static_cast<float>(texture->width);
    const float height = static_cast<float>(texture->height);
    const float u_left = static_cast<float>(src_left) / width;
    const float u_right = static_cast<float>(src_right) / width;
    // The texture's first row is the picture's bottom row.
    const float v_bottom = 1.0f - static_cast<float>(src_bottom) / height;
    const float v_top = 1.0f - static_cast<float>(src_top) / height;
    // In the order of unit_quad_vertices: bottom-left, bottom-right, top-right, top-left.
    const float tex_coords[8] = {u_left,  v_bottom, u_right, v_bottom,
                                 u_right, v_top,    u_left,  v_top};

    // Additive: black texels leave the frame as it is.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture->gl_name);
    glVertexPointer(2, GL_FLOAT, 0, unit_quad_vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, tex_coords);

    set_ortho_projection(demo_state.viewport_width, demo_state.viewport_height);
    glLoadIdentity();
    glTranslatef(dest_x, dest_y, 0.0f);
    glScalef(static_cast<float>(dest_width), static_cast<float>(dest_height), 0.0f);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, unit_quad_indices);

    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

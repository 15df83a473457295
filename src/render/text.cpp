// The bitmap font and the scroller: glyphs cut from the font texture, and the one line of
// text that runs along the bottom of the main scene, looping.
#include "render/text.h"

#include <GL/gl.h>
#include <cmath>
#include <cstring>

#include "base/assets.h"
#include "base/demo_state.h"
#include "render/texture.h"

namespace {
// The font's cells: 32 a row, one per byte value, in a 320 x 64 picture.
constexpr int cell_width = 10;
constexpr int cell_height = 16;
constexpr int cells_per_row = 32;
}  // namespace

bool draw_glyph(int code, int zoom, float x, float y) {
    // Made on first use: nothing before the main scene needs the font. Tried again at the
    // next glyph should it fail; each host ends the show on the first failure.
    if (!demo_state.font_texture) {
        demo_state.font_texture = load_bitmap_texture(font_bmp, font_bmp_size);
        if (!demo_state.font_texture) return false;
    }
    const int byte = code & 0xff;
    const int left = (byte % cells_per_row) * cell_width;
    // Bytes from 128 up select rows below the picture; their texture coordinates clamp
    // to its bottom row.
    const int top = (byte / cells_per_row) * cell_height;
    draw_sprite(demo_state.font_texture, left, top, top + cell_height, left + cell_width,
                zoom * cell_width, x, y, zoom * cell_height);
    return true;
}

namespace {
constexpr int zoom = 3;
constexpr float advance = 30.0f;      // one 10-pixel cell at three times its size
constexpr float line_height = 48.0f;  // 16 pixels at three times
constexpr float right_edge = static_cast<float>(design_width);

void update_colors(float t) {
    for (int i = 0; i < 4; ++i) {
        float* c = &demo_state.scroll_colors[i * 3];
        c[0] = std::fabs(0.4f * std::sin((0.2f * t) * static_cast<float>(i + 1))) + 0.6f;
        c[1] = std::fabs(0.6f * std::cos((0.4f * t) * static_cast<float>(i + 2))) + 0.4f;
        c[2] = std::fabs(0.8f * std::cos((0.6f * t) * static_cast<float>(i + 3))) + 0.2f;
    }
}

bool draw_text() {
    demo_state.pen_x = 0.0f;
    demo_state.pen_y = 0.0f;
    for (const unsigned char* p = demo_state.scroll_text; *p; ++p) {
        switch (*p) {
        case '\r':
            break;
        case '\n':
            demo_state.pen_y += line_height;
            demo_state.pen_x = 0.0f;
            break;
        case ' ':
            demo_state.pen_x += advance;
            break;
        default: {
            // Only glyphs that can touch the frame are drawn: at most 36 a frame.
            const float gx = demo_state.scroll_x + demo_state.pen_x;
            if (gx <= right_edge && gx >= -advance &&
                !draw_glyph(*p, zoom, gx, demo_state.scroll_y + demo_state.pen_y))
                return false;
            demo_state.pen_x += advance;
        }
        }
    }
    return true;
}
}  // namespace

void reset_scroller() {
    if (!demo_state.scroll_text) return;
    demo_state.scroll_text_length =
        static_cast<int>(std::strlen(reinterpret_cast<const char*>(demo_state.scroll_text)));
    demo_state.scroll_x = right_edge;
    demo_state.scroll_y = static_cast<float>(design_height) * 0.87f;
}

bool draw_scroller() {
    update_colors(demo_state.time_now);
    if (!demo_state.scroll_text) return true;
    glPushMatrix();
    // One colour per glyph corner, in the sprite's vertex order; they multiply the texels.
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, 0, demo_state.scroll_colors);
    const bool drawn = draw_text();
    // The move follows the drawing: a frame shows where the previous one left the text.
    demo_state.scroll_x -= demo_state.scroll_speed * demo_state.time_delta;
    if (demo_state.scroll_x < static_cast<float>(demo_state.scroll_text_length * -30))
        reset_scroller();
    glDisableClientState(GL_COLOR_ARRAY);
    glPopMatrix();
    return drawn;
}

#include <cstdlib>

#include "core/assets.h"
#include "core/demo_state.h"
#include "render/scroller.h"
#include "render/sprite.h"
#include "render/texture.h"

namespace {
constexpr int cell_width = 10;
constexpr int cell_height = 16;
constexpr int cells_per_row = 32;
}  // namespace

void draw_glyph(int code, int zoom, float x, float y) {
    // Made on first use: nothing before the main scene needs the font.
    if (!demo_state.font_texture) {
        demo_state.font_texture = load_bitmap_texture(font_bmp, font_bmp_size);
        if (!demo_state.font_texture) std::exit(1);
    }
    const int byte = code & 0xff;
    const int left = (byte % cells_per_row) * cell_width;
    // Bytes from 128 up select rows below the picture; their texture coordinates clamp
    // to its bottom row.
    const int top = (byte / cells_per_row) * cell_height;
    draw_sprite(demo_state.font_texture, left, top, top + cell_height, left + cell_width,
                zoom * cell_width, x, y, zoom * cell_height);
}

// Sprites: pictures cut from textures and added onto the frame.
#include <GL/gl.h>
#include <cmath>
#include <gtest/gtest.h>

#include "bmp_file.h"
#include "base/assets.h"
#include "base/demo_state.h"
#include "gl_window.h"
#include "render/projection.h"
#include "render/texture.h"

namespace {
const Rgb purple{77, 0, 77};

Rgb added(Rgb a, Rgb b) {
    return {std::min(a.r + b.r, 255), std::min(a.g + b.g, 255), std::min(a.b + b.b, 255)};
}

// A texture of one row of texels, as small as a case needs.
Texture* row_texture(std::vector<Rgb> texels) {
    Picture p;
    p.width = static_cast<int>(texels.size());
    p.height = 1;
    p.pixels = std::move(texels);
    const auto bmp = write_bmp8(p);
    return load_bitmap_texture(bmp.data(), static_cast<int>(bmp.size()));
}

void clear_to(float r, float g, float b) {
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    set_ortho_projection(1024, 768);
    glColor3f(1.0f, 1.0f, 1.0f);
}

// A cut of the logo's picture, 100 x 32 pixels from (20, 8), at twice its size with its
// top at a fraction of a row.
TEST(Sprites, CutOfAPictureIsDrawnUprightAtTwiceItsSizeAddedOntoTheFrame) {
    open_test_window();
    reset_demo_state();
    Texture* logo = load_bitmap_texture(logo_bmp, logo_bmp_size);
    ASSERT_NE(logo, nullptr);
    const Picture picture = read_bmp(logo_bmp, logo_bmp_size);
    clear_to(0.3f, 0.0f, 0.3f);
    draw_sprite(logo, 20, 8, 40, 120, 200, 57.0f, 101.25f, 64);
    const Frame f = read_frame();

    // Each screen pixel's centre falls into one picture pixel of the 2x enlargement.
    int mismatches = 0;
    for (int y = 101; y < 165; ++y) {
        const int py = 8 + static_cast<int>(std::floor((y + 0.5f - 101.25f) / 2.0f));
        for (int x = 57; x < 257; ++x) {
            const int px = 20 + (x - 57) / 2;
            if (!near(f.at(x, y), added(purple, picture.at(px, py)), 2)) ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(f.count(57, 101, 257, 165, purple, 1), 0);  // the cut holds background too
    EXPECT_LT(f.count(57, 101, 257, 165, purple, 1), 200 * 64);
    // Outside the quad the frame is untouched.
    EXPECT_EQ(f.count(0, 0, 1024, 101, purple, 1), 1024 * 101);
    EXPECT_EQ(f.count(0, 165, 1024, 768, purple, 1), 1024 * (768 - 165));
    EXPECT_EQ(f.count(0, 0, 57, 768, purple, 1), 57 * 768);
    EXPECT_EQ(f.count(257, 0, 1024, 768, purple, 1), (1024 - 257) * 768);
}

TEST(Sprites, BlackAddsNothingAndWhiteSaturates) {
    open_test_window();
    reset_demo_state();
    Texture* texture = row_texture({{0, 0, 0}, {255, 255, 255}});
    ASSERT_NE(texture, nullptr);
    clear_to(0.3f, 0.0f, 0.3f);
    draw_sprite(texture, 0, 0, 1, 1, 100, 0.0f, 0.0f, 100);    // the black texel
    draw_sprite(texture, 1, 0, 1, 2, 100, 200.0f, 0.0f, 100);  // the white texel
    const Frame f = read_frame();
    EXPECT_EQ(f.count(0, 0, 100, 100, purple, 1), 100 * 100);
    EXPECT_EQ(f.count(200, 0, 300, 100, Rgb{255, 255, 255}, 0), 100 * 100);
    // State left behind: blending and texturing off, the additive function kept.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    GLint src, dst;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE);
}

TEST(Sprites, MirroredInOneAxisIsCulledInBothIsDrawn) {
    open_test_window();
    reset_demo_state();
    Texture* texture = row_texture({{255, 255, 255}});
    ASSERT_NE(texture, nullptr);
    const Rgb white{255, 255, 255};
    clear_to(0.0f, 0.0f, 0.0f);
    draw_sprite(texture, 0, 0, 1, 1, -100, 300.0f, 300.0f, 100);
    draw_sprite(texture, 0, 0, 1, 1, 100, 600.0f, 300.0f, -100);
    EXPECT_EQ(read_frame().count(0, 0, 1024, 768, white, 0), 0);
    draw_sprite(texture, 0, 0, 1, 1, -100, 300.0f, 300.0f, -100);
    EXPECT_EQ(read_frame().count(200, 200, 300, 300, white, 0), 100 * 100);
}

TEST(Sprites, SourceBeyondThePictureStretchesTheEdgeTexels) {
    open_test_window();
    reset_demo_state();
    Texture* texture = row_texture({{255, 0, 0}, {0, 0, 255}});
    ASSERT_NE(texture, nullptr);
    clear_to(0.0f, 0.0f, 0.0f);
    // Columns -2..4 of a two-pixel picture: clamped to red on the left, blue on the right.
    draw_sprite(texture, -2, 0, 1, 4, 60, 0.0f, 0.0f, 10);
    const Frame f = read_frame();
    EXPECT_EQ(f.count(0, 0, 30, 10, Rgb{255, 0, 0}, 0), 300);
    EXPECT_EQ(f.count(30, 0, 60, 10, Rgb{0, 0, 255}, 0), 300);
}
}  // namespace

// Bars and projections, read back from real frames of Mesa's software renderer.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "base/demo_state.h"
#include "gl_window.h"
#include "render/projection.h"

namespace {
const Rgb white{255, 255, 255};

struct BarCase {
    const char* what;
    int width, height;
    float y;
    bool culling;
    // Rows run from expect_y0 up to but not including expect_y1, so 668 and 768 mean 100 rows;
    // equal values mean nothing is drawn.
    int expect_y0, expect_y1;  // rows expected white; everything else stays black
    int expect_width;
};

class Bars : public testing::TestWithParam<BarCase> {};

TEST_P(Bars, FillExactlyTheirRows) {
    const BarCase& c = GetParam();
    open_test_window();
    reset_demo_state();
    glClear(GL_COLOR_BUFFER_BIT);
    set_ortho_projection(1024, 768);
    // Whatever the caller had set up must not move the bar.
    glTranslatef(100.0f, 50.0f, 0.0f);
    // If these transforms survived into the draw, a 1024 x 100 bar at y = 0 would cover x 100 to
    // 612 and y 50 to 100, and the counts below would fail.
    glScalef(0.5f, 0.5f, 1.0f);
    if (!c.culling) glDisable(GL_CULL_FACE);
    glColor3f(1.0f, 1.0f, 1.0f);
    draw_bar(c.width, c.height, c.y);
    glEnable(GL_CULL_FACE);

    const Frame f = read_frame();
    const int rows = c.expect_y1 - c.expect_y0;
    EXPECT_EQ(f.count(0, c.expect_y0, c.expect_width, c.expect_y1, white, 0), c.expect_width * rows)
        << c.what;
    // The same total over the whole frame proves no white lies outside the expected rows. For the
    // cases with no rows the count above covers an empty area, so this one alone does the
    // checking.
    EXPECT_EQ(f.count(0, 0, 1024, 768, white, 0), c.expect_width * rows) << c.what;
}

// The second and third cases draw the same bar and differ only in culling: a negative height
// reverses the winding, so the quad shows only with culling off.
INSTANTIATE_TEST_SUITE_P(
    Curtain, Bars,
    testing::Values(BarCase{"top bar", 1024, 100, 0.0f, true, 0, 100, 1024},
                    BarCase{"bottom bar grows upwards", 1024, -100, 768.0f, false, 668, 768, 1024},
                    BarCase{"upward bar is a back face", 1024, -100, 768.0f, true, 0, 0, 0},
                    BarCase{"zero height", 1024, 0, 300.0f, false, 0, 0, 0},
                    BarCase{"narrow bar starts at x = 0", 300, 40, 200.0f, true, 200, 240, 300}));

TEST(Projections, ViewportIsFixedAtTheLowerLeftCornerAndRemembered) {
    open_test_window();
    reset_demo_state();
    GLint viewport[4];
    set_perspective_projection(640, 480);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    EXPECT_EQ(demo_state.viewport_width, 640);
    EXPECT_EQ(demo_state.viewport_height, 480);

    // A size other than the first, so a viewport left over from the perspective call fails.
    set_ortho_projection(1024, 768);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1024);
    EXPECT_EQ(viewport[3], 768);
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST(Projections, BarLeavesThePixelProjectionOfTheRememberedSize) {
    open_test_window();
    reset_demo_state();
    // Starts from a perspective matrix, so the pixel projection read back below must come from
    // draw_bar itself.
    set_perspective_projection(1024, 768);
    draw_bar(1024, 10, 0.0f);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // glOrtho(0, 1024, 768, 0, -1, 1): x scaled by 2/1024, y flipped and scaled by 2/768.
    EXPECT_FLOAT_EQ(projection[0], 2.0f / 1024.0f);
    EXPECT_FLOAT_EQ(projection[5], -2.0f / 768.0f);
    EXPECT_FLOAT_EQ(projection[10], -1.0f);
    // OpenGL stores matrices by column, so 12 and 13 are the x and y offsets: x = 1024 maps to 2 -
    // 1 = 1, y = 768 to -2 + 1 = -1.
    EXPECT_FLOAT_EQ(projection[12], -1.0f);
    EXPECT_FLOAT_EQ(projection[13], 1.0f);
}
}  // namespace

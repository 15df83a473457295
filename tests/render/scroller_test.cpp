// The font's glyph cells and the scroller's walk, move and wrap.
#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "bmp_file.h"
#include "base/assets.h"
#include "base/demo_state.h"
#include "capture/frame_clock.h"
#include "core/timeline.h"
#include "gl_window.h"
#include "render/projection.h"
#include "render/text.h"

namespace {
const unsigned char* text(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

void start_frame() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    set_ortho_projection(1024, 768);
}

// The cell of the picture, enlarged zoom times, must appear at (x, y) in white.
void expect_glyph_at(const Frame& f, const Picture& font, int code, int zoom, int x, int y) {
    const int left = (code % 32) * 10, top = ((code & 0xff) / 32) * 16;
    int lit = 0, mismatches = 0;
    for (int cy = 0; cy < 16 * zoom; ++cy)
        for (int cx = 0; cx < 10 * zoom; ++cx) {
            const Rgb want = font.at(left + cx / zoom, top + cy / zoom);
            lit += want.r > 0;
            if (!near(f.at(x + cx, y + cy), want, 0)) ++mismatches;
        }
    EXPECT_EQ(mismatches, 0) << "code " << code;
    EXPECT_GT(lit, 0) << "code " << code << " has an empty cell";
}

TEST(Glyphs, EachCodeDrawsItsOwnCell) {
    open_test_window();
    reset_demo_state();
    const Picture font = read_bmp(font_bmp, font_bmp_size);
    struct Case {
        int code, zoom, x, y;
    };
    // 'A' and 'a' must differ; 321 has the low byte of 'A'.
    const Case cases[] = {{'A', 3, 100, 100}, {'a', 3, 200, 100}, {'!', 1, 300, 100},
                          {'~', 2, 400, 100}, {'0', 3, 500, 100}, {321, 3, 600, 100}};
    start_frame();
    glColor3f(1.0f, 1.0f, 1.0f);
    for (const Case& c : cases)
        EXPECT_TRUE(draw_glyph(c.code, c.zoom, static_cast<float>(c.x), static_cast<float>(c.y)));
    const Frame f = read_frame();
    for (const Case& c : cases) expect_glyph_at(f, font, c.code, c.zoom, c.x, c.y);
    int differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 30; ++x)
            differing += !near(f.at(100 + x, 100 + y), f.at(200 + x, 100 + y), 0);
    EXPECT_GT(differing, 0);
}

TEST(Scroller, ColoursAtTimeZero) {
    reset_demo_state();
    EXPECT_TRUE(draw_scroller());  // no text: colours only, no GL needed
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(demo_state.scroll_colors[i * 3 + 0], 0.6f) << i;
        EXPECT_FLOAT_EQ(demo_state.scroll_colors[i * 3 + 1], 1.0f) << i;
        EXPECT_FLOAT_EQ(demo_state.scroll_colors[i * 3 + 2], 1.0f) << i;
    }
    EXPECT_EQ(demo_state.font_texture, nullptr);
}

// Corner n (from 1) cycles its red as 0.6 + |0.4 sin(0.2 n t)|, its green as
// 0.4 + |0.6 cos(0.4 (n + 1) t)| and its blue as 0.2 + |0.8 cos(0.6 (n + 2) t)|. Each
// channel is caught at a floor (and red at a peak too) some forty seconds in, where a rate
// off by one percent moves it by three hundredths or more.
struct CornerColour {
    float t;
    int corner;
    int channel;  // 0 red, 1 green, 2 blue
    float value;
};

TEST(Scroller, CornerColoursCycleAtTheirOwnRates) {
    const CornerColour cases[] = {
        {47.123890f, 0, 0, 0.6f}, {39.269908f, 0, 0, 1.0f}, {41.233404f, 0, 1, 0.4f},
        {39.269908f, 0, 2, 0.2f}, {39.269908f, 1, 0, 0.6f}, {43.196899f, 1, 0, 1.0f},
        {40.578905f, 1, 1, 0.4f}, {39.924407f, 1, 2, 0.2f}, {41.887902f, 2, 0, 0.6f},
        {39.269908f, 2, 0, 1.0f}, {40.251656f, 2, 1, 0.4f}, {40.317106f, 2, 2, 0.2f},
        {39.269908f, 3, 0, 0.6f}, {41.233404f, 3, 0, 1.0f}, {40.055306f, 3, 1, 0.4f},
        {39.706240f, 3, 2, 0.2f},
    };
    reset_demo_state();
    for (const CornerColour& c : cases) {
        demo_state.time_now = c.t;
        EXPECT_TRUE(draw_scroller());
        EXPECT_NEAR(demo_state.scroll_colors[c.corner * 3 + c.channel], c.value, 2e-4)
            << "t " << c.t << ", corner " << c.corner << ", channel " << c.channel;
    }
}

TEST(Scroller, ResetPutsTheTextAtTheRightEdge) {
    reset_demo_state();
    reset_scroller();
    EXPECT_EQ(demo_state.scroll_x, 0.0f);  // no text: nothing happens
    demo_state.scroll_text = scroll_message;
    reset_scroller();
    EXPECT_EQ(demo_state.scroll_text_length, scroll_message_size);
    EXPECT_EQ(demo_state.scroll_x, 1024.0f);
    EXPECT_EQ(demo_state.scroll_y, 668.1600341796875f);
}

// A glyph wholly outside the frame cannot be seen, but the first one drawn makes the
// font texture, which can.
struct Edge {
    float x;
    bool drawn;
};
class ScrollerEdges : public testing::TestWithParam<Edge> {};

TEST_P(ScrollerEdges, GlyphsAreDrawnFromMinusThirtyToTheRightEdge) {
    open_test_window();
    reset_demo_state();
    demo_state.scroll_text = text("w");
    demo_state.scroll_x = GetParam().x;
    EXPECT_TRUE(draw_scroller());
    EXPECT_EQ(demo_state.font_texture != nullptr, GetParam().drawn) << GetParam().x;
}

INSTANTIATE_TEST_SUITE_P(Edges, ScrollerEdges,
                         testing::Values(Edge{1024.0f, true}, Edge{1024.01f, false},
                                         Edge{-30.0f, true}, Edge{-30.01f, false},
                                         Edge{500.0f, true}));

TEST(Scroller, MovesBySpeedTimesDeltaAndWrapsPastItsWholeWidth) {
    open_test_window();
    reset_demo_state();
    demo_state.scroll_text = scroll_message;
    reset_scroller();
    start_frame();
    demo_state.time_delta = 0.0f;
    EXPECT_TRUE(draw_scroller());
    EXPECT_EQ(demo_state.scroll_x, 1024.0f);
    demo_state.time_delta = 0.5f;
    EXPECT_TRUE(draw_scroller());
    EXPECT_FLOAT_EQ(demo_state.scroll_x, 1024.0f - 135.0f);
    // A long stall moves it just as far as the time says, with no limit.
    demo_state.time_delta = 20.0f;
    EXPECT_TRUE(draw_scroller());
    EXPECT_FLOAT_EQ(demo_state.scroll_x, 1024.0f - 135.0f - 5400.0f);

    const float width = 30.0f * static_cast<float>(scroll_message_size);
    demo_state.scroll_x = -width + 1.0f;
    demo_state.time_delta = 1.0f / 540.0f;  // half a pixel: still on the last glyph
    EXPECT_TRUE(draw_scroller());
    EXPECT_LT(demo_state.scroll_x, -width + 1.0f);
    EXPECT_GE(demo_state.scroll_x, -width);
    demo_state.time_delta = 0.01f;
    EXPECT_TRUE(draw_scroller());
    EXPECT_EQ(demo_state.scroll_x, 1024.0f);
}

// The text restarts once it is wholly past the left edge, below minus its width. Steps of
// half a pixel land a quarter of a pixel either side of that: a restart a pixel early
// takes the first, one a pixel late misses the second.
struct Wrap {
    const char* name;
    float from;  // pixels beyond minus the width
    bool restarts;
};
class ScrollerWrap : public testing::TestWithParam<Wrap> {};

TEST_P(ScrollerWrap, RestartsAtTheRightEdgeOnlyOncePastTheWholeWidth) {
    open_test_window();
    reset_demo_state();
    demo_state.scroll_text = scroll_message;
    reset_scroller();
    const float width = 30.0f * static_cast<float>(scroll_message_size);
    demo_state.scroll_x = -width + GetParam().from;
    demo_state.time_delta = 0.5f / 270.0f;
    EXPECT_TRUE(draw_scroller());
    if (GetParam().restarts) {
        EXPECT_EQ(demo_state.scroll_x, 1024.0f);
    } else {
        EXPECT_NEAR(demo_state.scroll_x, -width + GetParam().from - 0.5f, 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, ScrollerWrap,
                         testing::Values(Wrap{"ToAQuarterPixelShort", 0.75f, false},
                                         Wrap{"ToAQuarterPixelPast", 0.25f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Scroller, EmptyTextRestartsWheneverItDropsBelowZero) {
    open_test_window();
    reset_demo_state();
    demo_state.scroll_text = text("");
    reset_scroller();
    demo_state.time_delta = 4.0f;  // 1080 pixels: from 1024 to -56
    EXPECT_TRUE(draw_scroller());
    EXPECT_EQ(demo_state.scroll_x, 1024.0f);
}

TEST(Scroller, LineFeedStartsALowerLineAndCarriageReturnTakesNoRoom) {
    open_test_window();
    reset_demo_state();
    const Picture font = read_bmp(font_bmp, font_bmp_size);
    demo_state.scroll_text = text("A\nB\rC D");
    demo_state.scroll_x = 120.0f;
    demo_state.scroll_y = 60.0f;
    start_frame();
    EXPECT_TRUE(draw_scroller());  // t = 0: every corner white-cyan (0.6, 1, 1)
    const Frame f = read_frame();
    // At t = 0 the corners are (0.6, 1, 1): white texels come out (153, 255, 255).
    auto lit = [&](int x, int y) { return f.count(x, y, x + 30, y + 48, Rgb{153, 255, 255}, 1); };
    auto cell_lit = [&](int code) {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 10; ++x)
                n += font.at((code % 32) * 10 + x, (code / 32) * 16 + y).r > 0;
        return n * 9;
    };
    EXPECT_EQ(lit(120, 60), cell_lit('A'));
    EXPECT_EQ(lit(120, 108), cell_lit('B'));
    EXPECT_EQ(lit(150, 108), cell_lit('C'));  // right after B: the return took no room
    EXPECT_EQ(lit(180, 108), 0);              // the space
    EXPECT_EQ(lit(210, 108), cell_lit('D'));
    EXPECT_EQ(demo_state.pen_y, 48.0f);
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
}

TEST(Scroller, FontThatCannotBeMadeFailsTheFrameForItsHostToEnd) {
    open_test_window();
    reset_demo_state();
    // With no context current no texture name can be made.
    glfwMakeContextCurrent(nullptr);
    EXPECT_FALSE(draw_glyph('A', 3, 0.0f, 0.0f));
    EXPECT_EQ(demo_state.font_texture, nullptr);
    // A main-scene frame, whose scroller needs the font, tells its host.
    demo_state.active_scene = 0;
    demo_state.scroll_text = scroll_message;
    reset_scroller();
    hold_frame_time(10.0);
    EXPECT_FALSE(render_frame());
    // Tried again at the next glyph, which finds the font made once it can be.
    open_test_window();
    EXPECT_TRUE(draw_glyph('A', 3, 0.0f, 0.0f));
    EXPECT_NE(demo_state.font_texture, nullptr);
    hold_frame_time(10.1);
    EXPECT_TRUE(render_frame());
}
}  // namespace

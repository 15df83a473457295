// Frame times and the show's one start.
#include <gtest/gtest.h>

#include "show_frames.h"

namespace {
TEST(FrameTime, FirstFrameStartsTheShowOnceAndCountsFromTheTimersStart) {
    prepare_show();
    frame_at(2.5);
    const float first = demo_state.time_now;
    EXPECT_EQ(demo_state.active_scene, 0);
    EXPECT_EQ(first, 2.5f);
    // No earlier frame exists to subtract, so the delta is the full 2.5.
    EXPECT_EQ(demo_state.time_delta, first);  // the whole start-up
    EXPECT_TRUE(demo_state.curtain_on);
    EXPECT_EQ(demo_state.curtain_start, first);

    frame_at(2.75);
    EXPECT_EQ(demo_state.time_prev, first);
    // Compared with the time the frame really took, not with a literal 0.25, so time passing
    // between setting the timer and reading it does no harm.
    EXPECT_EQ(demo_state.time_delta, demo_state.time_now - first);
    EXPECT_EQ(demo_state.curtain_start, first);  // not started again
    // Long after the curtain: start_show would set the curtain running again.
    for (double t = 3.0; t < 40.0; t += 0.05) frame_at(t);
    EXPECT_FALSE(demo_state.curtain_on);
    // The curtain's end puts its start time back to 0; a second start would leave a later time
    // here.
    EXPECT_EQ(demo_state.curtain_start, 0.0f);
}

TEST(FrameTime, AFrameLeavesNoClientArrayOrMatrixBehind) {
    prepare_show();
    for (double t = 1.0; t < 6.0; t += 0.1) frame_at(t);
    EXPECT_TRUE(demo_state.cube_on);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    // 1 is the depth of an untouched stack; one unpopped matrix a frame would add about fifty.
    EXPECT_EQ(depth, 1);
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    // GL keeps an error flag until it is read, so this covers the earlier frames too.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
}  // namespace

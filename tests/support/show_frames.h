#pragma once
// Frames of the show at chosen times, drawn by the real render_frame in the test window,
// with the textures and mesh start-up would have made; and the same set-up for the cube
// alone. The clock is held at the chosen time for the whole frame, as capture holds it
// (capture/frame_clock.h), so the frame's time is exactly the one asked for, however long
// the machine takes to draw it.

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "base/assets.h"
#include "base/demo_state.h"
#include "capture/frame_clock.h"
#include "core/timeline.h"
#include "gl_window.h"
#include "render/cube.h"
#include "render/texture.h"

// The test window current, demo_state as at process start, and the cube's mesh built.
inline void prepare_cube() {
    open_test_window();
    reset_demo_state();
    demo_state.cube_mesh = build_cube_mesh();
}

// prepare_cube, the logo's texture and the black clear colour: what start-up leaves
// for the first frame.
inline void prepare_show() {
    prepare_cube();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    demo_state.logo_texture = load_bitmap_texture(logo_bmp, logo_bmp_size);
}

// Holds the show's clock at t and renders one frame into the back buffer.
inline void frame_at(double t) {
    hold_frame_time(t);
    EXPECT_TRUE(render_frame()) << "the frame at " << t << " s could not be drawn";
}

#pragma once
// Frames of the show at chosen timer values, drawn by the real render_frame in the test
// window, with the textures and mesh start-up would have made; and the same set-up for
// the cube alone. The timer is held at the chosen value for the whole frame, as capture
// holds it (capture/frame_clock.h): a test that draws frames links with
// CAPTURE_CLOCK_LINK_OPTION, and the frame's time is exactly the one asked for, however
// long the machine takes to draw it.

#include <GLFW/glfw3.h>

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

// Holds GLFW's timer at t and renders one frame into the back buffer.
inline void frame_at(double t) {
    hold_frame_time(t);
    render_frame();
}

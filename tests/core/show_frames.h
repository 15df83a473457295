#pragma once
// Frames of the show at chosen timer values, drawn by the real render_frame in the test
// window, with the textures and mesh start-up would have made.

#include <GLFW/glfw3.h>

#include "base/assets.h"
#include "base/demo_state.h"
#include "core/timeline.h"
#include "gl_window.h"
#include "render/cube.h"
#include "render/texture.h"

inline void prepare_show() {
    open_test_window();
    reset_demo_state();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    demo_state.logo_texture = load_bitmap_texture(logo_bmp, logo_bmp_size);
    demo_state.cube_mesh = build_cube_mesh();
}

// Sets GLFW's timer to t and renders one frame into the back buffer.
inline void frame_at(double t) {
    glfwSetTime(t);
    render_frame();
}

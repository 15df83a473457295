// The scene every host sets up before its first frame: the logo texture, the cube, and the
// OpenGL state the timeline counts on; and the show set back to its beginning.
#include "core/scene.h"

#include <GL/gl.h>

#include "base/assets.h"
#include "base/demo_state.h"
#include "render/cube.h"
#include "render/texture.h"

namespace {
void set_starting_gl_state() {
    set_fixed_gl_state();
    // Black until the curtain switches to the main scene.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}
}  // namespace

void set_fixed_gl_state() {
    // The depth test is never enabled: back-face culling alone hides the cube's far side,
    // and drawing order is the layering of a frame.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
}

bool set_up_scene() {
    demo_state.logo_texture = load_bitmap_texture(logo_bmp, logo_bmp_size);
    if (!demo_state.logo_texture) return false;
    // The cube is drawn from the first frame of the main scene on; without one there
    // is no show to give.
    demo_state.cube_mesh = build_cube_mesh();
    if (!demo_state.cube_mesh) return false;
    set_starting_gl_state();
    return true;
}

void restart_scene() {
    DemoState fresh{};  // zero but for its starting values, as the global is at process start
    fresh.window = demo_state.window;
    fresh.logo_texture = demo_state.logo_texture;
    fresh.cube_mesh = demo_state.cube_mesh;
    fresh.font_texture = demo_state.font_texture;
    fresh.framebuffer_width = demo_state.framebuffer_width;
    fresh.framebuffer_height = demo_state.framebuffer_height;
    demo_state = fresh;
    set_starting_gl_state();
}

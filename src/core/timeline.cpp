// The per-frame timeline: frame times, the show's start on the first frame, the drawing
// order of a frame and the curtain that switches to the main scene. Every host runs it
// (core/show_host.h), so the show's record lives here too.
#include "core/timeline.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>

#include "base/assets.h"
#include "base/demo_state.h"
#include "core/show_host.h"
#include "render/cube.h"
#include "render/projection.h"
#include "render/text.h"
#include "render/texture.h"

DemoState demo_state;
ShowHost show_host;

namespace {
constexpr float half_height = 384.0f;
constexpr float inverse_half_height = 0.0026041667f;  // nearest float to 1/384
// Seconds into the curtain: the bars meet at pi/2 and are gone at pi.
constexpr float quarter_period = 1.5707964f;
constexpr float curtain_length = 3.1415927f;

void update_frame_time() {
    demo_state.time_prev = demo_state.time_now;
    // The host's clock does not start at the first frame (natively it counts from GLFW's
    // start): the first delta is whatever came before, which nothing reads because the
    // scroller is not running yet.
    demo_state.time_now = static_cast<float>(show_host.frame_time());
    demo_state.time_delta = demo_state.time_now - demo_state.time_prev;
}

void switch_to_main_scene() {
    glClearColor(0.3f, 0.0f, 0.3f, 1.0f);
    demo_state.scroll_text = scroll_message;
    reset_scroller();
    demo_state.logo_on = true;
    demo_state.cube_on = true;
}

// A frame rate too low to land on the peak (a stalled or very slow machine, a capture at a
// few frames a second) would never switch at all and leave the picture black for good, so
// the first frame past the peak that finds the switch not yet made makes it. Only the switch
// turns the logo on.
bool switch_missed() {
    return demo_state.curtain_on && demo_state.curtain_start != 0.0f &&
           demo_state.time_now - demo_state.curtain_start > quarter_period && !demo_state.logo_on;
}

void draw_logo() {
    glPushMatrix();
    glColor3f(1.0f, 1.0f, 1.0f);
    // Twice the 302 x 64 picture, centred across 1024 pixels, 2% of 768 below the top.
    draw_sprite(demo_state.logo_texture, 0, 0, 64, 302, 604, 210.0f, 15.36f, 128);
    glPopMatrix();
}
}  // namespace

void start_show() {
    demo_state.logo_on = false;
    // The music waits for this word, so music and pictures start together.
    if (show_host.show_starts) show_host.show_starts(demo_state.time_now);
    demo_state.curtain_on = true;
    demo_state.curtain_start = demo_state.time_now;
}

void render_curtain() {
    glPushMatrix();
    if (demo_state.curtain_start != 0.0f) {
        const float elapsed = demo_state.time_now - demo_state.curtain_start;
        // The lower bar has a negative height, which mirrors it into a back face.
        glDisable(GL_CULL_FACE);
        demo_state.curtain_height = std::sin(elapsed) * half_height;
        // Past pi the curtain is over however late the frame: one that lands a whole
        // period on would find sin rising again and start the bars anew. Mirrored, its
        // bars lie outside the picture, as those of an end frame in time do.
        if (elapsed >= curtain_length && demo_state.curtain_height > 0.0f)
            demo_state.curtain_height = -demo_state.curtain_height;
        const float a = demo_state.curtain_height * inverse_half_height;
        glColor3f(std::sin(a), 0.0f, std::cos(a));
        const int rows = static_cast<int>(std::lround(demo_state.curtain_height));
        draw_bar(design_width, rows, 0.0f);
        draw_bar(design_width, -rows, static_cast<float>(design_height));
        glEnable(GL_CULL_FACE);
        if (demo_state.curtain_height < 0.0f) {
            demo_state.curtain_on = false;
            demo_state.curtain_start = 0.0f;
        }
    }
    // Polled per frame: every frame at the peak switches again (and restarts the
    // scroller). A frame that missed the peak has switched before drawing (render_frame).
    if (std::lround(demo_state.curtain_height) >= 384) switch_to_main_scene();
    glPopMatrix();
}

bool render_frame() {
    update_frame_time();
    if (demo_state.active_scene != 0) {
        start_show();
        demo_state.active_scene = 0;
    }

    // Made before the clear, so that this frame already shows the main scene behind its
    // bars, the purple background among them: it is the one frame of the curtain a viewer
    // at a few frames a second sees at all.
    const bool late_switch = switch_missed();
    if (late_switch) switch_to_main_scene();

    clear_frame();
    set_perspective_projection(design_width, design_height);
    gluLookAt(0.0, 0.0, -4.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    if (demo_state.cube_on) render_cube();

    set_ortho_projection(design_width, design_height);
    glPushMatrix();
    const bool font_made = draw_scroller();
    if (demo_state.logo_on) draw_logo();
    if (demo_state.curtain_on) render_curtain();
    // The text begins at the right edge with the next frame, as after a switch at the peak.
    if (late_switch) reset_scroller();
    glPopMatrix();
    return font_made;
}

// The show in a browser tab: the WebGL context and the scene set up once, the frame loop on
// the page's animation frames, the start from the page's click and the end on Escape, and the
// frames test's held frames. The page around it (overlay, keys, full screen, the canvas's
// size) is shell.html; it calls the functions marked for it below.
//
// What the browser changes against the native show: there is no process to end, so Escape
// stops the music and the picture and the page offers to start again, from the beginning;
// the sound may only start after the user's click or key, so the show's clock starts when
// the music is heard, not at the first frame; full screen is the page's, never a video mode,
// so the picture is always fitted into the canvas (render/projection's fit).
#include <GL/gl.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include "base/demo_state.h"
#include "core/scene.h"
#include "core/show_host.h"
#include "core/timeline.h"
#include "web/fixed_function.h"
#include "web/show_clock.h"
#ifdef DEMO_WEB_MUSIC
#include "web/web_audio.h"
#endif

namespace {

enum class ShowPhase { waiting, starting, running, ended };

struct PageShow {
    ShowPhase phase;
    int test_fps;           // 0: the live show; otherwise frames are drawn only on the test's word
    long test_frame;        // the next frame the test draws
    double first_frame_ms;  // performance clock at the live show's first frame; 0 before
    double music_ms;        // performance clock at which its music was first heard
    float first_frame_show_time;  // the show's time of that first frame
    bool began_anew;              // that first frame started the show from its beginning
};
PageShow page;

// The show from its beginning, over what set_up_scene made once; the page is the timeline's
// host from here on. The music was started by the user's gesture and the clock waits for it
// to be heard, so the show's start has nothing left to tell the page.
void reset_show() {
    reset_fixed_function();
    restart_scene();
    show_host = {show_clock_time, nullptr};
}

// The frame could not be drawn: the font texture could not be made. The page says so and
// draws no more.
void stop_on_failed_frame() {
    page.phase = ShowPhase::ended;
    EM_ASM(page_cannot_draw());
}

bool music_heard() {
#ifdef DEMO_WEB_MUSIC
    return web_audio_running();
#else
    return true;
#endif
}

double music_start_ms() {
#ifdef DEMO_WEB_MUSIC
    return web_audio_start_ms();
#else
    return emscripten_get_now();
#endif
}

EM_BOOL on_animation_frame(double /*now*/, void* /*data*/) {
    if (page.test_fps) return EM_TRUE;
    if (page.phase == ShowPhase::starting && music_heard()) {
        // From the moment the first sample was heard, so that the frames' times are the
        // music's however late this frame comes.
        page.music_ms = music_start_ms();
        start_show_clock(page.music_ms);
        page.phase = ShowPhase::running;
    }
    if (page.phase != ShowPhase::running) return EM_TRUE;
#ifdef DEMO_WEB_MUSIC
    pump_web_audio();
#endif
    const bool first = page.first_frame_ms == 0.0;
    if (first) page.first_frame_ms = emscripten_get_now();
    const bool drawn = render_frame();
    flush_fixed_function();
    if (!drawn) {
        stop_on_failed_frame();
        return EM_TRUE;
    }
    if (first) {
        page.first_frame_show_time = demo_state.time_now;
        // The first frame of a show from the beginning starts the curtain itself.
        page.began_anew = demo_state.curtain_start == demo_state.time_now && !demo_state.logo_on;
    }
    return EM_TRUE;
}

}  // namespace

extern "C" {

// From the click on the overlay or a key, inside the user's gesture, which is what lets the
// page start its sound.
EMSCRIPTEN_KEEPALIVE void web_start_show() {
    if (page.test_fps || page.phase == ShowPhase::starting || page.phase == ShowPhase::running)
        return;
    reset_show();
    page.first_frame_ms = page.music_ms = 0.0;
    page.first_frame_show_time = 0.0f;
    page.began_anew = false;
    page.phase = ShowPhase::starting;
#ifdef DEMO_WEB_MUSIC
    start_web_audio();
#endif
}

// Escape outside full screen: the music and the picture stop.
EMSCRIPTEN_KEEPALIVE void web_end_show() {
    if (page.phase != ShowPhase::starting && page.phase != ShowPhase::running) return;
#ifdef DEMO_WEB_MUSIC
    stop_web_audio();
#endif
    page.phase = ShowPhase::ended;
}

// The canvas's drawing buffer in device pixels, whenever the page sizes it.
EMSCRIPTEN_KEEPALIVE void web_set_framebuffer_size(int width, int height) {
    demo_state.framebuffer_width = width;
    demo_state.framebuffer_height = height;
}

// The frames test: from now on frames come only from web_draw_test_frame, at `fps`.
EMSCRIPTEN_KEEPALIVE void web_hold_frames(int fps) {
    page.test_fps = fps;
    page.test_frame = 0;
    reset_show();
}

// Draws the next frame of the capture at the held fps, its clock held at that frame's time
// for the whole frame; the earlier frames have all been drawn, as the scroller needs.
// Returns the frame's number.
EMSCRIPTEN_KEEPALIVE long web_draw_test_frame() {
    hold_show_clock(frame_time_at(page.test_frame, page.test_fps));
    const bool drawn = render_frame();
    flush_fixed_function();
    if (!drawn) stop_on_failed_frame();
    return page.test_frame++;
}

// For the page and its tests: 1 while the show is starting or running.
EMSCRIPTEN_KEEPALIVE int web_show_running() {
    return page.phase == ShowPhase::starting || page.phase == ShowPhase::running;
}

// The performance clock (ms) of the first frame of the show last started, 0 until then.
EMSCRIPTEN_KEEPALIVE double web_first_frame_time() { return page.first_frame_ms; }

// The performance clock (ms) at which the music of the show last started was first heard
// (the show's clock counts from there), 0 until then.
EMSCRIPTEN_KEEPALIVE double web_music_start_time() {
    return page.phase == ShowPhase::running || page.phase == ShowPhase::ended ? page.music_ms : 0.0;
}

// The show's time of its latest frame, in seconds: the timeline's own.
EMSCRIPTEN_KEEPALIVE double web_show_time() { return demo_state.time_now; }

// The show's time of the first frame of the show last started, and whether that frame began
// the show from its start (the curtain starting, no main scene yet).
EMSCRIPTEN_KEEPALIVE double web_first_frame_show_time() { return page.first_frame_show_time; }
EMSCRIPTEN_KEEPALIVE int web_began_anew() { return page.began_anew; }

}  // extern "C"

int main() {
    if (!start_fixed_function() || !set_up_scene()) {
        EM_ASM(page_cannot_draw());
        return 1;
    }
    reset_show();
    // The browser's animation frames themselves: emscripten's main loop would add its whole
    // browser library (a third of the page's script) for the same callback.
    emscripten_request_animation_frame_loop(on_animation_frame, nullptr);
    EM_ASM(page_ready());
    return 0;
}

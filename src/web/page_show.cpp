// The show in a browser tab: the WebGL context and the scene set up once, the frame loop on
// the page's animation frames, the start from the page's click and the end on Escape, and the
// frames test's held frames. The page around it (overlay, keys, full screen, the canvas's
// size) is shell.html; it calls the functions marked for it below.
//
// What the browser changes against the native show: there is no process to end, so Escape
// stops the music and the picture and the page offers to start again, from the beginning;
// the sound may only start after the user's click or key, and the show's clock follows the
// music the viewer hears (show_clock.h), from its first sample on; full screen is the page's, never
// a video mode, so the picture is always fitted into the canvas (render/projection's fit).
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
    int test_fps;     // 0: the live show; otherwise frames are drawn only on the test's word
    long test_frame;  // the next frame the test draws
#ifndef DEMO_WEB_MUSIC
    double start_ms;  // the performance clock at the silent show's start
#endif
};
PageShow page;

#ifdef DEMO_WEB_MUSIC
double music_heard(double now_ms) { return web_audio_heard(now_ms); }
#else
// A page built without its music runs its picture from the click.
double music_heard(double now_ms) { return (now_ms - page.start_ms) / 1000.0; }
#endif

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

EM_BOOL on_animation_frame(double /*now*/, void* /*data*/) {
    if (page.test_fps || (page.phase != ShowPhase::starting && page.phase != ShowPhase::running))
        return EM_TRUE;
#ifdef DEMO_WEB_MUSIC
    pump_web_audio();
#endif
    // The first frame waits for the music's first sample to be heard.
    if (page.phase == ShowPhase::starting && show_clock_heard_start())
        page.phase = ShowPhase::running;
    if (page.phase != ShowPhase::running) return EM_TRUE;
    const bool drawn = render_frame();
    flush_fixed_function();
    if (!drawn) stop_on_failed_frame();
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
    page.phase = ShowPhase::starting;
#ifdef DEMO_WEB_MUSIC
    start_web_audio();
#else
    page.start_ms = emscripten_get_now();
#endif
    start_show_clock(music_heard);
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

// The show's time of its latest frame, in seconds: the timeline's own.
EMSCRIPTEN_KEEPALIVE double web_show_time() { return demo_state.time_now; }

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

#pragma once
// The seam between the show and the program that runs it. Three hosts run the one timeline
// (core/timeline.h) and fill this record before their first frame:
//   the native show   core/native_host.cpp       GLFW's timer; the music through PulseAudio
//   capture           capture/frame_clock.cpp    a clock held at each frame's exact time; the
//                                                music rendered beside the frames, offline
//   the page          web/page_show.cpp          a clock that follows the music the browser
//                                                plays
// The timeline asks its host for the time of each frame and tells it once that the show
// starts; it knows nothing else of it, and a host knows the timeline only through
// render_frame.

struct ShowHost {
    // The show's time of the frame about to be drawn, in seconds: never 0 (which to the
    // curtain means "no curtain") and, within one run of the show, never less than the
    // previous frame's. Asked once at the start of every frame.
    double (*frame_time)();
    // The show's first frame is about to be drawn at show time `first_frame`: the music may
    // begin, its first sample meant to be heard at that time. Told once, before anything is
    // drawn. Null for a host whose music needs no word from the timeline.
    void (*show_starts)(double first_frame);
};

// The host of this process, set by it before its first frame; defined with the timeline.
extern ShowHost show_host;

// Hosts that draw frames at exact times (capture, the page's frames test) put the first at
// this show time: the native show draws its first about an eighth of a second after GLFW's
// start (start-up on Xvfb took 0.10 to 0.13 s while it waited for the sound server, which it
// now connects to beside the window: 0.05 s). An eighth is exact in binary and never 0.
inline constexpr double first_frame_time = 0.125;

// The show time of frame `frame`, counted from the first, at `fps` frames a second.
inline double frame_time_at(long frame, int fps) {
    return first_frame_time + static_cast<double>(frame) / fps;
}

#pragma once
// What the null sink actually played, recorded from its monitor source.

#include <pulse/simple.h>

#include <vector>

// A recording of show_sink.monitor as interleaved float stereo at 48000 Hz, running from
// the moment it is opened; null when the server refuses it.
pa_simple* open_sink_capture();
// The next frames of the recording, blocking until they have been played.
std::vector<float> read_sink_capture(pa_simple* capture, int frames);
// The recording from now on until `music_frames` frames have followed its first one that is
// not digital silence, however long the silence before it (a show's start-up, which load
// stretches), or until it holds `give_up_frames` in all.
std::vector<float> read_sink_capture_of_music(pa_simple* capture, int music_frames,
                                              int give_up_frames);

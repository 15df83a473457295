#pragma once
// The module replayer: libxmp behind one handle, rendering one stereo frame per call at the
// level the output gain expects.

#include <xmp.h>

#include <cstdint>

// The frame rate the music is rendered at: the stream's own, so the server does no
// resampling.
inline constexpr int music_rate = 48000;
// The replayer mixes a channel at a quarter of full scale; this gain brings the music to the
// level it was composed for whenever it is played.
inline constexpr float playback_gain = 2.0f;

struct ModulePlayer {
    xmp_context context;
    const std::int16_t* tick;  // libxmp's own buffer of the current tick, valid until the next
    int tick_frames;
    int next_frame;  // into tick; equal to tick_frames when the next tick must be played
};

// A player at order 0, row 0, with the module's default speed and tempo, full volume and
// the module's own panning, repeating without end; null when the replayer refuses the module.
// The bytes are copied by the replayer and need not outlive the call.
ModulePlayer* load_module_player(const unsigned char* bytes, int length, int rate);
// One stereo frame, left then right. Silence is 0; a full-scale sample at full volume
// panned hard to one side gives 0.25 on that side, so four channels reach 1.0 together.
void render_module_frame(ModulePlayer* player, float frame[2]);
// `frames` stereo frames, interleaved left and right, each multiplied by `gain`: the music as
// it is heard, which the native stream, capture and the page all render through this (with
// playback_gain, but for a native show without a stream).
void render_module_frames(ModulePlayer* player, float* stereo, long frames, float gain);

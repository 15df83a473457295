// The module player: libxmp over the module bytes it is given, set up to mix at the level the
// output gain expects, rendering one stereo frame per call and repeating the song without
// end. It knows nothing of where its frames go: the native stream, capture's file and the
// page all play them.
#include "audio/module_player.h"

#include <cstdlib>

namespace {

// libxmp's stereo separation defaults to 70 %, which pulls hard-panned channels towards
// the middle; the module's panning is meant as written.
constexpr int stereo_mix = 100;
// At amplification 0 libxmp mixes a full-scale channel at a quarter of its 16-bit range,
// so the four channels of our music sum to full scale at most and its mix never clips.
// The default, 1, would give half range per channel and clip as soon as two peaks meet.
constexpr int amplification = 0;
constexpr int full_volume = 100;

// 1/32768 maps libxmp's quarter-range channel (8192 for a full-scale square) onto 0.25.
constexpr float sample_scale = 1.0f / 32768.0f;

// libxmp renders a tick at a time; the frames are read from its buffer in place.
// It never reports the end of the song: after the last order it goes on at the restart
// position by itself (no loop limit is asked for). A tick that cannot be played, or an
// empty one, yields silence for this frame and is tried again with the next.
bool play_next_tick(ModulePlayer* player) {
    player->next_frame = 0;
    player->tick_frames = 0;
    if (xmp_play_frame(player->context) != 0) return false;
    xmp_frame_info info;
    xmp_get_frame_info(player->context, &info);
    player->tick = static_cast<const std::int16_t*>(info.buffer);
    player->tick_frames = info.buffer_size / static_cast<int>(2 * sizeof(std::int16_t));
    return player->tick_frames > 0;
}

}  // namespace

ModulePlayer* load_module_player(const unsigned char* bytes, int length, int rate) {
    xmp_context context = xmp_create_context();
    if (!context) return nullptr;
    // Loading is libxmp's whole check of the module: a header it does not recognise, or
    // data outside its limits, is refused here.
    if (xmp_load_module_from_memory(context, bytes, length) != 0 ||
        xmp_start_player(context, rate, 0) != 0) {
        xmp_free_context(context);
        return nullptr;
    }
    xmp_set_player(context, XMP_PLAYER_MIX, stereo_mix);
    xmp_set_player(context, XMP_PLAYER_AMP, amplification);
    xmp_set_player(context, XMP_PLAYER_VOLUME, full_volume);

    auto* player = static_cast<ModulePlayer*>(std::malloc(sizeof(ModulePlayer)));
    if (!player) {
        xmp_free_context(context);
        return nullptr;
    }
    *player = {.context = context, .tick = nullptr, .tick_frames = 0, .next_frame = 0};
    return player;
}

void render_module_frame(ModulePlayer* player, float frame[2]) {
    if (player->next_frame == player->tick_frames && !play_next_tick(player)) {
        frame[0] = 0.0f;
        frame[1] = 0.0f;
        return;
    }
    const std::int16_t* sample = player->tick + 2 * player->next_frame++;
    frame[0] = sample[0] * sample_scale;
    frame[1] = sample[1] * sample_scale;
}

void render_module_frames(ModulePlayer* player, float* stereo, long frames, float gain) {
    for (long i = 0; i < frames; ++i, stereo += 2) {
        render_module_frame(player, stereo);
        stereo[0] *= gain;
        stereo[1] *= gain;
    }
}

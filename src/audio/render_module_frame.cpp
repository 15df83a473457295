#include "audio/module_player.h"
#include "audio/module_player_state.h"

namespace {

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

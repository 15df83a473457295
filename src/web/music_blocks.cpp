// The page's music: one module player over the embedded module, made at each start so that
// the song begins again, and its blocks of frames at the playback gain.
#include "web/music_blocks.h"

#include <xmp.h>

#include <cstdlib>

#include "audio/module_player.h"
#include "base/assets.h"

namespace {
ModulePlayer* music_player = nullptr;
}  // namespace

bool start_music_blocks(int rate) {
    end_music_blocks();
    music_player = load_module_player(music_xm, music_xm_size, rate);
    return music_player != nullptr;
}

void render_music_block(float* block) {
    static float stereo[2 * music_block_frames];
    render_module_frames(music_player, stereo, music_block_frames, playback_gain);
    // The worklet's output wants the channels apart.
    for (int i = 0; i < music_block_frames; ++i) {
        block[i] = stereo[2 * i];
        block[music_block_frames + i] = stereo[2 * i + 1];
    }
}

void end_music_blocks() {
    if (!music_player) return;
    // The show itself never gives its player back: the page does, as each start makes one.
    xmp_end_player(music_player->context);
    xmp_release_module(music_player->context);
    xmp_free_context(music_player->context);
    std::free(music_player);
    music_player = nullptr;
}

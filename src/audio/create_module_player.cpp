#include <cstdlib>

#include "audio/audio_output.h"
#include "audio/module_player.h"
#include "core/assets.h"

namespace {
constexpr int output_rate = 48000;  // the stream's rate: the server does no resampling
}

void create_module_player_from(const unsigned char* module, int length) {
    ModulePlayer* const player = load_module_player(module, length, output_rate);
    if (!player) std::exit(1);
    audio_output.player = player;
    // The replayer mixes a channel at a quarter of full scale; 2.0 brings the music to the
    // level it was composed for. Without a stream nothing is played and the gain stays 1.0.
    if (audio_output.running) audio_output.gain = 2.0f;
}

void create_module_player() { create_module_player_from(music_xm, music_xm_size); }

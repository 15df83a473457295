#include <cstdlib>

#include "audio/module_player.h"
#include "audio/module_player_state.h"

namespace {

// libxmp's stereo separation defaults to 70 %, which pulls hard-panned channels towards
// the middle; the module's panning is meant as written.
constexpr int stereo_mix = 100;
// At amplification 0 libxmp mixes a full-scale channel at a quarter of its 16-bit range,
// so the four channels of our music sum to full scale at most and its mix never clips.
// The default, 1, would give half range per channel and clip as soon as two peaks meet.
constexpr int amplification = 0;
constexpr int full_volume = 100;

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

/*
 * Builds small XM songs in memory and renders songs to float samples through the module player at
 * 48000 Hz. Each builder fills an XmModule with orders, patterns and looped instruments, then
 * write_xm turns it into bytes. Those bytes go to load_player, or to render_offline, which owns
 * its player for the length of the call and pulls frames from it one at a time.
 */
#include "test_modules.h"

#include <cstdlib>

#include <xm_writer.h>

#include "audio/module_player.h"

namespace {

// Loops the whole sample forward, so a note struck once keeps sounding. The length is read before
// the move, which would leave data without its size.
XmInstrument looped(std::vector<std::int8_t> data, std::uint8_t panning) {
    XmInstrument instrument;
    instrument.sample.loop = XmLoop::forward;
    instrument.sample.loop_length = static_cast<std::uint32_t>(data.size());
    instrument.sample.data = std::move(data);
    instrument.sample.panning = panning;
    return instrument;
}

}  // namespace

ModuleBytes constant_level_module(int channels, std::int8_t level, std::uint8_t panning) {
    XmModule module;
    module.channels = channels;
    module.orders = {0};
    module.patterns.push_back(xm_empty_pattern(64, channels));
    // Cells exist for row 0 only; the loop holds each note through the other 63 rows.
    for (int c = 0; c < channels; ++c)
        module.patterns[0].cells[c] = {.note = xm_note(4, 0), .instrument = 1};
    module.instruments.push_back(looped(std::vector<std::int8_t>(64, level), panning));
    return write_xm(module);
}

ModuleBytes noise_module() {
    std::vector<std::int8_t> noise(1999);
    std::uint32_t state = 12345;
    for (auto& point : noise) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods. The fixed seed gives the same noise on every run.
        point = static_cast<std::int8_t>(state >> 24);
    }
    XmModule module;
    module.channels = 2;
    module.orders = {0};
    module.patterns.push_back(xm_empty_pattern(16, 2));
    for (int row = 0; row < 16; ++row) {
        module.patterns[0].cells[row * 2] = {.note = xm_note(3, row % 12), .instrument = 1};
        // 5 and 12 share no factor, so this channel visits all twelve notes in another order: rows
        // 1, 2 and 3 give 5, 10 and 3.
        module.patterns[0].cells[row * 2 + 1] = {.note = xm_note(4, (row * 5) % 12),
                                                 .instrument = 2};
    }
    module.instruments.push_back(looped(noise, 32));
    module.instruments.push_back(looped(noise, 224));
    return write_xm(module);
}

ModuleBytes restart_module() {
    XmModule module;
    module.channels = 1;
    module.speed = 3;
    module.bpm = 125;
    module.orders = {0, 1, 2};
    module.restart = 1;
    for (int p = 0; p < 3; ++p) {
        module.patterns.push_back(xm_empty_pattern(4, 1));
        // Instruments count from 1 in a cell, so pattern p plays the one pushed in its own pass.
        module.patterns[p].cells[0] = {.note = xm_note(4, 0),
                                       .instrument = static_cast<std::uint8_t>(p + 1)};
        // Full-scale -128 is -0.25 before the gain: the level in eighths of full scale.
        const auto level = static_cast<std::int8_t>(restart_levels[p] * 4 * 128);
        // The three levels come to -128, 64 and -32, all within an int8.
        module.instruments.push_back(looped(std::vector<std::int8_t>(64, level), 0));
    }
    return write_xm(module);
}

void PlayerRelease::operator()(ModulePlayer* player) const {
    // The context goes first, since its pointer is read from the player. unique_ptr never calls
    // this on null.
    xmp_free_context(player->context);
    std::free(player);
}

OwnedPlayer load_player(const ModuleBytes& module) {
    return OwnedPlayer(load_module_player(module.data(), static_cast<int>(module.size()), 48000));
}

std::vector<float> render_offline(const std::uint8_t* module, int length, int frames, int skip) {
    std::vector<float> samples(2 * static_cast<std::size_t>(frames));
    const OwnedPlayer player(load_module_player(module, length, 48000));
    // A failed load gives an empty vector, not silence.
    if (!player) return {};
    float frame[2];
    // Skipped frames are rendered and overwritten, which moves the player on to the first one
    // kept.
    for (int i = 0; i < skip; ++i) render_module_frame(player.get(), frame);
    for (int i = 0; i < frames; ++i) render_module_frame(player.get(), &samples[2 * i]);
    return samples;
}

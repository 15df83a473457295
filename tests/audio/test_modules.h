#pragma once
// Small modules made for the tests with xm_writer, and offline renders of any module.

#include <cstdint>
#include <memory>
#include <vector>

struct ModulePlayer;

using ModuleBytes = std::vector<std::uint8_t>;

// Every one of `channels` channels holds one note of a constant sample at `level`, full
// sample volume, panned to `panning` (0 hard left … 255).
ModuleBytes constant_level_module(int channels, std::int8_t level, std::uint8_t panning);
// Noise at changing pitches, on two channels panned apart: no stretch of frames repeats,
// so a run of frames tells exactly where in the song it was taken.
ModuleBytes noise_module();
// Orders 0, 1, 2 playing patterns of constant levels restart_levels[0..2], restart position 1.
ModuleBytes restart_module();
constexpr float restart_levels[3] = {-0.25f, 0.125f, -0.0625f};  // before the gain
// 4 rows of 3 ticks; a tick lasts 2.5 s / bpm, 960 frames at 125 bpm.
constexpr int restart_pattern_frames = 4 * 3 * 960;

// The show never lets a player go; tests make many, and give each back.
struct PlayerRelease {
    void operator()(ModulePlayer* player) const;
};
using OwnedPlayer = std::unique_ptr<ModulePlayer, PlayerRelease>;
OwnedPlayer load_player(const ModuleBytes& module);

// `frames` interleaved stereo frames from a fresh player over the module, at 48000 Hz,
// after skipping the first `skip` frames.
std::vector<float> render_offline(const std::uint8_t* module, int length, int frames, int skip = 0);
inline std::vector<float> render_offline(const ModuleBytes& module, int frames, int skip = 0) {
    return render_offline(module.data(), static_cast<int>(module.size()), frames, skip);
}

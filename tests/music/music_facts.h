#pragma once
// What the shipped module is meant to be, in one place for every test that checks it.

#include <array>
#include <cstddef>

namespace music_facts {

constexpr int kChannels = 4;
constexpr int kPatterns = 12;
constexpr int kInstruments = 6;
constexpr int kRowsPerPattern = 64;
constexpr int kSpeed = 4;  // ticks per row
constexpr int kBpm = 130;
constexpr int kRestart = 0;
constexpr std::array<int, 16> kOrders = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 8, 9, 10, 11};
constexpr std::size_t kMaxBytes = 16384;

// A tick lasts 2.5 / BPM seconds in every tracker.
constexpr double kSongSeconds =
    static_cast<double>(kOrders.size()) * kRowsPerPattern * kSpeed * 2.5 / kBpm;

}  // namespace music_facts

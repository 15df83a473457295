#pragma once
// Letting the show run on for a while, in seconds of wall-clock time.

#include <chrono>
#include <thread>

inline void pause_for(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

#pragma once
// Inside of the opaque ModulePlayer, shared by the files that load and render it.

#include <xmp.h>

#include <cstdint>

struct ModulePlayer {
    xmp_context context;
    const std::int16_t* tick;  // libxmp's own buffer of the current tick, valid until the next
    int tick_frames;
    int next_frame;  // into tick; equal to tick_frames when the next tick must be played
};

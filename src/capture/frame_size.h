#pragma once
// The size of the frames capture draws, reads back and encodes (--size): the design size
// unless asked otherwise, set once before the window opens.

#include "base/demo_state.h"

struct FrameSize {
    int width = design_width;
    int height = design_height;
};

inline FrameSize frame_size;

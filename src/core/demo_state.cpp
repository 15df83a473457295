#include "core/demo_state.h"

// Zero-filled at process start apart from the two starting values below.
DemoState demo_state = {
    .active_scene = -1,
    .scroll_speed = 270.0f,
};

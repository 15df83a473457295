#pragma once
// What the show's first frame draws with, made once by every host in its current context,
// and the show taken back to that first frame for a host that starts it again.

void set_fixed_gl_state();  // culling and winding, set once for the whole run
// The logo texture, the fixed GL state, the cube and the black clear colour; false when the
// texture or the cube cannot be made.
bool set_up_scene();
// DemoState as at process start but for what set_up_scene made (and the font once made, and
// the framebuffer's size), and the GL state set_up_scene leaves: the next frame begins the
// show again. The page calls it at each start; the native show and capture run once.
void restart_scene();

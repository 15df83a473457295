#pragma once
// The per-frame timeline: frame times, the show's start, the drawing order and the curtain.
// Its clock and the music's start come from the host (core/show_host.h).

// One whole frame into the back buffer. False when it could not be drawn as the show is
// meant to look, because the font texture could not be made: the host ends the show.
[[nodiscard]] bool render_frame();
void start_show();
void render_curtain();

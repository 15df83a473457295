#pragma once
// The per-frame timeline: frame times, the show's start, the drawing order and the curtain.

void render_frame();
void start_show();
void render_curtain();

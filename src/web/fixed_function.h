#pragma once
// The part of OpenGL 1.1 (and GLU) the show draws with, over WebGL 1, each frame recorded and
// drawn at once: see fixed_function.cpp for what it covers, what it leaves out and what each
// call costs.

// Makes the WebGL context on the page's canvas (#canvas), its one shader and its buffers;
// false when the browser gives no WebGL or refuses the shader. Sets OpenGL 1.1's starting
// state (identity matrices, white current colour, lighting and texturing off).
bool start_fixed_function();
// OpenGL 1.1's starting state again, for a show started anew on the same context: matrices,
// switches, client arrays, current colour. Textures are kept.
void reset_fixed_function();
// Draws what the frame recorded; called once the frame's drawing is done.
void flush_fixed_function();

#pragma once
// The part of OpenGL 1.1 (and GLU) the show draws with, over WebGL 1: see fixed_function.cpp
// for what it covers and what it leaves out.

// Compiles the one shader and makes the buffers, in the WebGL context current on the page;
// false when WebGL refuses the shader. Sets OpenGL 1.1's starting state (identity matrices,
// white current colour, lighting and texturing off).
bool start_fixed_function();
// OpenGL 1.1's starting state again, for a show started anew on the same context: matrices,
// switches, client arrays, current colour. Textures are kept.
void reset_fixed_function();

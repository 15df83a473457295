#pragma once
// The module replayer behind one opaque handle: libxmp, rendering one stereo frame per call
// at the level the output gain expects.

struct ModulePlayer;

// A player at order 0, row 0, with the module's default speed and tempo, full volume and
// the module's own panning, repeating without end; null when the replayer refuses the module.
// The bytes are copied by the replayer and need not outlive the call.
ModulePlayer* load_module_player(const unsigned char* bytes, int length, int rate);
// One stereo frame, left then right. Silence is 0; a full-scale sample at full volume
// panned hard to one side gives 0.25 on that side, so four channels reach 1.0 together.
void render_module_frame(ModulePlayer* player, float frame[2]);

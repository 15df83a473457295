#pragma once
// The six instruments of the music: synthesised samples, each with the volume envelope
// that shapes its notes, its level in the mix and its place in the stereo field.

#include <vector>

#include "xm_writer.h"

// In instrument-number order (the first is instrument 1); the score names them by
// XmInstrument::name.
std::vector<XmInstrument> music_instruments();

#include "audio/audio_output.h"

// Constant-initialised, so it is ready before any code of the show runs.
constinit AudioOutput audio_output;

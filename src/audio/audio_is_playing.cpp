#include "audio/audio_output.h"

bool audio_is_playing() {
    // pa_stream_is_corked gives 1 for corked and a negative code when it cannot tell:
    // both count as not playing.
    return audio_output.stream && pa_stream_is_corked(audio_output.stream) == 0;
}

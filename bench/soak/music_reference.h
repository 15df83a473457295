#pragma once
// The longest digital silence inside the show's own music, as the sound server would
// deliver it: rendered by the show's player at the show's gain, then rounded to the 16-bit
// samples of the null sink. Any silence in a capture longer than this is not the music's.

#include <cstdint>

std::int64_t longest_silence_in_music(double seconds);

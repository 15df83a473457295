#pragma once
// Turns a parsed score into an XM module: every phrase token becomes a pattern cell.

#include <vector>

#include "score.h"
#include "xm_writer.h"

// The instruments are the module's, in number order; the score names them. The order
// table holds exactly the song's orders. Throws std::runtime_error naming the pattern,
// channel and row of the first token that makes no sense.
XmModule arrange_score(const Score& score, std::vector<XmInstrument> instruments);

// A pitch such as A4, C#5 or Bb3 (octave 0-7, middle C is C4) as an XM note value.
std::uint8_t parse_pitch(const std::string& word);

// make_music OUTPUT [SCORE]: builds the show's XM module from the score (by default
// score.txt next to this file) and the synthesised instruments.

#include "arrange.h"
#include "generator_main.h"
#include "instruments.h"
#include "score.h"
#include "xm_writer.h"

int main(int argc, char** argv) {
    return run_generator(
        argc, argv,
        {
            .name = "make_music",
            .source_word = "SCORE",
            .default_source = DEFAULT_SOURCE,
            .generate =
                [](const std::string& score) {
                    return write_xm(arrange_score(parse_score(score), music_instruments()));
                },
        });
}

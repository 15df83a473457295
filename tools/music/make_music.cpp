// make_music OUTPUT [SCORE]: builds the show's XM module from the score (by default
// score.txt next to this file) and the synthesised instruments.

#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "arrange.h"
#include "instruments.h"
#include "score.h"
#include "xm_writer.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: make_music OUTPUT [SCORE]\n";
        return 2;
    }
    const char* score_path = argc == 3 ? argv[2] : MUSIC_SCORE;
    try {
        std::ifstream in(score_path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read the file");
        std::ostringstream text;
        text << in.rdbuf();

        const XmModule module = arrange_score(parse_score(text.str()), music_instruments());
        const std::vector<std::uint8_t> bytes = write_xm(module);
        std::ofstream out(argv[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "make_music: " << score_path << ": " << e.what() << '\n';
        return 1;
    }
}

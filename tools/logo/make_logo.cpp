// make_logo OUTPUT [SOURCE]: paints the group's logo from its letter outlines (by
// default logo.txt next to this file) into a BMP.

#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "logo_art.h"
#include "logo_bmp.h"
#include "logo_paint.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: make_logo OUTPUT [SOURCE]\n";
        return 2;
    }
    const char* source_path = argc == 3 ? argv[2] : LOGO_SOURCE;
    try {
        std::ifstream in(source_path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read the file");
        std::ostringstream source;
        source << in.rdbuf();

        const std::vector<unsigned char> bmp =
            encode_logo_bmp(paint_logo(parse_logo_art(source.str())));
        std::ofstream out(argv[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
        if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "make_logo: " << source_path << ": " << e.what() << '\n';
        return 1;
    }
}

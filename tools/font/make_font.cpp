// make_font OUTPUT [SOURCE]: draws the scroller font from its text art (by default
// font.txt next to this file) into a BMP.

#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "font_bmp.h"
#include "font_sheet.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: make_font OUTPUT [SOURCE]\n";
        return 2;
    }
    const char* source_path = argc == 3 ? argv[2] : FONT_SOURCE;
    try {
        std::ifstream in(source_path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read the file");
        std::ostringstream source;
        source << in.rdbuf();

        const std::vector<unsigned char> bmp = encode_font_bmp(parse_font_sheet(source.str()));
        std::ofstream out(argv[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
        if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "make_font: " << source_path << ": " << e.what() << '\n';
        return 1;
    }
}

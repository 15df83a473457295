// make_scroll OUTPUT [SOURCE]: writes the scroller's text, checked, from its source
// (by default message.txt next to this file).

#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>

#include "scroll_text.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: make_scroll OUTPUT [SOURCE]\n";
        return 2;
    }
    const char* source_path = argc == 3 ? argv[2] : SCROLL_SOURCE;
    try {
        std::ifstream in(source_path, std::ios::binary);
        if (!in) throw std::runtime_error(std::string("cannot read ") + source_path);
        std::ostringstream source;
        source << in.rdbuf();

        const std::string text = compose_scroll_text(source.str());
        std::ofstream out(argv[1], std::ios::binary);
        out << text;
        if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "make_scroll: " << source_path << ": " << e.what() << '\n';
        return 1;
    }
}

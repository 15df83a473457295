/*
 * Runs one generator as a command: reads the source whole, passes it to generate and writes the
 * bytes that come back. Every step reports failure by throwing a std::exception, and run_generator
 * alone turns that into a message and an exit status.
 */
#include "generator_main.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace {

std::string read_text_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the file");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_bytes_file(const char* path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Output is buffered, so a write error may show only at the flush. A failed open is caught
    // here too, because the stream stays in its failed state.
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + path);
}

}  // namespace

int run_generator(int argc, char** argv, const Generator& generator) {
    // argc counts the program's name: 2 is OUTPUT alone, 3 adds a source.
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: " << generator.name << " OUTPUT [" << generator.source_word << "]\n";
        return 2;
    }
    const char* source_path = argc == 3 ? argv[2] : generator.default_source;
    try {
        // Generated before the output is opened, so a refused source leaves it untouched.
        const std::vector<unsigned char> bytes = generator.generate(read_text_file(source_path));
        write_bytes_file(argv[1], bytes);
    } catch (const std::exception& e) {
        std::cerr << generator.name << ": " << source_path << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}

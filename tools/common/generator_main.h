#pragma once
// What every make_* tool does around its own work, so they all take the same arguments
// (OUTPUT [SOURCE]), report the same way and leave no output behind a bad source.

#include <functional>
#include <string>
#include <vector>

struct Generator {
    const char* name;            // the tool, first word of its messages
    const char* source_word;     // how the usage line names the source
    const char* default_source;  // the committed source, read when none is given
    // Turns the source's text into the output file's bytes; throws to refuse it.
    std::function<std::vector<unsigned char>(const std::string& source)> generate;
};

// Reads the source, generates and writes OUTPUT. Returns the exit status: 0, 1 after
// reporting an unreadable or refused source or an unwritable output, 2 for bad usage.
int run_generator(int argc, char** argv, const Generator& generator);

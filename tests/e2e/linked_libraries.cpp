/*
 * Runs readelf and ldd on an ELF file and parses their text, giving the libraries it names itself
 * and the full set the loader resolves for it.
 */
#include "linked_libraries.h"

#include "desktop.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

std::vector<std::string> needed_libraries(const std::string& file) {
    std::vector<std::string> needed;
    // Errors are discarded, so a file readelf cannot read gives an empty list.
    std::istringstream in(command_output("readelf -d '" + file + "' 2>/dev/null"));
    // " 0x...01 (NEEDED)   Shared library: [libc.so.6]"
    for (std::string line; std::getline(in, line);) {
        if (line.find("(NEEDED)") == std::string::npos) continue;
        const std::size_t open = line.find('['), close = line.find(']');
        if (open != std::string::npos && close > open)
            needed.push_back(line.substr(open + 1, close - open - 1));
    }
    return needed;
}

std::set<std::string> load_closure(const std::string& file) {
    std::set<std::string> libraries;
    std::istringstream in(command_output("ldd '" + file + "' 2>/dev/null"));
    // "\tlibc.so.6 => /lib/x86_64-linux-gnu/libc.so.6 (0x...)" or "\t/lib64/ld-linux-x86-64.so.2
    // (0x...)"
    for (std::string line; std::getline(in, line);) {
        const std::size_t arrow = line.find("=> ");
        // Searching from the arrow skips the name before it; a line with no slash after that, such
        // as "libx.so => not found", is dropped below.
        const std::size_t start = line.find('/', arrow == std::string::npos ? 0 : arrow);
        if (start == std::string::npos) continue;
        const std::string path = line.substr(start, line.find(' ', start) - start);
        std::error_code error;
        const auto canonical = std::filesystem::canonical(path, error);
        // Symbolic links to one library collapse into one entry; a path that cannot be resolved
        // stays as ldd printed it.
        libraries.insert(error ? path : canonical.string());
    }
    return libraries;
}

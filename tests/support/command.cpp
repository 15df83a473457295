/*
 * Reads a shell command's output through a pipe until end of file, dropping its exit status.
 */
#include "command.h"

#include <cstdio>

std::string command_output(const std::string& command) {
    std::string out;
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

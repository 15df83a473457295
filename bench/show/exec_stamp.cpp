// exec_stamp PROGRAM [ARG...]: runs PROGRAM in this very process with the moment of the
// exec in EXEC_STAMP_NS (CLOCK_MONOTONIC, nanoseconds), where first_swap_probe reads it.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "clocks.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: exec_stamp PROGRAM [ARG...]\n");
        return 2;
    }
    // Taken last, so the launcher's own start-up stays out of the figure.
    const std::string stamp = std::to_string(monotonic_ns());
    setenv("EXEC_STAMP_NS", stamp.c_str(), 1);
    execvp(argv[1], argv + 1);
    std::perror("exec_stamp");
    return 127;
}

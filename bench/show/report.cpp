/*
 * Figures gather as text in memory and go out in one write, so a failure part way never touches
 * the file at PROBE_OUT.
 */
#include "report.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

void Report::add(const char* name, double value) {
    char line[160];
    // 17 significant digits let a reader recover the exact double.
    std::snprintf(line, sizeof line, "%s %.17g\n", name, value);
    text += line;
}

long peak_resident_kib() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atol(line + 6);
    std::fclose(f);
    return kib;
}

void publish(const Report& report) {
    const char* path = std::getenv("PROBE_OUT");
    if (!path || !*path) _exit(3);
    const std::string aside = std::string(path) + ".part";
    std::FILE* f = std::fopen(aside.c_str(), "w");
    if (!f) _exit(3);
    const bool written =
        std::fwrite(report.text.data(), 1, report.text.size(), f) == report.text.size();
    // fclose comes first: it must run even after a short write, and its flush can fail too.
    if (std::fclose(f) != 0 || !written || std::rename(aside.c_str(), path) != 0) _exit(3);
}

#pragma once
// Hands a probe's figures to bench/run.sh: "name value" lines in the file PROBE_OUT, which
// appears whole (written aside, then renamed) so that its existence means it is complete.

#include <string>

struct Report {
    std::string text;
    void add(const char* name, double value);
};

// Peak resident set of this process so far, in KiB (VmHWM), or -1.
long peak_resident_kib();
// Ends the process with status 3 when PROBE_OUT is not set or cannot be written.
void publish(const Report& report);

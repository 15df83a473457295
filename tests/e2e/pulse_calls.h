#pragma once
// What the preloaded probe (pulse_probe.cpp) saw of the show's libpulse calls and timer
// reads.

#include <sys/types.h>

#include <string>
#include <vector>

#include "desktop.h"

// The first call of one function from one thread, in one phase.
struct PulseCall {
    bool running = false;  // after the loop's thread took over; before it, start-up
    pid_t thread = 0;
    double seconds = 0.0;  // CLOCK_MONOTONIC
    std::string name;
};

// The probe and its report for the show's environment; the report is kept in the
// desktop's directory.
ShowLaunch with_pulse_probe(const Desktop& desktop);
// Everything the probe wrote for a show launched with_pulse_probe, in order.
std::vector<PulseCall> pulse_calls(const Desktop& desktop);
// The first call of `name` in the given phase, or none.
const PulseCall* first_call(const std::vector<PulseCall>& calls, const std::string& name,
                            bool running);
// The first call of `name` in either phase, or none.
const PulseCall* earliest_call(const std::vector<PulseCall>& calls, const std::string& name);

/*
 * Gives a show's launch the probe's settings, then reads the report back from the same path in the
 * desktop's directory and searches the parsed calls.
 */
#include "pulse_calls.h"

#include <fstream>
#include <sstream>

namespace {
std::string report_of(const Desktop& desktop) { return desktop.dir + "/pulse-calls"; }
}  // namespace

ShowLaunch with_pulse_probe(const Desktop& desktop) {
    return {std::string(PULSE_PROBE_ENV) + " PULSE_PROBE_REPORT=" + report_of(desktop), {}};
}

std::vector<PulseCall> pulse_calls(const Desktop& desktop) {
    std::vector<PulseCall> calls;
    std::ifstream report(report_of(desktop));
    for (std::string line; std::getline(report, line);) {
        std::istringstream fields(line);
        std::string phase;
        long long ns = 0;
        PulseCall call;
        // A line lacking one of its four fields, or with a malformed number, is dropped whole.
        if (fields >> phase >> call.thread >> ns >> call.name) {
            call.running = phase == "running";
            call.seconds = static_cast<double>(ns) * 1e-9;
            calls.push_back(call);
        }
    }
    return calls;
}

// The result points into `calls`, so it holds only while that vector lives unchanged.
const PulseCall* first_call(const std::vector<PulseCall>& calls, const std::string& name,
                            bool running) {
    for (const PulseCall& call : calls)
        if (call.name == name && call.running == running) return &call;
    return nullptr;
}

const PulseCall* earliest_call(const std::vector<PulseCall>& calls, const std::string& name) {
    const PulseCall* earliest = nullptr;
    // Times are compared because the probe reads the clock before taking its lock, so two threads'
    // lines can be out of time order.
    for (const PulseCall& call : calls)
        if (call.name == name && (!earliest || call.seconds < earliest->seconds)) earliest = &call;
    return earliest;
}

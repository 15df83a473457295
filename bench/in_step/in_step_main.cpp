// in_step_bench SHOW SECONDS: runs SHOW on the desktop of DISPLAY and PULSE_SERVER, its
// window centred on the rig's 1920 x 1080 screen, and measures picture minus music every
// 5 s from 5 s to SECONDS after the curtain began (tests/support/in_step.h). Prints each
// check, then "name: value" figures: the median and the worst of the offset, and its drift
// a minute (the slope of a line fitted through the checks).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "in_step.h"

namespace {
pid_t show = -1;

void launch(void* path) {
    show = fork();
    if (show == 0) {
        execl(static_cast<const char*>(path), static_cast<const char*>(path),
              static_cast<char*>(nullptr));
        _exit(127);
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: in_step_bench SHOW SECONDS\n");
        return 2;
    }
    const char* display = std::getenv("DISPLAY");
    const char* server = std::getenv("PULSE_SERVER");
    if (!display || !server) {
        std::fprintf(stderr, "in_step_bench: DISPLAY and PULSE_SERVER must name the desktop\n");
        return 2;
    }
    std::vector<double> checks;
    for (double at = 5.0; at <= std::atof(argv[2]) + 1e-9; at += 5.0) checks.push_back(at);
    // Where the show's content area lies, centred on the rig's 1920 x 1080 screen.
    const InStepResult r = measure_in_step(display, server, (1920 - 1024) / 2, (1080 - 768) / 2,
                                           checks, launch, argv[1]);
    if (show > 0) {
        kill(show, SIGTERM);
        waitpid(show, nullptr, 0);
    }
    if (!r.fault.empty() || r.checks.size() < 2) {
        std::fprintf(stderr, "in_step_bench: %s\n",
                     r.fault.empty() ? "too few checks" : r.fault.c_str());
        return 1;
    }
    std::vector<double> offsets;
    double sx = 0, sy = 0, sxx = 0, sxy = 0, worst = 0;
    for (const InStepCheck& c : r.checks) {
        const double ms = c.picture_minus_music * 1000;
        std::printf("at %4.0f s: picture minus music %+6.1f ms (bracket %.1f ms)\n", c.at, ms,
                    c.bracket * 1000);
        offsets.push_back(ms);
        if (std::fabs(ms) > std::fabs(worst)) worst = ms;
        sx += c.at;
        sy += ms;
        sxx += c.at * c.at;
        sxy += c.at * ms;
    }
    const double n = static_cast<double>(offsets.size());
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);  // ms a second
    std::sort(offsets.begin(), offsets.end());
    const double median = offsets.size() % 2
                              ? offsets[offsets.size() / 2]
                              : (offsets[offsets.size() / 2 - 1] + offsets[offsets.size() / 2]) / 2;
    std::printf("native_offset_median_ms: %.1f\n", median);
    std::printf("native_offset_worst_ms: %.1f\n", worst);
    std::printf("native_drift_ms_per_minute: %.2f\n", slope * 60);
    return 0;
}

// LD_PRELOAD probe: the value of GLFW's timer that the show reads for its first frame (the
// show's first glfwGetTime call is the first frame's), written to PROBE_OUT as
// first_frame_time_s. The process ends right there: capture's t0 is measured with it.

#include <dlfcn.h>
#include <unistd.h>

#include "report.h"

extern "C" double glfwGetTime() {
    using GetTime = double (*)();
    static const GetTime real = reinterpret_cast<GetTime>(dlsym(RTLD_NEXT, "glfwGetTime"));
    if (!real) _exit(4);
    const double t = real();
    Report report;
    report.add("first_frame_time_s", t);
    publish(report);
    _exit(0);
}

// LD_PRELOAD probe: time from exec (stamped into EXEC_STAMP_NS by exec_stamp) to the return
// of the program's first buffer swap, written to PROBE_OUT as startup_ns. The process ends
// right there: nothing after the first frame belongs to start-up.

#include <unistd.h>

#include <cstdlib>

#include "report.h"
#include "swap_hook.h"

void after_swap(std::int64_t now_ns) {
    const char* stamp = std::getenv("EXEC_STAMP_NS");
    if (!stamp || !*stamp) _exit(3);
    Report report;
    report.add("startup_ns", static_cast<double>(now_ns - std::atoll(stamp)));
    publish(report);
    _exit(0);
}

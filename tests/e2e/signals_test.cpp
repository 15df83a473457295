// Signals the show was started with ignored stay ignored: nohup ignores SIGHUP, and a
// shell script's background job runs with SIGINT ignored. The show must not take them
// back and end on them.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>

#include "pause.h"
#include "show_exit.h"
#include "show_run.h"

namespace {
// True once no signal `signal_number` waits for the process: an ignored one is dropped when
// sent, a caught one once its handler has run.
bool wait_until_not_pending(pid_t pid, int signal_number, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        unsigned long long pending = ~0ULL;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("ShdPnd:", 0) == 0) pending = std::stoull(line.substr(7), nullptr, 16);
        if (!(pending & (1ULL << (signal_number - 1)))) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pause_for(0.01);
    }
}

struct Ignored {
    const char* name;
    int signal_number;
};

class IgnoredAtStart : public testing::TestWithParam<Ignored> {};

TEST_P(IgnoredAtStart, TheSignalDoesNotEndTheShowAndEscapeStillGivesZero) {
    const int signal_number = GetParam().signal_number;
    ShowRun run("", false);
    run.launch({"", {signal_number}});
    ASSERT_FALSE(run.window().empty());
    kill(run.show().pid, signal_number);
    // Had the show caught it, its handler has now run, and the frame loop that sees Escape
    // would end the show by the signal instead of with 0.
    ASSERT_TRUE(wait_until_not_pending(run.show().pid, signal_number, 10.0));
    ASSERT_TRUE(run.running());
    expect_escape_ends_with_zero(run);
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredAtStart,
                         testing::Values(Ignored{"SIGHUP", SIGHUP}, Ignored{"SIGINT", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace

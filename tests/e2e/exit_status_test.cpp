// How the real binary ends on desktops that cannot give it what it needs.
#include <gtest/gtest.h>

#include "show_exit.h"
#include "show_run.h"

namespace {
struct Missing {
    const char* name;
    const char* desktop_options;
    int status;
};

class ExitStatus : public testing::TestWithParam<Missing> {};

TEST_P(ExitStatus, IsAsListedAndNothingIsPrinted) {
    ShowRun run(GetParam().desktop_options);
    expect_ends_with(run.show(), GetParam().status, kGiveUpAfter);
}

// No display at all is a failure of start-up; a display without OpenGL only means the
// window cannot be made, which is not the show's error.
INSTANTIATE_TEST_SUITE_P(Desktops, ExitStatus,
                         testing::Values(Missing{"NoDisplay", "--no-x", 1},
                                         Missing{"NoOpenGL", "--no-glx", 0}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace

// How the real binary ends on desktops that cannot give it what it needs.
#include <gtest/gtest.h>

#include "desktop.h"

namespace {
TEST(ExitStatus, WithoutADisplayOneAndNothingPrinted) {
    const Desktop desktop = start_desktop("--no-x");
    const ShowProcess show = launch_show(desktop);
    EXPECT_EQ(wait_for_exit(show, 10.0), 1);
    EXPECT_EQ(output_of(show), "");
    stop_desktop(desktop);
}

TEST(ExitStatus, WithoutOpenGLOnTheDisplayZeroAndNothingPrinted) {
    const Desktop desktop = start_desktop("--no-glx");
    const ShowProcess show = launch_show(desktop);
    EXPECT_EQ(wait_for_exit(show, 10.0), 0);
    EXPECT_EQ(output_of(show), "");
    stop_desktop(desktop);
}
}  // namespace

// The window as the X server and other clients see it: its title, its fixed size and
// where it opens on screens of several sizes. With no window manager running, nothing
// stands between the show's requests and the server, so it lands exactly where asked.
#include <gtest/gtest.h>

#include "show_exit.h"
#include "show_run.h"
#include "window_state.h"

namespace {
struct Placement {
    const char* screen;
    Geometry expected;  // the content area, centred on the screen and truncated towards zero
};

class WindowPlacement : public testing::TestWithParam<Placement> {};

TEST_P(WindowPlacement, OpensTitledFixedAtTheSizeAndCentred) {
    ShowRun run(std::string("--size ") + GetParam().screen);
    ASSERT_FALSE(run.window().empty());
    const Desktop& desktop = run.desktop();

    EXPECT_EQ(wait_for_geometry(desktop, run.window(), GetParam().expected), GetParam().expected);
    EXPECT_EQ(window_property(desktop, run.window(), "WM_NAME"),
              "WM_NAME(STRING) = \"Vantrel - Tollmere\"\n");
    // Not resizable: the hints pin the size, so no window manager offers to change it.
    const SizeHints hints = size_hints(desktop, run.window());
    EXPECT_EQ(hints.min_width, 1024);
    EXPECT_EQ(hints.min_height, 768);
    EXPECT_EQ(hints.max_width, 1024);
    EXPECT_EQ(hints.max_height, 768);

    expect_escape_ends_with_zero(run);
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowPlacement,
                         testing::Values(Placement{"1920x1080", kCentredWindow},
                                         Placement{"1365x1023", {170, 127, 1024, 768}},
                                         Placement{"800x600", {-112, -84, 1024, 768}}),
                         [](const auto& info) {
                             return std::string("Screen") + info.param.screen;
                         });
}  // namespace

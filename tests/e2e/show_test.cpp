// The show as a viewer meets it: its window on the screen, its frames, its keys.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "desktop.h"

namespace {
bool near(Screenshot::Pixel p, int r, int g, int b, int tol = 3) {
    return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}

void sleep_for(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

TEST(Show, OpensCentredRunsTheCurtainToThePurpleSceneAndEndsOnEscape) {
    const Desktop desktop = start_desktop("--size 1920x1080");
    const ShowProcess show = launch_show(desktop);
    const std::string window = find_show_window(desktop);
    ASSERT_FALSE(window.empty());

    const std::string info = run_on(desktop, "xwininfo -id " + window);
    EXPECT_NE(info.find("Absolute upper-left X:  448"), std::string::npos) << info;
    EXPECT_NE(info.find("Absolute upper-left Y:  156"), std::string::npos) << info;
    EXPECT_NE(info.find("Width: 1024"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 768"), std::string::npos) << info;
    EXPECT_NE(info.find("\"Vantrel - Tollmere\""), std::string::npos) << info;

    // Early on the bars close over black: blue-to-purple at the top, black in the middle.
    sleep_for(0.6);
    const Screenshot early = take_screenshot(desktop);
    ASSERT_EQ(early.width, 1920);
    const auto top = early.at(448 + 512, 156 + 2);
    EXPECT_GT(top.b, 100);
    EXPECT_EQ(top.g, 0);
    EXPECT_TRUE(near(early.at(448 + 20, 156 + 384), 0, 0, 0, 0));

    // After the curtain: the purple background, with the logo, the cube and the text on it.
    sleep_for(4.5);
    const Screenshot late = take_screenshot(desktop);
    EXPECT_TRUE(near(late.at(448 + 5, 156 + 5), 77, 0, 77));
    EXPECT_TRUE(near(late.at(448 + 1018, 156 + 760), 77, 0, 77));
    int logo = 0, cube = 0, text = 0;
    for (int y = 16; y < 143; ++y)
        for (int x = 210; x < 814; ++x) logo += !near(late.at(448 + x, 156 + y), 77, 0, 77);
    for (int y = 300; y < 468; ++y)
        for (int x = 430; x < 594; ++x) cube += !near(late.at(448 + x, 156 + y), 77, 0, 77);
    for (int y = 669; y < 716; ++y)
        for (int x = 0; x < 1024; ++x) text += !near(late.at(448 + x, 156 + y), 77, 0, 77);
    EXPECT_GT(logo, 604 * 127 / 10);
    EXPECT_EQ(cube, 164 * 168);
    EXPECT_GT(text, 1000);

    run_on(desktop, "xdotool key --window " + window + " Escape");
    EXPECT_EQ(wait_for_exit(show, 1.0), 0);
    EXPECT_EQ(output_of(show), "");
    stop_desktop(desktop);
}
}  // namespace

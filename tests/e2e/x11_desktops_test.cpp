// The show on the X11 desktops people run: i3 and Xfce's xfwm4 on screens that offer no
// 1024 x 768 mode, and GNOME's mutter, openbox, i3 and xfwm4 on a screen with real video
// modes (Xorg on the dummy video driver), with one monitor or with two whose primary does
// not begin at the desktop origin; and a screen whose mode is changed from outside while
// the show is full screen, on its one monitor or on the other one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include "desktop.h"
#include "keyboard.h"
#include "pause.h"
#include "scene.h"
#include "show_exit.h"
#include "show_run.h"
#include "window_state.h"

namespace {
// Where the primary monitor lies on the desktop, as the rig lists the monitors ("DUMMY1
// 1280x1024+1920+0 primary"); Xvfb's one monitor is marked nowhere and stands for it.
Geometry primary_monitor(const Desktop& desktop) {
    std::istringstream lines(rig_command(desktop, "monitors"));
    Geometry first{}, primary{};
    bool found = false;
    for (std::string line; std::getline(lines, line);) {
        Geometry g{};
        const std::size_t at = line.find(' ');
        if (at == std::string::npos ||
            std::sscanf(line.c_str() + at, " %dx%d+%d+%d", &g.width, &g.height, &g.x, &g.y) != 4)
            continue;
        if (first.width == 0) first = g;
        if (line.find(" primary") != std::string::npos) {
            primary = g;
            found = true;
        }
    }
    return found ? primary : first;
}

// The 1024 x 768 content area centred on the monitor, truncated towards zero.
Geometry centred_on(const Geometry& monitor) {
    return {monitor.x + (monitor.width - 1024) / 2, monitor.y + (monitor.height - 768) / 2, 1024,
            768};
}

// How far the window manager's frame reaches above the content area (_NET_FRAME_EXTENTS:
// left, right, top, bottom); 0 without a frame.
int frame_top(const Desktop& desktop, const std::string& window) {
    const std::string text = window_property(desktop, window, "_NET_FRAME_EXTENTS");
    int left = 0, right = 0, top = 0, bottom = 0;
    const std::size_t at = text.find('=');
    if (at == std::string::npos ||
        std::sscanf(text.c_str() + at + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom) != 4)
        return 0;
    return top;
}

// Centred on the monitor, but pushed down by as much as the window manager's frame would
// stick out above it.
Geometry title_kept_on(const Desktop& desktop, const std::string& window, const Geometry& monitor) {
    Geometry kept = centred_on(monitor);
    kept.y = std::max(kept.y, monitor.y + frame_top(desktop, window));
    return kept;
}

// Where the show puts its window on the monitor: centred, and on a monitor the content fits
// (1366 x 768 among them) with the frame's top, the title bar, on the monitor too, on every
// window manager. On a smaller monitor the show asks for the centred place, and the window
// manager may keep the title bar on it (xfwm4 does) or not.
bool placed_on(const Desktop& desktop, const std::string& window, const Geometry& monitor,
               const Geometry& seen) {
    if (monitor.height >= 768) return seen == title_kept_on(desktop, window, monitor);
    return seen == centred_on(monitor) || seen == title_kept_on(desktop, window, monitor);
}

// Waits until the window is placed on the monitor as placed_on says. The last geometry seen.
Geometry wait_for_centred(const Desktop& desktop, const std::string& window,
                          const Geometry& monitor, double seconds = 5.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const Geometry seen = window_geometry(desktop, window);
        if (placed_on(desktop, window, monitor, seen) ||
            std::chrono::steady_clock::now() >= deadline)
            return seen;
        pause_for(0.05);
    }
}

// Waits until the window is back at `where` with the frame's top `top` pixels above it, as it
// was before full screen. Back from it, openbox and mutter 48's frames client set
// _NET_FRAME_EXTENTS again only once they have drawn the frame, and until then mutter keeps the
// frameless content wholly on the screen, at the top of a 768-pixel-high one: where placed_on,
// reading no frame, would take it for centred. The last geometry seen.
Geometry wait_until_back_at(const Desktop& desktop, const std::string& window,
                            const Geometry& where, int top, double seconds = 10.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const Geometry seen = window_geometry(desktop, window);
        if ((seen == where && frame_top(desktop, window) == top) ||
            std::chrono::steady_clock::now() >= deadline)
            return seen;
        pause_for(0.05);
    }
}

// ---- The desktops ----

struct DesktopCase {
    const char* name;
    const char* options;  // for session.sh up
    bool switches_mode;   // the primary offers 1024 x 768: full screen switches to it
};

class Desktops : public testing::TestWithParam<DesktopCase> {};

// Full screen on the primary monitor: in its 1024 x 768 mode where it has one, the main
// scene filling it; otherwise the whole monitor, the picture fitted into it.
void expect_full_screen_on_primary(const Desktop& desktop, const std::string& window,
                                   const Geometry& primary, bool switches_mode) {
    if (switches_mode) {
        EXPECT_TRUE(wait_for_screen_mode(desktop, "1024x768")) << screen_mode(desktop);
        const Geometry full{primary.x, primary.y, 1024, 768};
        EXPECT_EQ(wait_for_geometry(desktop, window, full), full);
        EXPECT_TRUE(wait_for_main_scene(desktop, primary.x, primary.y));
        return;
    }
    // These screens have one monitor: the screenshot is the primary's picture.
    EXPECT_EQ(wait_for_geometry(desktop, window, primary), primary);
    EXPECT_EQ(wait_for_fitted_main_scene(desktop), "");
}

TEST_P(Desktops, CentredOnThePrimaryFullScreenOnItAndBackAndBothWaysOutGiveZero) {
    const DesktopCase& c = GetParam();
    ShowRun run(c.options);
    const Desktop& desktop = run.desktop();
    ASSERT_FALSE(run.window().empty()) << "no window drawn on " << c.name;
    const std::string layout = rig_command(desktop, "monitors");
    const std::string own_mode = screen_mode(desktop);
    const Geometry primary = primary_monitor(desktop);
    ASSERT_GT(primary.width, 0) << layout;
    const Geometry centred = centred_on(primary);

    EXPECT_EQ(window_property(desktop, run.window(), "WM_NAME"),
              "WM_NAME(STRING) = \"Vantrel - Tollmere\"\n");
    const Geometry windowed = wait_for_centred(desktop, run.window(), primary);
    const int windowed_top = frame_top(desktop, run.window());
    EXPECT_TRUE(placed_on(desktop, run.window(), primary, windowed))
        << windowed << ", not " << centred << " with the frame's top of " << windowed_top
        << " on the monitor";
    // The frame's top, as the X server has it, on the monitor the content fits.
    if (primary.height >= 768) {
        EXPECT_GE(frame_geometry(desktop, run.window()).y, primary.y);
    }
    if (windowed.x >= primary.x && windowed.y >= primary.y &&
        windowed.x + 1024 <= primary.x + primary.width &&
        windowed.y + 768 <= primary.y + primary.height) {
        EXPECT_TRUE(wait_for_main_scene(desktop, windowed.x, windowed.y));
    }

    focus_window(desktop, run.window());
    press_keys(desktop, "F11");
    expect_full_screen_on_primary(desktop, run.window(), primary, c.switches_mode);
    EXPECT_NE(
        window_property(desktop, run.window(), "_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN"),
        std::string::npos);
    press_keys(desktop, "F11");
    EXPECT_TRUE(wait_for_screen_mode(desktop, own_mode));
    EXPECT_EQ(wait_until_back_at(desktop, run.window(), windowed, windowed_top), windowed);
    EXPECT_EQ(frame_top(desktop, run.window()), windowed_top);
    focus_window(desktop, run.window());
    press_keys(desktop, "Escape");
    expect_closed_show_ends_with(run, 0, 5.0);
    EXPECT_EQ(rig_command(desktop, "monitors"), layout);

    // Moved off the primary (onto the other monitor where there are two), full screen still
    // goes to the primary; closed through the window manager while full screen, the show
    // ends with 0 and the mode is back.
    run.launch();
    ASSERT_FALSE(run.window().empty());
    run_on(desktop, "xdotool windowmove --sync " + run.window() + " 40 40");
    ASSERT_NE(window_geometry(desktop, run.window()), centred);
    focus_window(desktop, run.window());
    press_keys(desktop, "F11");
    expect_full_screen_on_primary(desktop, run.window(), primary, c.switches_mode);
    EXPECT_EQ(run_on(desktop, "wmctrl -c \"Vantrel - Tollmere\" && echo asked"), "asked\n");
    expect_closed_show_ends_with(run, 0, 5.0);
    EXPECT_EQ(rig_command(desktop, "monitors"), layout);
}

INSTANTIATE_TEST_SUITE_P(
    X11, Desktops,
    testing::Values(
        // Screens with no mode but their own, as many laptop panels are.
        DesktopCase{"i3_1920x1080", "--wm i3 --size 1920x1080", false},
        DesktopCase{"i3_1366x768", "--wm i3 --size 1366x768", false},
        DesktopCase{"i3_640x480", "--wm i3 --size 640x480", false},
        // The common laptop panel: the content fits, its title bar above it would not.
        DesktopCase{"openbox_1366x768", "--wm openbox --size 1366x768", false},
        DesktopCase{"mutter_1366x768", "--wm mutter --size 1366x768", false},
        // A wide panel whose fitted picture, 1066.67 pixels wide, rounds up.
        DesktopCase{"i3_1280x800", "--wm i3 --size 1280x800", false},
        DesktopCase{"xfwm4_1920x1080", "--wm xfwm4 --size 1920x1080", false},
        DesktopCase{"xfwm4_1366x768", "--wm xfwm4 --size 1366x768", false},
        DesktopCase{"xfwm4_640x480", "--wm xfwm4 --size 640x480", false},
        // A monitor with real modes, 1024 x 768 among them.
        DesktopCase{"openbox_Xorg", "--xorg --wm openbox", true},
        DesktopCase{"i3_Xorg", "--xorg --wm i3", true},
        DesktopCase{"xfwm4_Xorg", "--xorg --wm xfwm4", true},
        DesktopCase{"mutter_Xorg", "--xorg --wm mutter", true},
        // Two monitors, the primary (1280 x 1024, or as large as the other) right of the other
        // (1920 x 1080). mutter, asked for full screen before the mode switch, put the window
        // full screen on the other monitor now and then (filling the primary first, then
        // moving it across when the switch reached it): the show switches first.
        DesktopCase{"openbox_TwoMonitors", "--xorg --second-monitor 1280x1024 --wm openbox", true},
        DesktopCase{"i3_TwoMonitors", "--xorg --second-monitor 1280x1024 --wm i3", true},
        DesktopCase{"xfwm4_TwoMonitors", "--xorg --second-monitor 1280x1024 --wm xfwm4", true},
        DesktopCase{"mutter_TwoMonitors", "--xorg --second-monitor 1280x1024 --wm mutter", true},
        DesktopCase{"mutter_TwoEqualMonitors", "--xorg --second-monitor 1920x1080 --wm mutter",
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The other monitor changed while the show is full screen on the primary ----

// xrandr then fits the X screen to the monitors as they are, the primary in its 1024 x 768:
// the primary's own mode must still come back.
struct OtherMonitorChange {
    const char* name;
    const char* wm;
    const char* xrandr;  // its arguments, for the other monitor
};

void PrintTo(const OtherMonitorChange& c, std::ostream* out) { *out << c.name; }

// The rig's layout again, as down expects to find it: both monitors in 1920 x 1080, the
// primary right of the other.
void put_monitors_back(const Desktop& desktop) {
    run_on(desktop,
           "xrandr --output DUMMY0 --mode 1920x1080 --pos 0x0 --output DUMMY1 --mode 1920x1080 "
           "--pos 1920x0 --primary");
}

// Full screen on the primary, in 1024 x 768; then the other monitor changed. The primary
// where it lies after the change (switched off, the other may leave it at the origin).
Geometry full_screen_then_change(ShowRun& run, const OtherMonitorChange& c) {
    const Desktop& desktop = run.desktop();
    focus_window(desktop, run.window());
    press_keys(desktop, "F11");
    EXPECT_TRUE(wait_for_screen_mode(desktop, "1024x768")) << screen_mode(desktop);
    const std::string before = rig_command(desktop, "monitors");
    run_on(desktop, std::string("xrandr ") + c.xrandr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (rig_command(desktop, "monitors") == before &&
           std::chrono::steady_clock::now() < deadline)
        pause_for(0.05);
    EXPECT_NE(rig_command(desktop, "monitors"), before) << c.xrandr << " changed nothing";
    EXPECT_EQ(screen_mode(desktop), "1024x768");
    return primary_monitor(desktop);
}

constexpr const char* kTwoMonitors = "--xorg --second-monitor 1920x1080 --wm ";

class OtherMonitorChanged : public testing::TestWithParam<OtherMonitorChange> {};

TEST_P(OtherMonitorChanged, F11GivesThePrimaryItsModeBackAndTakesItAgainAndEscapeEndsIt) {
    const OtherMonitorChange& c = GetParam();
    ShowRun run(std::string(kTwoMonitors) + c.wm);
    const Desktop& desktop = run.desktop();
    ASSERT_FALSE(run.window().empty());
    const Geometry primary = full_screen_then_change(run, c);
    for (int round = 0; round < 2; ++round) {
        press_keys(desktop, "F11");
        // One wait given up on is the failure: the rest would each wait as long again.
        ASSERT_TRUE(wait_for_screen_mode(desktop, "1920x1080")) << "round " << round;
        const Geometry own{primary.x, primary.y, 1920, 1080};
        EXPECT_EQ(wait_for_centred(desktop, run.window(), own), centred_on(own))
            << "round " << round;
        focus_window(desktop, run.window());
        press_keys(desktop, "F11");
        expect_full_screen_on_primary(desktop, run.window(), primary, true);
    }
    press_keys(desktop, "Escape");
    expect_closed_show_ends_with(run, 0, 5.0);
    EXPECT_EQ(screen_mode(desktop), "1920x1080");
    put_monitors_back(desktop);
}

INSTANTIATE_TEST_SUITE_P(
    TwoMonitors, OtherMonitorChanged,
    testing::Values(
        OtherMonitorChange{"openbox_OtherSetTo1024x768", "openbox",
                           "--output DUMMY0 --mode 1024x768"},
        OtherMonitorChange{"openbox_OtherSetTo800x600", "openbox",
                           "--output DUMMY0 --mode 800x600"},
        OtherMonitorChange{"openbox_OtherSwitchedOff", "openbox", "--output DUMMY0 --off"},
        OtherMonitorChange{"i3_OtherSetTo1024x768", "i3", "--output DUMMY0 --mode 1024x768"},
        OtherMonitorChange{"i3_OtherSetTo800x600", "i3", "--output DUMMY0 --mode 800x600"},
        OtherMonitorChange{"i3_OtherSwitchedOff", "i3", "--output DUMMY0 --off"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ended at once after the change, without F11: the primary has its own mode back by the
// time the process is gone, whichever way the show ends.
enum class EndAfterChange { Escape, Close, Sigterm };

struct EndingAfterChange {
    OtherMonitorChange change;
    EndAfterChange end;
};

void PrintTo(const EndingAfterChange& c, std::ostream* out) { *out << c.change.name; }

class OtherMonitorChangedThenEnded : public testing::TestWithParam<EndingAfterChange> {};

TEST_P(OtherMonitorChangedThenEnded, WithThePrimarysOwnModeBackBeforeTheProcessIsGone) {
    const EndingAfterChange& c = GetParam();
    ShowRun run(std::string(kTwoMonitors) + c.change.wm);
    const Desktop& desktop = run.desktop();
    ASSERT_FALSE(run.window().empty());
    full_screen_then_change(run, c.change);
    switch (c.end) {
    case EndAfterChange::Escape:
        press_keys(desktop, "Escape");
        expect_closed_show_ends_with(run, 0, 5.0);
        break;
    case EndAfterChange::Close:
        EXPECT_EQ(run_on(desktop, "wmctrl -c \"Vantrel - Tollmere\" && echo asked"), "asked\n");
        expect_closed_show_ends_with(run, 0, 5.0);
        break;
    case EndAfterChange::Sigterm:
        kill(run.show().pid, SIGTERM);
        expect_signalled_show_dies_of(run, SIGTERM, 5.0);
        break;
    }
    // Read at once, without waiting.
    EXPECT_EQ(screen_mode(desktop), "1920x1080");
    put_monitors_back(desktop);
}

INSTANTIATE_TEST_SUITE_P(
    TwoMonitors, OtherMonitorChangedThenEnded,
    testing::Values(
        EndingAfterChange{
            {"Escape_openbox_OtherSetTo1024x768", "openbox", "--output DUMMY0 --mode 1024x768"},
            EndAfterChange::Escape},
        EndingAfterChange{{"Closed_i3_OtherSetTo800x600", "i3", "--output DUMMY0 --mode 800x600"},
                          EndAfterChange::Close},
        EndingAfterChange{{"SIGTERM_openbox_OtherSwitchedOff", "openbox", "--output DUMMY0 --off"},
                          EndAfterChange::Sigterm}),
    [](const auto& info) { return std::string(info.param.change.name); });

// ---- The mode changed from outside while full screen ----

enum class Way { Escape, F11ThenEscape, Sigterm };

struct OutsideChange {
    const char* name;
    const char* xrandr;  // its arguments
    const char* mode;    // the mode it leaves the monitor in
};

std::string way_name(const std::tuple<Way, OutsideChange>& param) {
    static const char* const ways[] = {"Escape", "F11ThenEscape", "SIGTERM"};
    return std::string(ways[static_cast<int>(std::get<0>(param))]) + "_" + std::get<1>(param).name;
}

class ModeChangedFromOutside : public testing::TestWithParam<std::tuple<Way, OutsideChange>> {};

TEST_P(ModeChangedFromOutside, EachWayOutEndsAsUsualSilentlyInASaneMode) {
    const auto [way, change] = GetParam();
    ShowRun run("--xorg");
    const Desktop& desktop = run.desktop();
    ASSERT_FALSE(run.window().empty());
    const std::string own_mode = screen_mode(desktop);
    focus_window(desktop, run.window());
    press_keys(desktop, "F11");
    ASSERT_TRUE(wait_for_screen_mode(desktop, "1024x768")) << screen_mode(desktop);

    run_on(desktop, std::string("xrandr ") + change.xrandr);
    ASSERT_TRUE(wait_for_screen_mode(desktop, change.mode)) << screen_mode(desktop);
    const Geometry screen = screen_geometry(desktop);
    switch (way) {
    case Way::Escape:
        press_keys(desktop, "Escape");
        expect_closed_show_ends_with(run, 0, 5.0);
        break;
    case Way::F11ThenEscape: {
        // Back in a window, centred on the mode the monitor is in now.
        press_keys(desktop, "F11");
        int width = 0, height = 0;
        std::sscanf(change.mode, "%dx%d", &width, &height);
        const Geometry centred = centred_on({0, 0, width, height});
        EXPECT_EQ(wait_for_geometry(desktop, run.window(), centred), centred);
        EXPECT_TRUE(run.running());
        focus_window(desktop, run.window());
        press_keys(desktop, "Escape");
        expect_closed_show_ends_with(run, 0, 5.0);
        break;
    }
    case Way::Sigterm:
        kill(run.show().pid, SIGTERM);
        expect_signalled_show_dies_of(run, SIGTERM, 5.0);
        break;
    }
    // The mode the user set is theirs: the show gives back only the mode it switched to,
    // and that one is gone; nor does it make room on the X screen for its own mode then.
    EXPECT_EQ(screen_mode(desktop), change.mode);
    EXPECT_EQ(screen_geometry(desktop), screen);
    // The rig's own mode again, as down expects to find it.
    run_on(desktop, "xrandr -s " + own_mode);
    EXPECT_TRUE(wait_for_screen_mode(desktop, own_mode));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ModeChangedFromOutside,
    testing::Combine(
        testing::Values(Way::Escape, Way::F11ThenEscape, Way::Sigterm),
        testing::Values(
            OutsideChange{"ScreenShrunkTo800x600", "-s 800x600", "800x600"},
            OutsideChange{"MonitorSetTo1280x1024", "--output DUMMY0 --mode 1280x1024", "1280x1024"},
            // The screen kept at its size: the monitor's own mode would fit on it.
            OutsideChange{"MonitorSetTo1280x1024OnTheWholeScreen",
                          "--fb 1920x1080 --output DUMMY0 --mode 1280x1024", "1280x1024"})),
    [](const auto& info) { return way_name(info.param); });
}  // namespace

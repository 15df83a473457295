// The show on the Wayland desktops people run, each a real compositor from the distribution
// that the show reaches as an X client through its Xwayland (tests/rig/compositor.sh):
// GNOME's mutter, KDE's kwin, weston and sway. The show runs there as in a GNOME or KDE
// Wayland session, with XDG_SESSION_TYPE=wayland, WAYLAND_DISPLAY and XDG_RUNTIME_DIR set,
// where a GLFW with a Wayland backend beside its X11 one takes Wayland unless asked for X11
// (and no X window of the show would be found here). An Xwayland has no picture of its
// root window, so what the screen shows is read from the show's own window, which in full
// screen is the whole screen.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "desktop.h"
#include "keyboard.h"
#include "pause.h"
#include "scene.h"
#include "show_exit.h"
#include "show_run.h"
#include "window_state.h"

namespace {
struct WaylandDesktop {
    const char* name;
    const char* compositor;  // as compositor.sh names it
    int width, height;
    // weston places every window itself: there a window need only be wholly on screen.
    bool places_windows;
};

void PrintTo(const WaylandDesktop& d, std::ostream* out) { *out << d.name; }

std::string options_of(const WaylandDesktop& d) {
    return "--compositor " + std::string(d.compositor) + " --size " + std::to_string(d.width) +
           "x" + std::to_string(d.height);
}

// Polls the window's geometry until `good` holds, for up to `seconds`; the last one seen.
Geometry wait_for_placement(const Desktop& desktop, const std::string& window,
                            const std::function<bool(const Geometry&)>& good,
                            double seconds = kGiveUpAfter) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Geometry seen = window_geometry(desktop, window);
    while (!good(seen) && std::chrono::steady_clock::now() < deadline) {
        pause_for(0.05);
        seen = window_geometry(desktop, window);
    }
    return seen;
}

// The 1024 x 768 window where the program put it, centred on the screen, or wherever the
// compositor chose so long as all of it is on screen.
std::function<bool(const Geometry&)> windowed_on(const WaylandDesktop& d) {
    const Geometry centred{(d.width - 1024) / 2, (d.height - 768) / 2, 1024, 768};
    return [d, centred](const Geometry& g) {
        if (!d.places_windows) return g == centred;
        return g.width == 1024 && g.height == 768 && g.x >= 0 && g.y >= 0 &&
               g.x + g.width <= d.width && g.y + g.height <= d.height;
    };
}

// The main scene in the window: purple in the corners of its 1024 x 768 content.
bool wait_for_main_scene_in(const Desktop& desktop, const std::string& window,
                            double seconds = kGiveUpAfter) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const Screenshot shot = take_screenshot(desktop, window);
        if (shot.width == 1024 && shot.height == 768 &&
            near(shot.at(5, 5), kPurple, kShotTolerance) &&
            near(shot.at(1018, 760), kPurple, kShotTolerance))
            return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pause_for(0.1);
    }
}

// Waits until the full-screen window shows the fitted main scene; the last fault otherwise.
std::string wait_for_fitted_scene_in(const Desktop& desktop, const std::string& window,
                                     double seconds = kGiveUpAfter) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const std::string fault = fitted_scene_fault(take_screenshot(desktop, window));
        if (fault.empty() || std::chrono::steady_clock::now() >= deadline) return fault;
        pause_for(0.1);
    }
}

class WaylandDesktops : public testing::TestWithParam<WaylandDesktop> {};

TEST_P(WaylandDesktops, WindowedCentredFullScreenFittedBackAndEveryWayOutGivesZero) {
    const WaylandDesktop& d = GetParam();
    ShowRun run(options_of(d), true, RIG_COMPOSITOR);
    const Desktop& desktop = run.desktop();
    // A compositor that does not come up is the desktop failing the show's user.
    ASSERT_FALSE(desktop.display.empty()) << d.compositor << " presented no desktop";
    ASSERT_EQ(screen_geometry(desktop), (Geometry{0, 0, d.width, d.height}));
    // The session's words, each with a space on either side.
    const std::string session = " " + desktop.session + " ";
    for (const char* variable :
         {" XDG_SESSION_TYPE=wayland ", " WAYLAND_DISPLAY=wayland-", " XDG_RUNTIME_DIR=/"})
        ASSERT_NE(session.find(variable), std::string::npos)
            << "no" << variable << "in the session:" << session;
    // Found by its title, and drawing.
    ASSERT_FALSE(run.window().empty()) << "no window titled as the show on " << d.compositor;
    const std::string& window = run.window();

    const Geometry windowed = wait_for_placement(desktop, window, windowed_on(d));
    EXPECT_TRUE(windowed_on(d)(windowed)) << windowed;
    EXPECT_TRUE(wait_for_main_scene_in(desktop, window));

    const Geometry screen{0, 0, d.width, d.height};
    focus_window(desktop, window);
    press_keys(desktop, "F11");
    EXPECT_EQ(wait_for_geometry(desktop, window, screen), screen);
    EXPECT_EQ(wait_for_fitted_scene_in(desktop, window), "");

    press_keys(desktop, "F11");
    const Geometry back = wait_for_placement(desktop, window, windowed_on(d));
    EXPECT_TRUE(windowed_on(d)(back)) << back;
    expect_escape_ends_with_zero(run);

    // Closed the way the compositor's user closes a window.
    run.launch();
    ASSERT_FALSE(run.window().empty());
    EXPECT_EQ(command_output(std::string(RIG_COMPOSITOR) + " close " + desktop.dir +
                             " 'Vantrel - Tollmere' >/dev/null 2>&1 && echo asked"),
              "asked\n");
    expect_closed_show_ends_with(run, 0, 5.0);
}

// Every compositor on the common wide screen; GNOME's also on a portrait screen, where the
// picture is fitted to the width, on a 4K one, where it is scaled by 2.8, and on a 16:10
// one, where its 2133.33 pixels of width round down. (sway centres
// a floating window itself, wherever the program asked for it: there the centred window is
// what the user sees, not the program's doing.)
INSTANTIATE_TEST_SUITE_P(
    Desktops, WaylandDesktops,
    testing::Values(WaylandDesktop{"Gnome1920x1080", "mutter", 1920, 1080, false},
                    WaylandDesktop{"GnomePortrait1080x1920", "mutter", 1080, 1920, false},
                    WaylandDesktop{"Gnome3840x2160", "mutter", 3840, 2160, false},
                    WaylandDesktop{"Gnome2560x1600", "mutter", 2560, 1600, false},
                    WaylandDesktop{"Kde1920x1080", "kwin", 1920, 1080, false},
                    WaylandDesktop{"Weston1920x1080", "weston", 1920, 1080, true},
                    WaylandDesktop{"Sway1920x1080", "sway", 1920, 1080, false}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace

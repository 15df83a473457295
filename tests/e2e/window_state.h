#pragma once
// What the X server and the window manager say about the show's window, read with
// xwininfo and xprop, the way any other client on the desktop would see it.

#include <ostream>
#include <string>

#include "desktop.h"
#include "rig_screen.h"

struct Geometry {
    int x = 0, y = 0;  // upper-left corner of the content area, relative to the root window
    int width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Geometry& g);

// The show's window centred on the rig's own screen.
inline constexpr Geometry kCentredWindow{kCentredLeft, kCentredTop, 1024, 768};

// The window's content area; all zero when the window cannot be asked about.
Geometry window_geometry(const Desktop& desktop, const std::string& window);
// The window manager's frame around the content area (xwininfo -frame); the content area
// itself without a frame.
Geometry frame_geometry(const Desktop& desktop, const std::string& window);
// The size of the screen itself.
Geometry screen_geometry(const Desktop& desktop);
// Polls until the window has `expected`, for up to `seconds`: window managers and GLFW
// move and resize in several steps. The last geometry seen.
Geometry wait_for_geometry(const Desktop& desktop, const std::string& window,
                           const Geometry& expected, double seconds = kGiveUpAfter);

// WM_NORMAL_HINTS as the client set them; -1 for a size it did not give.
struct SizeHints {
    int min_width = -1, min_height = -1, max_width = -1, max_height = -1;
};
SizeHints size_hints(const Desktop& desktop, const std::string& window);

// One property as xprop prints it, e.g. "_NET_WM_STATE(ATOM) = _NET_WM_STATE_FULLSCREEN".
std::string window_property(const Desktop& desktop, const std::string& window,
                            const std::string& name);

/*
 * Asks the desktop's command-line X tools about a window and turns their printed text into
 * numbers. Each query goes through run_on, and the parsers pick values out by label, so a reply
 * without the labels gives default values, not an error. Nothing is kept between calls, so every
 * reading is a fresh one.
 */
#include "window_state.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

namespace {
// The integer after `label` in xwininfo's or xprop's text, or `missing`.
int number_after(const std::string& text, const std::string& label, int missing = 0) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return missing;
    // atoi skips the padding after the label and stops at the first non-digit, so "Width: 1024"
    // followed by a newline gives 1024; a minus sign is kept for windows partly off screen.
    return std::atoi(text.c_str() + at + label.size());
}

Geometry parse_xwininfo(const std::string& info) {
    // The word "Absolute" matters: xwininfo also prints "Relative upper-left" lines, which count
    // from the parent window instead of the root.
    return {number_after(info, "Absolute upper-left X:"),
            number_after(info, "Absolute upper-left Y:"), number_after(info, "Width:"),
            number_after(info, "Height:")};
}

// xprop's size hints read "program specified minimum size: 1024 by 768".
void parse_size(const std::string& text, const std::string& label, int& width, int& height) {
    const std::size_t at = text.find(label);
    // Without the label both outputs stay untouched, which is how size_hints keeps its -1
    // defaults.
    if (at == std::string::npos) return;
    std::sscanf(text.c_str() + at + label.size(), " %d by %d", &width, &height);
}
}  // namespace

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
    return out << g.width << "x" << g.height << " at (" << g.x << "," << g.y << ")";
}

Geometry window_geometry(const Desktop& desktop, const std::string& window) {
    return parse_xwininfo(run_on(desktop, "xwininfo -id " + window));
}

Geometry frame_geometry(const Desktop& desktop, const std::string& window) {
    return parse_xwininfo(run_on(desktop, "xwininfo -frame -id " + window));
}

Geometry screen_geometry(const Desktop& desktop) {
    return parse_xwininfo(run_on(desktop, "xwininfo -root"));
}

Geometry wait_for_geometry(const Desktop& desktop, const std::string& window,
                           const Geometry& expected, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Geometry seen = window_geometry(desktop, window);
    // The window is read once even when `seconds` is 0, and after a timeout the caller gets the
    // mismatched geometry to compare and print. A failed query reads as all zeros and is simply
    // polled again.
    while (!(seen == expected) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        seen = window_geometry(desktop, window);
    }
    return seen;
}

SizeHints size_hints(const Desktop& desktop, const std::string& window) {
    const std::string text = window_property(desktop, window, "WM_NORMAL_HINTS");
    SizeHints hints;
    parse_size(text, "minimum size:", hints.min_width, hints.min_height);
    parse_size(text, "maximum size:", hints.max_width, hints.max_height);
    return hints;
}

std::string window_property(const Desktop& desktop, const std::string& window,
                            const std::string& name) {
    return run_on(desktop, "xprop -id " + window + " " + name);
}

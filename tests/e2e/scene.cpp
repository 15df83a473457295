/*
 * Judges the main scene from screenshots, by counting pixels in fixed areas or by measuring the
 * fitted picture. The waiting functions share one pattern: look, return on success, give up once
 * the deadline has passed, otherwise sleep briefly and look again. As the deadline is tested after
 * a look, even a wait of zero seconds looks once.
 */
#include "scene.h"

#include <chrono>
#include <cstdio>
#include <cmath>
#include <thread>

#include "fitted_picture.h"

namespace {
using Clock = std::chrono::steady_clock;

// The cast turns fractional seconds into the clock's own ticks, which a time_point of this clock
// needs.
Clock::time_point after(double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Whether the 1024 x 768 content area ends within the screenshot: at (448, 156) it needs at least
// 1472 x 924. Callers test this before reading pixels; a negative corner is not caught.
bool covers(const Screenshot& shot, int left, int top) {
    return shot.width >= left + 1024 && shot.height >= top + 768;
}
}  // namespace

int pixels_unlike(const Screenshot& shot, int left, int top, Area area, Rgb colour) {
    int n = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            n += !near(shot.at(left + x, top + y), colour, kShotTolerance);
    return n;
}

int pixels_changed(const Screenshot& a, const Screenshot& b, int left, int top, Area area) {
    int n = 0;
    // `area` is relative to the content area, so `left` and `top` are added only when a pixel is
    // read.
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            n += !near(a.at(left + x, top + y), b.at(left + x, top + y), 0);
    // Tolerance 0 counts even the slightest change, unlike the comparisons with a fixed colour.
    return n;
}

bool wait_for_main_scene(const Desktop& desktop, int left, int top, double seconds) {
    const auto deadline = after(seconds);
    for (;;) {
        const Screenshot shot = take_screenshot(desktop);
        // covers() must come first, since it keeps the pixel reads after it from running on a
        // screenshot that is too small.
        if (covers(shot, left, top) && near(shot.at(left + 5, top + 5), kPurple, kShotTolerance) &&
            near(shot.at(left + 1018, top + 760), kPurple, kShotTolerance))
            return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

Screenshot wait_for_movement(const Desktop& desktop, const Screenshot& before, int left, int top,
                             double seconds) {
    const auto deadline = after(seconds);
    for (;;) {
        Screenshot shot = take_screenshot(desktop);
        // Without two full content areas there is nothing to compare, so the shot is returned at
        // once and the caller cannot take a return as proof of movement.
        if (!covers(shot, left, top) || !covers(before, left, top)) return shot;
        // The cube's area has 164 * 168 = 27552 pixels, so more than 2755 must change, and in the
        // same shot more than 1000 of the text band's.
        if (pixels_changed(before, shot, left, top, kCubeArea) >
                kCubeArea.width * kCubeArea.height / 10 &&
            pixels_changed(before, shot, left, top, kTextBand) > 1000)
            return shot;
        if (Clock::now() >= deadline) return shot;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool wait_for_frames(const Desktop& desktop, const std::string& window, double seconds) {
    const auto deadline = after(seconds);
    for (;;) {
        // One pixel of the window's own contents, wherever the window is.
        const std::string pixel = run_on(desktop, "xwd -id " + window +
                                                      " -silent | convert xwd:- -crop 1x1+512+1"
                                                      " -depth 8 txt:-");
        int r = 0, g = 0, b = 0;
        // Parsing starts at the pixel's own entry, past any header. If the command gave no pixel,
        // this look fails and the loop tries again.
        const auto open = pixel.find("0,0: (");
        // Blue alone decides: it is 0 in black but above 0 in both the curtain's blue and the
        // purple.
        if (open != std::string::npos &&
            std::sscanf(pixel.c_str() + open, "0,0: (%d,%d,%d", &r, &g, &b) == 3 && b > 0)
            return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Checks run from the coarsest to the finest and the first fault is returned, so a later one may
// stay hidden until that is cured.
std::string fitted_scene_fault(const Screenshot& shot) {
    if (shot.width <= 0 || shot.height <= 0) return "no screenshot";
    const RgbImage frame{shot.width, shot.height, shot.rgb};
    const std::string size = std::to_string(shot.width) + "x" + std::to_string(shot.height);
    if (const int lit = lit_outside_picture(frame))
        return std::to_string(lit) + " pixels not black outside the fitted picture on " + size;
    if (const int dark = dark_on_picture_edges(frame))
        return std::to_string(dark) + " pixels black on the fitted picture's edges on " + size;
    // The corners are tested three pixels inside the picture: one 1440 wide starting at x = 240 is
    // read at x = 243 and 1676, its last column being 1679.
    const PictureArea a = fitted_area_from_top(shot.width, shot.height);
    for (auto [x, y] : {std::pair{a.x + 3, a.y + 3},
                        {a.x + a.width - 4, a.y + 3},
                        {a.x + 3, a.y + a.height - 4},
                        {a.x + a.width - 4, a.y + a.height - 4}})
        if (!near(shot.at(x, y), kPurple, kShotTolerance))
            return "no purple at the fitted picture's corner (" + std::to_string(x) + ", " +
                   std::to_string(y) + ") on " + size;
    const Box want = expected_logo_box(shot.width, shot.height);
    const Box got = measured_logo_box(frame);
    // Two pixels for the scaling's rounding at the logo's edges.
    if (std::abs(got.left - want.left) > 2 || std::abs(got.right - want.right) > 2 ||
        std::abs(got.top - want.top) > 2 || std::abs(got.bottom - want.bottom) > 2) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "logo at %.0f,%.0f-%.0f,%.0f, not %.1f,%.1f-%.1f,%.1f on %s", got.left,
                      got.top, got.right, got.bottom, want.left, want.top, want.right, want.bottom,
                      size.c_str());
        return text;
    }
    return "";
}

std::string wait_for_fitted_main_scene(const Desktop& desktop, double seconds) {
    const auto deadline = after(seconds);
    for (;;) {
        const std::string fault = fitted_scene_fault(take_screenshot(desktop));
        // The text returned is the last look's fault, or empty on success, so callers can print it
        // as it is.
        if (fault.empty() || Clock::now() >= deadline) return fault;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

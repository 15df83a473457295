#include "scene.h"

#include <cstdio>

#include <chrono>
#include <cstdlib>
#include <thread>

bool near(Screenshot::Pixel p, Screenshot::Pixel q, int tolerance) {
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance &&
           std::abs(p.b - q.b) <= tolerance;
}

int pixels_unlike(const Screenshot& shot, int left, int top, Area area, Screenshot::Pixel colour) {
    int n = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            n += !near(shot.at(left + x, top + y), colour);
    return n;
}

int pixels_changed(const Screenshot& a, const Screenshot& b, int left, int top, Area area) {
    int n = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            n += !near(a.at(left + x, top + y), b.at(left + x, top + y), 0);
    return n;
}

bool wait_for_main_scene(const Desktop& desktop, int left, int top, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const Screenshot shot = take_screenshot(desktop);
        if (shot.width >= left + 1024 && shot.height >= top + 768 &&
            near(shot.at(left + 5, top + 5), kPurple) && near(shot.at(left + 1018, top + 760), kPurple))
            return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

bool wait_for_frames(const Desktop& desktop, const std::string& window, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // One pixel of the window's own contents, wherever the window is.
        const std::string pixel = run_on(desktop, "xwd -id " + window +
                                                      " -silent | convert xwd:- -crop 1x1+512+1"
                                                      " -depth 8 txt:-");
        int r = 0, g = 0, b = 0;
        const auto open = pixel.find("0,0: (");
        if (open != std::string::npos && std::sscanf(pixel.c_str() + open, "0,0: (%d,%d,%d", &r, &g, &b) == 3 &&
            b > 0)
            return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

#include "scene.h"

#include <cstdlib>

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

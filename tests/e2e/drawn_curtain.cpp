#include "drawn_curtain.h"

#include <cmath>
#include <cstdio>

#include "scene.h"

namespace {
constexpr int kRows = 768;
const Rgb kBlack{0, 0, 0};

// In single precision, as the show works the frame out: its clock is a float, and so
// are the curtain's start, the time since, the depth and the colour.
struct Expected {
    bool running;  // false past the curtain's end
    int rows;
    Rgb colour;
};
Expected expected_at(float elapsed) {
    if (elapsed >= 3.1415927f) return {false, 0, {}};
    const float height = std::sin(elapsed) * 384.0f;
    if (height < 0.0f) return {false, 0, {}};
    const float a = height * 0.0026041667f;
    return {true,
            static_cast<int>(std::lround(height)),
            {static_cast<int>(std::lround(std::sin(a) * 255.0f)), 0,
             static_cast<int>(std::lround(std::cos(a) * 255.0f))}};
}

std::string describe(const DrawnFrame& f, float elapsed, const char* what, int row) {
    char text[240];
    std::snprintf(text, sizeof text, "frame %d, %.4f s into the curtain: %s (row %d: %d,%d,%d%s)",
                  f.number, static_cast<double>(elapsed), what, row, f.rows[row].colour.r,
                  f.rows[row].colour.g, f.rows[row].colour.b,
                  f.rows[row].uniform ? " across the row" : " at its left end");
    return text;
}

// Rows [from, to) all one colour, near `colour` (2 for the driver's rounding of the
// float colour to 8 bits).
int first_row_unlike(const DrawnFrame& f, int from, int to, Rgb colour, int tolerance) {
    for (int y = from; y < to; ++y)
        if (!f.rows[y].uniform || !near(f.rows[y].colour, colour, tolerance)) return y;
    return -1;
}
}  // namespace

CurtainVerdict judge_curtain(const std::vector<DrawnFrame>& frames) {
    CurtainVerdict verdict;
    if (frames.empty()) {
        verdict.fault = "no frame was drawn";
        return verdict;
    }
    const float start = static_cast<float>(frames.front().time);
    bool switched = false;
    for (const DrawnFrame& f : frames) {
        if (f.rows.size() != kRows) continue;
        const float elapsed = static_cast<float>(f.time) - start;
        const Expected want = expected_at(elapsed);
        const int r = want.rows;
        int bad = -1;
        const char* what = "";
        if (!want.running) {
            // No bar at either edge: the background across the top and bottom rows, which
            // is still black on a first frame this late that makes the switch itself.
            const Rgb background = switched ? kPurple : kBlack;
            if ((bad = first_row_unlike(f, 0, 1, background, 1)) >= 0 ||
                (bad = first_row_unlike(f, kRows - 1, kRows, background, 1)) >= 0)
                what = "a bar after the curtain's end, or not the background";
            else
                verdict.ended += switched;
        } else if ((bad = first_row_unlike(f, 0, r, want.colour, 2)) >= 0) {
            what = "the upper bar not as deep or not in its colour";
        } else if ((bad = first_row_unlike(f, kRows - r, kRows, want.colour, 2)) >= 0) {
            what = "the lower bar not as deep or not in its colour";
        } else if (r < 384 && !switched) {
            if ((bad = first_row_unlike(f, r, kRows - r, kBlack, 0)) >= 0)
                what = "not black between the closing bars";
            else if (r >= 3)
                ++verdict.closing;
        } else if (r < 384) {
            // The edge of the upper bar: the main scene's purple starts on the next row
            // (nothing but the background lies at the left edge this high up).
            if (!near(f.rows[r].colour, kPurple, 1)) {
                bad = r;
                what = "no purple scene right under the opening upper bar";
            } else {
                ++verdict.opening;
            }
        }
        if (bad >= 0) {
            verdict.fault = describe(f, elapsed, what, bad);
            return verdict;
        }
        // This frame made the switch, at the peak or as the first frame past it: the
        // next frame is cleared to purple.
        if (r >= 384 || elapsed > 1.5707964f) switched = true;
    }
    return verdict;
}

#pragma once
// A hidden 1024 x 768 window made with the show's own hints and fixed GL state, and the
// pixels of its back buffer, for tests that draw a frame and look at it.

#include <cstdint>
#include <vector>

#include "fitted_picture.h"
#include "rgb.h"

struct GLFWwindow;

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // as glReadPixels gives it: bottom row first

    // (x, y) in design pixels: origin top-left, y down, like the show's 2D drawing.
    Rgb at(int x, int y) const;
    // How many pixels of the rectangle [x0, x1) x [y0, y1) are within tol of c.
    int count(int x0, int y0, int x1, int y1, Rgb c, int tol = 2) const;
};

// Opens (once per process) the hidden window, makes its context current and sets the
// state start-up sets: culling, winding, black clear colour. Aborts the test on failure.
GLFWwindow* open_test_window();
// A second hidden window with a framebuffer of another size (one per size, kept open), its
// context made current with the same state: a full screen that did not switch the mode.
// open_test_window() makes the first one current again.
GLFWwindow* open_sized_test_window(int width, int height);
// demo_state as it is when the process starts.
void reset_demo_state();
Frame read_frame();
// The whole framebuffer of the current window, top row first.
RgbImage read_framebuffer(int width, int height);

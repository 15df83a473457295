#pragma once
// Asking the X server itself, through xwininfo, where a window is.

struct GLFWwindow;

struct ScreenPoint {
    int x = -9999;
    int y = -9999;
};

// Upper-left corner of the window's content area on the screen, after a round trip
// that makes sure our own requests have been carried out.
ScreenPoint x_window_position(GLFWwindow* window);

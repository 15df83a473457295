#pragma once
// The show's own window and scene, hidden, drawing the frames of a capture with the real
// render_frame and reading each back.

#include <string>

// glfwInit, the show's window with its hints (hidden), its context and the show's scene
// set-up; false with a message.
bool open_capture_window(std::string* error);
// Frame `frame` of the show (counted from its first) at `fps`: the timer held at its time.
void draw_capture_frame(long frame, int fps);
// The back buffer as RGB bytes, bottom row first, design_width x design_height.
void read_capture_frame(unsigned char* rgb);

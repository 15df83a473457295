#pragma once
// The show's own window and scene, hidden, drawing the frames of a capture with the real
// render_frame and reading each back.

#include <string>

// glfwInit, the show's window with its hints (hidden), its context and the show's scene
// set-up; false with a message.
bool open_capture_window(std::string* error);
// Frame `frame` of the show (counted from its first) at `fps`: the timer held at its time.
// A frame not `kept` (before the start) is drawn only as far as the show's state needs.
// False when it could not be drawn (the font texture could not be made).
[[nodiscard]] bool draw_capture_frame(long frame, int fps, bool kept);
// Starts reading the back buffer (BGRA, bottom row first, frame_size, capture/frame_size.h)
// into read-back slot `slot` (0 to frame_slots - 1, capture/frame_writer.h), whose previous
// frame must be written by then. Into a pixel buffer object when the driver has them, so
// that the drawing of the next frame need not wait for the copy.
void read_capture_frame(int slot);
// The pixels of the frame last read into `slot`, once they are there; they stay valid until
// the slot is read into again.
const unsigned char* capture_frame_pixels(int slot);

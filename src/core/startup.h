#pragma once
// Start-up in its fixed order, and the frame loop. Both end the process themselves.

void on_glfw_error(int code, const char* description);
// glfwInit on X11, whichever other window systems this GLFW could use; false without an X
// display.
bool start_glfw_on_x11();
void set_window_hints();  // the four hints the show's window is made with
// The show's window, its key callback and its context made current; false without one.
bool create_show_window();
[[noreturn]] void run_demo();

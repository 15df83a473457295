#pragma once
// Start-up in its fixed order, and the frame loop. Both end the process themselves.

void on_glfw_error(int code, const char* description);
void set_window_hints();    // the four hints the show's window is made with
void set_fixed_gl_state();  // culling and winding, set once for the whole run
// The show's window, its key callback and its context made current; false without one.
bool create_show_window();
[[noreturn]] void run_demo();

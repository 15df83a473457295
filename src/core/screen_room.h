#pragma once
// Room on the X screen for the video mode that full screen gives back to its monitor.

struct GLFWmonitor;

// Called just before and just after the switch into full screen on `monitor`: what it was
// in, and what the switch left it in.
void note_mode_before_full_screen(GLFWmonitor* monitor);
void note_mode_in_full_screen(GLFWmonitor* monitor);
// Called just before full screen is left on `monitor` (none: nothing to do). GLFW gives the
// monitor its mode back within the screen as it finds it, and cannot when that is too small.
void make_room_for_mode_before_full_screen(GLFWmonitor* monitor);

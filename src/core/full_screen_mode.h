#pragma once
// The primary monitor's video mode in full screen: switched to 1024 x 768 before the window
// manager is asked for full screen, and given back with room on the X screen for it.

struct GLFWmonitor;

// Just before full screen is asked for on `monitor`: notes the mode it is in, and switches it
// to its 1024 x 768 mode where it has one (GLFW then finds it switched already).
void switch_mode_for_full_screen(GLFWmonitor* monitor);
// Just after: notes the mode full screen left it in.
void note_mode_in_full_screen(GLFWmonitor* monitor);
// Just before full screen is left on `monitor` (none: nothing to do). A mode is given back
// within the X screen as it is then, which may have become too small for it.
void make_room_for_mode_before_full_screen(GLFWmonitor* monitor);
// Just after full screen is left, in which GLFW gave back a mode it switched itself: gives back
// the one switched here, unless the monitor has been given another from outside since.
void give_back_mode_switched_here();

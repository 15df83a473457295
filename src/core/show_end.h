#pragma once
// How the show ends: on Escape or a close request (status 0), or on SIGINT, SIGTERM or
// SIGHUP (ended by that signal); in every case with the screen's own video mode back first.

// Catches the three signals from here on, so the frame loop can end the show on them.
// Signals that the process was started with ignored stay ignored.
void catch_ending_signals();
// From here on an X error the window system reports is ignored, not fatal: GLFW's mode
// switches and restores may fail on a screen changed from outside, and the show goes on.
void ignore_x_errors();
// The signal caught since catch_ending_signals, or 0.
int ending_signal();
// Takes the window out of full screen, which gives the monitor back its own video mode,
// and waits until the X server has carried that out. Nothing else is torn down.
void give_screen_back();
// Ends the process with the screen given back: by the signal caught, or with status 0.
[[noreturn]] void end_show();

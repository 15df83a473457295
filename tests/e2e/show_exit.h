#pragma once
// How a run of the show ends, checked the same way everywhere: the status it ends with,
// within the time it is given, and not one byte printed on the way.

#include <string>

#include "desktop.h"
#include "show_run.h"

// The show ends with `status` within `seconds`, having printed nothing.
void expect_ends_with(const ShowProcess& show, int status, double seconds);
// The show ends as `end` says (an exit or a death by a signal) within `seconds`, having
// printed nothing.
void expect_ends_as(const ShowProcess& show, ProcessEnd end, double seconds);
// The show, asked to close its window (Escape, or the window manager), ends with `status`
// and prints nothing; when watched by the frame probe, the pass whose event polling asked
// it to close was its last frame, and it was gone within `own_seconds` on a machine that
// gives it a processor to itself: the time it took, scaled by the share of processor time
// the show got before (frame_probe.cpp), so that a loaded machine stretches neither.
// Unwatched, only the status and the silence count.
void expect_closed_show_ends_with(ShowRun& run, int status, double own_seconds);
// The same for a show sent an ending signal, which it must die of: the pass the signal
// came in may still finish its frame, no later one is drawn.
void expect_signalled_show_dies_of(ShowRun& run, int signal_number, double own_seconds);
// Focuses the show's window and presses `chord`: the show ends with 0 within a second,
// having printed nothing.
void expect_escape_ends_with_zero(ShowRun& run, const std::string& chord = "Escape");

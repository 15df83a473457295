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
// Focuses the show's window and presses `chord`: the show ends with 0 within a second,
// having printed nothing.
void expect_escape_ends_with_zero(ShowRun& run, const std::string& chord = "Escape");

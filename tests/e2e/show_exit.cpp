/*
 * Checks a show's end by its status and its output, with the narrower checks built on
 * expect_ends_as.
 */
#include "show_exit.h"

#include <gtest/gtest.h>

#include "keyboard.h"

void expect_ends_with(const ShowProcess& show, int status, double seconds) {
    expect_ends_as(show, exited_with(status), seconds);
}

void expect_ends_as(const ShowProcess& show, ProcessEnd end, double seconds) {
    // A wrong end does not stop the test here, so the output is still checked.
    EXPECT_EQ(wait_for_exit(show, seconds), end) << "within " << seconds << " s";
    EXPECT_EQ(printed_by(show), "");
}

void expect_escape_ends_with_zero(ShowRun& run, const std::string& chord) {
    SCOPED_TRACE("pressing " + chord);
    focus_window(run.desktop(), run.window());
    press_keys(run.desktop(), chord);
    expect_ends_with(run.show(), 0, 1.0);
}

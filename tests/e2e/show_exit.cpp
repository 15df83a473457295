#include "show_exit.h"

#include <gtest/gtest.h>

#include "keyboard.h"

void expect_ends_with(const ShowProcess& show, int status, double seconds) {
    EXPECT_EQ(wait_for_exit(show, seconds), status) << "within " << seconds << " s";
    EXPECT_EQ(printed_by(show), "");
}

void expect_escape_ends_with_zero(ShowRun& run, const std::string& chord) {
    SCOPED_TRACE("pressing " + chord);
    focus_window(run.desktop(), run.window());
    press_keys(run.desktop(), chord);
    expect_ends_with(run.show(), 0, 1.0);
}

#include "show_exit.h"

#include <gtest/gtest.h>

#include "drawn_frames.h"
#include "keyboard.h"

void expect_ends_with(const ShowProcess& show, int status, double seconds) {
    expect_ends_as(show, exited_with(status), seconds);
}

void expect_ends_as(const ShowProcess& show, ProcessEnd end, double seconds) {
    EXPECT_EQ(wait_for_exit(show, seconds), end) << "within " << seconds << " s";
    EXPECT_EQ(printed_by(show), "");
}

namespace {
void expect_end(ShowRun& run, ProcessEnd how, double own_seconds, int frames_after) {
    expect_ends_as(run.show(), how, kGiveUpAfter);
    if (run.frames_file().empty()) return;
    const DrawnEnd end = drawn_end(run.frames_file());
    ASSERT_GT(end.closed_in_frame, 0) << "the show never saw the end coming";
    EXPECT_LE(end.frames_after_close, frames_after) << "frames drawn after the end was seen";
    EXPECT_GE(end.own_seconds_to_exit, 0.0) << "the show's exit was not seen";
    EXPECT_LT(end.own_seconds_to_exit, own_seconds) << "of its own time from the end to its exit";
}
}  // namespace

void expect_closed_show_ends_with(ShowRun& run, int status, double own_seconds) {
    expect_end(run, exited_with(status), own_seconds, 0);
}

void expect_signalled_show_dies_of(ShowRun& run, int signal_number, double own_seconds) {
    expect_end(run, killed_by(signal_number), own_seconds, 1);
}

void expect_escape_ends_with_zero(ShowRun& run, const std::string& chord) {
    SCOPED_TRACE("pressing " + chord);
    focus_window(run.desktop(), run.window());
    press_keys(run.desktop(), chord);
    expect_closed_show_ends_with(run, 0, 1.0);
}

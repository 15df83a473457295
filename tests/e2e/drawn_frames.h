#pragma once
// The frames the real show drew, as the frame probe (frame_probe.cpp, preloaded into it)
// wrote them down at each swap: the show's own clock for the frame and a summary of each
// row of the picture it was about to present. Judging the show by these rather than by
// screenshots cannot miss a moment however loaded the machine: a frame is written down
// whenever it is drawn, and a moment the show never drew is one no viewer saw either.

#include <cstdint>
#include <string>
#include <vector>

#include "rgb.h"

// The file's layout, shared with the probe: per frame a header, then `rows` summaries,
// top row first. Native byte order; the probe and the test run on one machine.
struct FrameRecordHeader {
    std::uint32_t number;  // 1 for the show's first frame
    std::uint32_t rows;    // 0 once the frame is past the span asked for
    double time;           // the last glfwGetTime the show read before this frame's swap
};
// Two records of the show's end follow the frames, with `rows` set to these marks: the
// close, written once by the first event polling after which the window is asked to close
// (`number` the frame of that pass, `time` as for a frame), and the exit, written as the
// process exits (`time` the seconds since the close as on a machine that gives the show
// a processor to itself; frame_probe.cpp says how that is worked out).
inline constexpr std::uint32_t kCloseMark = 0xfffffffe;
inline constexpr std::uint32_t kExitMark = 0xffffffff;
struct RowRecord {
    std::uint8_t r, g, b;  // the row's leftmost pixel
    std::uint8_t uniform;  // 1 when every pixel of the row has that colour
};

struct DrawnRow {
    Rgb colour;
    bool uniform;
};
struct DrawnFrame {
    int number = 0;
    double time = 0;
    std::vector<DrawnRow> rows;
};

struct DrawnEnd {
    int closed_in_frame = 0;          // the pass whose event polling asked the window to close
    int frames_after_close = 0;       // frames drawn after that pass: none, by design
    double own_seconds_to_exit = -1;  // from the close to the exit; -1 when it never exited
};

// The environment that makes the show write its frames to `file`, rows and all for the
// frames within `seconds` of its first one, for launch_show.
std::string frame_probe_environment(const std::string& file, double seconds);
// Every whole frame written to `file` so far.
std::vector<DrawnFrame> drawn_frames(const std::string& file);
// How the show written to `file` ended.
DrawnEnd drawn_end(const std::string& file);
// Waits until the show has drawn a frame at least `seconds` after its first one; every
// frame written by then, or those written so far after `give_up_after`.
std::vector<DrawnFrame> wait_for_drawn_frames(const std::string& file, double seconds,
                                              double give_up_after);

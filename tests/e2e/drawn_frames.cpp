/*
 * Builds the environment that makes the show log its frames, and turns the binary log back into
 * frames and an account of the ending. Both readers walk the records through one shared loop,
 * which loads the file afresh on each call, so a log that is still growing can be read repeatedly.
 * Waiting is a polling loop over the frame reader.
 */
#include "drawn_frames.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "desktop.h"

std::string frame_probe_environment(const std::string& file, double seconds) {
    char span[32];
    std::snprintf(span, sizeof span, "%.3f", seconds);
    return preload_environment(FRAME_PROBE) + " FRAME_PROBE_FILE=" + file +
           " FRAME_PROBE_SECONDS=" + span;
}

namespace {
// Every whole record of `file` in turn, given to `take` with its rows (none for a mark).
template <typename Take>
void each_record(const std::string& file, Take take) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t at = 0;
    // The last record may still be being written: only whole ones count.
    while (at + sizeof(FrameRecordHeader) <= bytes.size()) {
        FrameRecordHeader header;
        std::memcpy(&header, bytes.data() + at, sizeof header);
        // A mark sits in the field that otherwise counts rows, so it has to be recognised first:
        // taken as a count near 2^32, it would put the record's end past the file and stop the
        // walk there.
        const bool mark = header.rows == kCloseMark || header.rows == kExitMark;
        const std::size_t rows = mark ? 0 : header.rows;
        // With a 16-byte header and 4 bytes a row, a frame of 768 rows takes 16 + 3072 = 3088
        // bytes.
        const std::size_t end = at + sizeof header + rows * sizeof(RowRecord);
        if (end > bytes.size()) break;
        take(header, bytes.data() + at + sizeof header);
        at = end;
    }
}
}  // namespace

std::vector<DrawnFrame> drawn_frames(const std::string& file) {
    std::vector<DrawnFrame> frames;
    each_record(file, [&frames](const FrameRecordHeader& header, const char* rows) {
        if (header.rows == kCloseMark || header.rows == kExitMark) return;
        DrawnFrame frame;
        frame.number = static_cast<int>(header.number);
        frame.time = header.time;
        for (std::size_t i = 0; i < header.rows; ++i) {
            RowRecord row;
            std::memcpy(&row, rows + i * sizeof row, sizeof row);
            frame.rows.push_back({{row.r, row.g, row.b}, row.uniform != 0});
        }
        frames.push_back(std::move(frame));
    });
    return frames;
}

DrawnEnd drawn_end(const std::string& file) {
    DrawnEnd end;
    each_record(file, [&end](const FrameRecordHeader& header, const char*) {
        if (header.rows == kCloseMark) {
            end.closed_in_frame = static_cast<int>(header.number);
        } else if (header.rows == kExitMark) {
            end.own_seconds_to_exit = header.time;
        } else if (end.closed_in_frame > 0) {
            // Relies on file order: closed_in_frame is still 0 for the frames recorded ahead of
            // the close mark.
            ++end.frames_after_close;
        }
    });
    return end;
}

std::vector<DrawnFrame> wait_for_drawn_frames(const std::string& file, double seconds,
                                              double give_up_after) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(give_up_after);
    for (;;) {
        std::vector<DrawnFrame> frames = drawn_frames(file);
        // The span runs from the first recorded frame, not from this call: with that frame at 0.4
        // and `seconds` 3, a frame at 3.4 or later ends the wait.
        if (!frames.empty() && frames.back().time - frames.front().time >= seconds) return frames;
        if (std::chrono::steady_clock::now() >= deadline) return frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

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

std::vector<DrawnFrame> drawn_frames(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<DrawnFrame> frames;
    std::size_t at = 0;
    // The last record may still be being written: only whole ones count.
    while (at + sizeof(FrameRecordHeader) <= bytes.size()) {
        FrameRecordHeader header;
        std::memcpy(&header, bytes.data() + at, sizeof header);
        const std::size_t end = at + sizeof header + header.rows * sizeof(RowRecord);
        if (end > bytes.size()) break;
        DrawnFrame frame;
        frame.number = static_cast<int>(header.number);
        frame.time = header.time;
        for (std::size_t i = 0; i < header.rows; ++i) {
            RowRecord row;
            std::memcpy(&row, bytes.data() + at + sizeof header + i * sizeof row, sizeof row);
            frame.rows.push_back({{row.r, row.g, row.b}, row.uniform != 0});
        }
        frames.push_back(std::move(frame));
        at = end;
    }
    return frames;
}

std::vector<DrawnFrame> wait_for_drawn_frames(const std::string& file, double seconds,
                                              double give_up_after) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(give_up_after);
    for (;;) {
        std::vector<DrawnFrame> frames = drawn_frames(file);
        if (!frames.empty() && frames.back().time - frames.front().time >= seconds) return frames;
        if (std::chrono::steady_clock::now() >= deadline) return frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

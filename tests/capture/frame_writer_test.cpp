// The frame writer while its encoder is behind: the drawing waits for a free slot asleep, waking
// ten times a second at most to look for a stop, and never spins. A wait that mixes clocks (a
// deadline on the monotonic clock handed to a wait that counts on the wall clock, which takes
// it for long past) would return at once, round after round, a core's worth of them; the
// other way round (a wall-clock deadline to a monotonic wait) it would hold for decades.
// Counted in rounds against the time they took, not timed: each round lasts a tenth of a
// second at least however busy the machine is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "capture/encoder.h"
#include "capture/frame_size.h"
#include "capture/frame_writer.h"

namespace {
double monotonic_now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

TEST(FrameWriter, WaitsForAnEncoderThatIsBehindAsleep) {
    // An encoder that reads nothing: the pipe fills with the first frame and stays full.
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    // Shared with a thread that never returns when the wait is wrong: freed only at the end.
    auto* encoder = new Encoder;
    encoder->video_fd = pipe_fds[1];
    auto* writer = new FrameWriter;
    ASSERT_TRUE(start_frame_writer(writer, encoder, false));
    const auto* frame = new std::vector<unsigned char>(
        static_cast<std::size_t>(frame_size.width) * frame_size.height * 4, 0x40);
    const std::atomic<int> go{0};
    for (int i = 0; i < frame_slots; ++i) {
        ASSERT_EQ(next_frame_slot(writer, &go), i);
        queue_frame(writer, frame->data());
    }

    // The next slot: waited for until told to stop, on a thread of its own.
    auto* stop = new std::atomic<int>{0};
    auto done = std::make_shared<std::promise<std::pair<int, double>>>();
    std::future<std::pair<int, double>> result = done->get_future();
    std::thread([done, writer, stop] {
        const double start = monotonic_now();
        const int slot = next_frame_slot(writer, stop);
        done->set_value({slot, monotonic_now() - start});
    }).detach();
    // Three rounds at least, then the stop.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        pthread_mutex_lock(&writer->lock);
        const long rounds = writer->slot_waits;
        pthread_mutex_unlock(&writer->lock);
        if (rounds >= 3 || std::chrono::steady_clock::now() > give_up) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    *stop = SIGTERM;
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the wait never looked at the stop again";
    const auto [slot, waited] = result.get();
    EXPECT_EQ(slot, -1);
    pthread_mutex_lock(&writer->lock);
    const long rounds = writer->slot_waits;
    pthread_mutex_unlock(&writer->lock);
    EXPECT_GE(rounds, 3);
    EXPECT_LE(rounds, waited / 0.1 + 1.0) << rounds << " rounds in " << waited << " s";

    // The writer thread is still in its write of the first frame: the pipe closed ends it,
    // with EPIPE as in capture, which takes no SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    close(pipe_fds[0]);
    EXPECT_FALSE(finish_frame_writer(writer));
    close(pipe_fds[1]);
    delete writer;
    delete encoder;
    delete frame;
    delete stop;
}
}  // namespace

// What a capture killed outright (SIGKILL, the OOM killer) leaves beside OUTPUT, its hidden
// temporary and its spans' directory, is removed by the next capture to the same OUTPUT;
// what a capture still running has there is never removed, nor what is not a capture's, and
// a capture to an OUTPUT that another is writing refuses to start.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "capture_process.h"
#include "process_end.h"
#include "processes.h"
#include "scratch_dir.h"

namespace {
using Clock = std::chrono::steady_clock;

// Polls `reached` every 20 ms for up to two minutes.
template <typename F>
bool wait_until(F reached) {
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < deadline) {
        if (reached()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::set<std::string> names_in(const ScratchDir& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        names.insert(e.path().filename().string());
    return names;
}

// The hidden names beside k.mp4 that a capture to it makes: mkstemp's six characters after
// the tag.
std::set<std::string> hidden_beside_output(const ScratchDir& dir) {
    std::set<std::string> hidden;
    for (const std::string& name : names_in(dir))
        for (const std::string prefix : {".k.mp4.capture-", ".k.mp4.spans-"})
            if (name.rfind(prefix, 0) == 0 && name.size() == prefix.size() + 6) hidden.insert(name);
    return hidden;
}

std::uintmax_t bytes_in(const ScratchDir& dir) {
    std::uintmax_t bytes = 0;
    std::error_code ignored;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path, ignored))
        if (e.is_regular_file(ignored)) bytes += e.file_size(ignored);
    return bytes;
}

// Ten minutes of the show to k.mp4 in three spans (in one process when emulated), a minute's
// work at least, until it has made its hidden names and written into them.
RunningCapture start_long_capture(const ScratchDir& dir) {
    RunningCapture run =
        start_capture(capture_call({"--jobs", "3", "--seconds", "600", dir / "k.mp4"}));
    const std::size_t names = capture_is_emulated() ? 1 : 2;
    EXPECT_TRUE(wait_until([&] {
        return hidden_beside_output(dir).size() == names && bytes_in(dir) > 100000;
    })) << "the capture made no hidden names, or wrote nothing into them";
    return run;
}

std::vector<ChildProcess> descendants_of(pid_t pid) {
    std::vector<ChildProcess> all = children_of(pid);
    for (std::size_t i = 0; i < all.size(); ++i)
        for (const ChildProcess& child : children_of(all[i].pid)) all.push_back(child);
    return all;
}

CaptureEnd short_capture_to_k(const ScratchDir& dir) {
    return run_capture(capture_call({"--jobs", "1", "--seconds", "0.2", dir / "k.mp4"}));
}

TEST(CaptureLeftovers, OfAKilledCaptureAreRemovedByTheNextOneToTheSameOutput) {
    ScratchDir dir;
    // Not a capture's to k.mp4, though they look alike: another OUTPUT's, and a user's name.
    const std::set<std::string> others = {".other.mp4.capture-AbCdEf", ".k.mp4.capture-old",
                                          ".k.mp4.spans-AbCdEfG"};
    for (const std::string& name : others) std::ofstream(dir / name) << "kept";

    RunningCapture killed = start_long_capture(dir);
    const std::set<std::string> left = hidden_beside_output(dir);
    const std::vector<ChildProcess> helpers = descendants_of(killed.pid);
    kill(killed.pid, SIGKILL);
    EXPECT_EQ(wait_capture(&killed).how, killed_by(SIGKILL));
    // Its helpers follow it (each is told to by the kernel); what they wrote stays.
    EXPECT_TRUE(wait_until([&] {
        for (const ChildProcess& helper : helpers)
            if (process_exists(helper.pid)) return false;
        return true;
    }));
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(hidden_beside_output(dir), left) << "SIGKILL leaves them, or nothing is tested";

    const CaptureEnd next = short_capture_to_k(dir);
    EXPECT_EQ(next.how, exited_with(0)) << next.err;
    EXPECT_EQ(next.err, "");
    std::set<std::string> expected = others;
    expected.insert("k.mp4");
    EXPECT_EQ(names_in(dir), expected);
}

// Two captures to one OUTPUT would each replace the other's: the second refuses at once, in
// one line naming the first's process, before it starts anything (here it would have to
// start ffmpeg and Xvfb, which its PATH has not), and leaves the first's hidden names, and
// the OUTPUT there was before, as they are.
TEST(CaptureLeftovers, OfACaptureStillRunningMakeAnotherToTheSameOutputRefuse) {
    ScratchDir dir;
    std::ofstream(dir / "k.mp4") << "an earlier capture";
    RunningCapture running = start_long_capture(dir);
    const std::set<std::string> its_own = hidden_beside_output(dir);
    ASSERT_FALSE(its_own.empty());

    CaptureCall second = capture_call_without_display({"--seconds", "0.2", dir / "k.mp4"});
    second.env = {{"PATH", dir / "nothing"}};
    const CaptureEnd refused = run_capture(second);
    EXPECT_EQ(refused.how, exited_with(1));
    EXPECT_EQ(refused.err, "capture: " + (dir / "k.mp4") +
                               " is being written by another capture, process " +
                               std::to_string(running.pid) + "\n");
    std::set<std::string> expected = its_own;
    expected.insert("k.mp4");
    EXPECT_EQ(names_in(dir), expected) << "the running capture's hidden names were removed";
    std::ifstream earlier(dir / "k.mp4");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "an earlier capture");
    int status = 0;
    EXPECT_EQ(waitpid(running.pid, &status, WNOHANG), 0) << "the running capture ended";

    // It goes on to its own end, and removes its own names then.
    kill(running.pid, SIGTERM);
    const CaptureEnd end = wait_capture(&running);
    EXPECT_EQ(end.how, killed_by(SIGTERM));
    EXPECT_EQ(end.err,
              "capture: interrupted by SIGTERM; " + (dir / "k.mp4") + " was not written\n");
    EXPECT_EQ(names_in(dir), std::set<std::string>{"k.mp4"});
}
}  // namespace

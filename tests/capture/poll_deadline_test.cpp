// Capture's tenth-of-a-second waits count on the monotonic clock, the deadline and the wait
// alike: a deadline on the wall clock would be decades away on the monotonic one and hold
// the wait for good; a wait on the wall clock would take a monotonic deadline as long past
// and spin. Each gives up no sooner than a tenth of a second after it began.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "capture/poll_deadline.h"

namespace {
double monotonic_now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double seconds_of(const timespec& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

TEST(PollDeadline, IsATenthOfASecondOnTheMonotonicClock) {
    const double before = monotonic_now();
    const double deadline = seconds_of(a_tenth_of_a_second_from_now());
    const double after = monotonic_now();
    EXPECT_GE(deadline, before + 0.1 - 1e-9);
    EXPECT_LE(deadline, after + 0.1 + 1e-9);
}

// Runs `wait` on a thread of its own and gives the monotonic seconds it took, or -1 when it
// has not returned within a minute (the thread is then left to it).
template <typename F>
double seconds_waited(F wait) {
    auto done = std::make_shared<std::promise<double>>();
    std::future<double> took = done->get_future();
    std::thread([done, wait] {
        const double start = monotonic_now();
        wait();
        done->set_value(monotonic_now() - start);
    }).detach();
    if (took.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return -1.0;
    return took.get();
}

TEST(PollDeadline, ALockHeldElsewhereIsGivenUpAfterATenth) {
    static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    static std::atomic<bool> taken{true};
    pthread_mutex_lock(&lock);
    const double waited = seconds_waited([] { taken = lock_within_a_tenth_of_a_second(&lock); });
    ASSERT_NE(waited, -1.0) << "never gave up";
    EXPECT_GE(waited, 0.1 - 1e-3) << "gave up at once";
    EXPECT_FALSE(taken);
    pthread_mutex_unlock(&lock);
    EXPECT_TRUE(lock_within_a_tenth_of_a_second(&lock));
    pthread_mutex_unlock(&lock);
}

TEST(PollDeadline, AConditionNeverSignalledIsGivenUpAfterATenth) {
    static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
    const double waited = seconds_waited([] {
        pthread_mutex_lock(&lock);
        wait_a_tenth_of_a_second_at_most(&changed, &lock);
        pthread_mutex_unlock(&lock);
    });
    ASSERT_NE(waited, -1.0) << "never gave up";
    EXPECT_GE(waited, 0.1 - 1e-3) << "gave up at once";
}
}  // namespace

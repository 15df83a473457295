#pragma once
// The waits of capture's that a stop must be able to break off: each gives up after a
// tenth of a second, so that its caller looks again. They count on the monotonic clock,
// which a step of the wall clock (NTP setting it, a suspended laptop woken) leaves alone:
// on the wall clock a step back would hold a wait, and with it a stop, for as long.

#include <pthread.h>
#include <time.h>

inline constexpr clockid_t poll_clock = CLOCK_MONOTONIC;

// A tenth of a second from now on poll_clock.
inline timespec a_tenth_of_a_second_from_now() {
    timespec until{};
    clock_gettime(poll_clock, &until);
    until.tv_nsec += 100'000'000;
    if (until.tv_nsec >= 1'000'000'000) {
        until.tv_nsec -= 1'000'000'000;
        ++until.tv_sec;
    }
    return until;
}

// True when the lock was taken within a tenth of a second.
inline bool lock_within_a_tenth_of_a_second(pthread_mutex_t* lock) {
    const timespec until = a_tenth_of_a_second_from_now();
    return pthread_mutex_clocklock(lock, poll_clock, &until) == 0;
}

// Waits for `changed` with `lock` held, a tenth of a second at most.
inline void wait_a_tenth_of_a_second_at_most(pthread_cond_t* changed, pthread_mutex_t* lock) {
    const timespec until = a_tenth_of_a_second_from_now();
    pthread_cond_clockwait(changed, lock, poll_clock, &until);
}

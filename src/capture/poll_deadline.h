#pragma once
// A tenth of a second from now on the realtime clock, as pthread's timed waits take it:
// capture's waits that a stop must be able to break off wake this often to look.

#include <time.h>

inline timespec a_tenth_of_a_second_from_now() {
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += 100'000'000;
    if (until.tv_nsec >= 1'000'000'000) {
        until.tv_nsec -= 1'000'000'000;
        ++until.tv_sec;
    }
    return until;
}

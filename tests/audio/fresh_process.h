#pragma once
// Every test of the sound side starts from the record the show starts from.
//
// The show has one AudioOutput and one audio thread for its whole life: nothing stops that
// thread, and its loop owns the record's PulseAudio objects until the process ends. Two
// tests in one process would share both, and a second start would set another thread
// iterating the same loop. So each test's body runs in a child forked from a test process
// that never touches the record, and ends with it, audio thread and all, the way the show
// ends.

#include <functional>

// True when audio_output holds what it holds at process start.
bool audio_output_untouched();
// Runs `body` in a fresh child; its failed checks, printed by the child, fail the test.
void in_fresh_process(const std::function<void()>& body);

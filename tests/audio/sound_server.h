#pragma once
// A PulseAudio daemon of the test's own, with the rig's null sink show_sink at 48000 Hz.
// ctest runs tests side by side: a shared server would mix their streams into one sink.

#include <string>

// Starts a daemon for the running test and points PULSE_SERVER at it. False on failure.
bool start_own_sound_server();
// Stops the daemon started for the running test.
void stop_own_sound_server();
// Points PULSE_SERVER at a socket nobody listens on, so that every connection is refused.
void use_absent_sound_server();

// Server name for libpulse calls of the test itself (capture, introspection).
std::string own_sound_server();

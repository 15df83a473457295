#pragma once
// The native show as the timeline's host (core/show_host.h): the show's time from GLFW's
// timer, and the music begun on the PulseAudio stream when the show starts.

struct ShowHost;

extern const ShowHost native_host;

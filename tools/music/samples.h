#pragma once
// The instruments' raw sounds, synthesised as 8-bit sample points.
//
// Only IEEE arithmetic (+ - * /, exact rounding) and an integer noise generator are used,
// never libm's transcendental functions, whose last bits differ between C libraries and
// processors: the committed module must come out byte for byte the same on every build host.

#include <cstdint>
#include <vector>

using SamplePoints = std::vector<std::int8_t>;

// sin(2π·turns), exact to well below the 8-bit step.
double sine_turns(double turns);

// A sine whose pitch falls from a click to a low thump while it dies away; it fades to
// silence at its end so the note stops without a click.
SamplePoints kick_drum(int rate);
// A short tone body under a longer burst of brightened noise, faded to silence at its end.
SamplePoints snare_drum(int rate);
// High-passed white noise meant to be looped whole and shaped by the volume envelope.
SamplePoints hat_noise(int points);

// Single cycles for forward loops. Each is free of DC, so the loop itself never clicks
// and an envelope can bring it in and out without a thump.
SamplePoints band_limited_saw(int points, int harmonics);
SamplePoints pulse_wave(int points, int high_points);
SamplePoints square_wave(int points);

#include "samples.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Scales a sound so its loudest point is full scale and rounds it to 8 bits.
SamplePoints to_points(const std::vector<double>& wave) {
    double peak = 0.0;
    for (double v : wave) peak = std::max(peak, std::abs(v));
    SamplePoints out;
    out.reserve(wave.size());
    for (double v : wave) {
        const long q = std::lround(peak > 0.0 ? v / peak * 127.0 : 0.0);
        out.push_back(static_cast<std::int8_t>(std::clamp(q, -128L, 127L)));
    }
    return out;
}

// A linear ramp down over the last points: a one-shot sample that ends on a non-zero
// point would click when the player runs off its end.
void fade_out_tail(std::vector<double>& wave, int points) {
    const int n = static_cast<int>(wave.size());
    for (int i = 0; i < points && i < n; ++i) {
        wave[n - 1 - i] *= static_cast<double>(i) / points;
    }
}

// xorshift32: the same noise on every host, unlike std::rand or the distributions.
struct Noise {
    std::uint32_t state = 0x2545F491u;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

}  // namespace

double sine_turns(double turns) {
    double x = turns - std::floor(turns);
    // Folded into a quarter turn either side of zero, where the series converges fast.
    if (x > 0.75) {
        x -= 1.0;
    } else if (x > 0.25) {
        x = 0.5 - x;
    }
    const double t = kTwoPi * x;
    const double t2 = t * t;
    // clang-format off
    return t * (1.0 - t2 / 6.0 * (1.0 - t2 / 20.0 * (1.0 - t2 / 42.0 * (1.0 - t2 / 72.0 *
                (1.0 - t2 / 110.0)))));
    // clang-format on
}

SamplePoints kick_drum(int rate) {
    const int n = rate * 11 / 100;  // 110 ms
    std::vector<double> wave(n);
    double phase = 0.0;
    double sweep = 1.0;  // falls from 1 towards 0: the pitch drop
    double level = 1.0;
    for (int i = 0; i < n; ++i) {
        const double hz = 46.0 + 220.0 * sweep;
        wave[i] = level * sine_turns(phase);
        phase += hz / rate;
        sweep *= 0.9935;
        level *= 0.998;
    }
    fade_out_tail(wave, n / 6);
    return to_points(wave);
}

SamplePoints snare_drum(int rate) {
    const int n = rate * 8 / 100;  // 80 ms
    std::vector<double> wave(n);
    Noise noise;
    double phase = 0.0;
    double body = 1.0;
    double hiss = 1.0;
    double previous = 0.0;
    for (int i = 0; i < n; ++i) {
        const double white = noise.next();
        // Taking away part of the previous value tilts the noise towards the top end.
        const double bright = white - 0.6 * previous;
        previous = white;
        wave[i] = 0.55 * body * sine_turns(phase) + 0.6 * hiss * bright;
        phase += (185.0 - 25.0 * (1.0 - body)) / rate;
        body *= 0.9965;
        hiss *= 0.99965;
    }
    fade_out_tail(wave, n / 4);
    return to_points(wave);
}

SamplePoints hat_noise(int points) {
    std::vector<double> white(points);
    Noise noise;
    for (double& v : white) v = noise.next();
    // The difference wraps round, so the loop seam is as noisy as the rest and no louder.
    std::vector<double> wave(points);
    for (int i = 0; i < points; ++i) wave[i] = white[i] - white[(i + points - 1) % points];
    return to_points(wave);
}

SamplePoints band_limited_saw(int points, int harmonics) {
    std::vector<double> wave(points);
    for (int i = 0; i < points; ++i) {
        double v = 0.0;
        for (int k = 1; k <= harmonics; ++k) {
            v += sine_turns(static_cast<double>(k) * i / points) / k;
        }
        wave[i] = v;
    }
    return to_points(wave);
}

SamplePoints pulse_wave(int points, int high_points) {
    // Levels that average to zero: the narrow part high, the rest low.
    const double high = 1.0 - static_cast<double>(high_points) / points;
    const double low = -static_cast<double>(high_points) / points;
    std::vector<double> wave(points);
    for (int i = 0; i < points; ++i) wave[i] = i < high_points ? high : low;
    return to_points(wave);
}

SamplePoints square_wave(int points) { return pulse_wave(points, points / 2); }

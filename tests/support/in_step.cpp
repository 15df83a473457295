#include "in_step.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <pulse/simple.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include "audio/module_player.h"
#include "base/assets.h"
#include "base/demo_state.h"
#include "gl_window.h"
#include "render/cube.h"
#include "render/projection.h"

namespace {

double monotonic_now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979;

// What is read back of the picture: the columns of the middle of the cube (which it covers
// in every pose), from the top edge, where the upper bar hangs, to the bottom of that
// middle.
constexpr int kStripX = 430, kStripWidth = 164;
constexpr int kCubeTop = 300, kStripHeight = 468;
constexpr int kCubeRows = kStripHeight - kCubeTop;

struct Pixel {
    int r, g, b;
};

struct SeenFrame {
    double after = 0;  // the poll before the one that saw it started here, seeing the old one
    double by = 0;     // the poll that saw it first had ended here
    int kept = -1;     // its pixels in Recording::images, if kept
};

struct Recording {
    std::vector<SeenFrame> frames;
    std::vector<std::vector<std::uint32_t>> images;  // kStripWidth x kStripHeight, top row first
    double curtain_seen = 0;                         // `by` of the first frame with a bar
    std::vector<float> samples;                      // the sink's monitor, interleaved stereo
    struct Chunk {
        long end_frame;
        double arrival;
        double latency;  // the server's word: the next frame to read was heard this long ago
    };
    std::vector<Chunk> chunks;
};

Pixel pixel_at(const std::vector<std::uint32_t>& image, int x, int y) {
    const std::uint32_t p = image[static_cast<std::size_t>(y) * kStripWidth + x];
    return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
            static_cast<int>(p & 0xff)};
}

// The bars' colour, (sin a, 0, cos a) for bars of 384 a rows: blue towards purple, with far
// more blue than the background's (77, 0, 77).
bool bar_coloured(Pixel p) { return p.g == 0 && p.b > 120; }

// Rows from the top that are the upper bar: one colour across, the bar's.
int bar_rows(const std::vector<std::uint32_t>& image) {
    const Pixel top = pixel_at(image, 0, 0);
    if (!bar_coloured(top)) return 0;
    int rows = 0;
    for (; rows < kStripHeight; ++rows) {
        for (int x = 0; x < kStripWidth; ++x) {
            const Pixel p = pixel_at(image, x, rows);
            if (p.r != top.r || p.g != top.g || p.b != top.b) return rows;
        }
    }
    return rows;
}

// The curtain opening over the main scene, with the cube's middle clear of the bar.
bool opening_with_cube(const std::vector<std::uint32_t>& image) {
    const int rows = bar_rows(image);
    if (rows < 8 || rows >= kCubeTop - 8) return false;
    const Pixel middle = pixel_at(image, kStripWidth / 2, kCubeTop + kCubeRows / 2);
    return middle.r + middle.g + middle.b > 0;
}

void poll_picture(const std::string& display, int left, int top,
                  const std::vector<double>& checks_at, std::atomic<bool>& stop,
                  std::atomic<bool>& polling, Recording& rec) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) {
        polling = true;
        return;
    }
    const Window root = DefaultRootWindow(d);
    std::vector<std::uint32_t> last, now(static_cast<std::size_t>(kStripWidth) * kStripHeight);
    double previous_start = monotonic_now();
    int opening_kept = 0;
    std::vector<int> kept_at(checks_at.size(), 0);
    while (!stop) {
        const double start = monotonic_now();
        XImage* image =
            XGetImage(d, root, left + kStripX, top, kStripWidth, kStripHeight, AllPlanes, ZPixmap);
        const double end = monotonic_now();
        polling = true;
        if (!image) continue;
        // The screen's 24-bit depth comes 32 bits a pixel: its rows copied as they are.
        for (int y = 0; y < kStripHeight; ++y) {
            std::uint32_t* row = &now[static_cast<std::size_t>(y) * kStripWidth];
            if (image->bits_per_pixel == 32) {
                std::memcpy(row,
                            image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                            kStripWidth * sizeof(std::uint32_t));
                for (int x = 0; x < kStripWidth; ++x) row[x] &= 0xffffffu;
            } else {
                for (int x = 0; x < kStripWidth; ++x)
                    row[x] = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xffffffu;
            }
        }
        XDestroyImage(image);
        if (now != last) {
            SeenFrame seen{previous_start, end, -1};
            bool keep = false;
            if (rec.curtain_seen == 0 && bar_rows(now) > 0) rec.curtain_seen = end;
            if (rec.curtain_seen != 0) {
                if (opening_kept < 40 && opening_with_cube(now)) {
                    ++opening_kept;
                    keep = true;
                }
                for (std::size_t i = 0; i < checks_at.size(); ++i) {
                    const double at = end - rec.curtain_seen - checks_at[i];
                    if (at > -0.25 && at < 0.25 && kept_at[i] < 30) {
                        ++kept_at[i];
                        keep = true;
                    }
                }
            }
            if (keep) {
                seen.kept = static_cast<int>(rec.images.size());
                rec.images.push_back(now);
            }
            rec.frames.push_back(seen);
            last = now;
        }
        previous_start = start;
    }
    XCloseDisplay(d);
}

void record_music(const std::string& server, std::atomic<bool>& stop, std::atomic<bool>& recording,
                  Recording& rec) {
    const pa_sample_spec format = {PA_SAMPLE_FLOAT32LE, kRate, 2};
    // Small fragments, so that each arrives soon after the sink has played it.
    constexpr int kChunkFrames = 120;
    const pa_buffer_attr attr = {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX, kChunkFrames * 8};
    pa_simple* s = pa_simple_new(server.c_str(), "in step", PA_STREAM_RECORD, "show_sink.monitor",
                                 "in step", &format, nullptr, &attr, nullptr);
    recording = true;
    if (!s) return;
    float chunk[2 * kChunkFrames];
    while (!stop) {
        if (pa_simple_read(s, chunk, sizeof chunk, nullptr) < 0) break;
        const double arrival = monotonic_now();
        const pa_usec_t latency = pa_simple_get_latency(s, nullptr);
        rec.samples.insert(rec.samples.end(), chunk, chunk + 2 * kChunkFrames);
        rec.chunks.push_back({static_cast<long>(rec.samples.size() / 2), arrival,
                              static_cast<double>(latency) * 1e-6});
    }
    pa_simple_free(s);
}

// ---- The cube drawn at chosen times, matched against what was read back ----

struct CubeMatcher {
    std::vector<std::uint32_t> drawn;

    CubeMatcher() {
        open_test_window();
        reset_demo_state();
        demo_state.cube_mesh = build_cube_mesh();
        glEnable(GL_SCISSOR_TEST);
        glScissor(kStripX, design_height - kStripHeight, kStripWidth, kCubeRows);
        drawn.resize(static_cast<std::size_t>(kStripWidth) * kCubeRows);
    }
    ~CubeMatcher() { glDisable(GL_SCISSOR_TEST); }

    // How far the cube's middle at show time t is from the one in `image`.
    long distance(double t, const std::vector<std::uint32_t>& image) {
        demo_state.time_now = static_cast<float>(t);
        glClearColor(0.3f, 0.0f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        set_perspective_projection(design_width, design_height);
        gluLookAt(0.0, 0.0, -4.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
        render_cube();
        glReadPixels(kStripX, design_height - kStripHeight, kStripWidth, kCubeRows, GL_BGRA,
                     GL_UNSIGNED_BYTE, drawn.data());
        long sum = 0;
        for (int y = 0; y < kCubeRows; ++y) {
            // OpenGL's rows run from the bottom.
            const std::uint32_t* mine =
                &drawn[static_cast<std::size_t>(kCubeRows - 1 - y) * kStripWidth];
            const std::uint32_t* theirs =
                &image[static_cast<std::size_t>(kCubeTop + y) * kStripWidth];
            for (int x = 0; x < kStripWidth; ++x)
                for (int shift = 0; shift < 24; shift += 8)
                    sum += std::abs(static_cast<int>((mine[x] >> shift) & 0xff) -
                                    static_cast<int>((theirs[x] >> shift) & 0xff));
        }
        return sum;
    }

    // The show time in [from, to] whose cube is nearest the image, by a grid of `step`
    // refined twice around its best.
    double find(const std::vector<std::uint32_t>& image, double from, double to, double step,
                long* best_distance) {
        double best = from;
        long least = std::numeric_limits<long>::max();
        for (int pass = 0; pass < 3; ++pass) {
            for (double t = from; t <= to; t += step) {
                const long d = distance(t, image);
                if (d < least) {
                    least = d;
                    best = t;
                }
            }
            from = best - step;
            to = best + step;
            step /= 10.0;
        }
        *best_distance = least;
        return best;
    }
};

// The song as the sink plays it: the show's player at its gain, in the sink's 16 bits.
std::vector<float> song(long frames) {
    std::vector<float> samples(2 * static_cast<std::size_t>(frames));
    ModulePlayer* player = load_module_player(music_xm, music_xm_size, kRate);
    if (!player) return {};
    render_module_frames(player, samples.data(), frames, playback_gain);
    // The show never lets its player go; this one is given back.
    xmp_free_context(player->context);
    std::free(player);
    for (float& s : samples) s = std::clamp(s, -1.0f, 32767.0f / 32768.0f);
    return samples;
}

constexpr float kTolerance = 1.5f / 32768.0f;

bool same_frames(const std::vector<float>& a, long at_a, const std::vector<float>& b, long at_b,
                 long frames) {
    if (at_a < 0 || at_b < 0 || 2 * (at_a + frames) > static_cast<long>(a.size()) ||
        2 * (at_b + frames) > static_cast<long>(b.size()))
        return false;
    for (long i = 0; i < 2 * frames; ++i)
        if (std::fabs(a[2 * at_a + i] - b[2 * at_b + i]) > kTolerance) return false;
    return true;
}

long first_sound(const std::vector<float>& samples) {
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) >= 4 * kTolerance) return static_cast<long>(i / 2);
    return -1;
}

// The recording's frame `at` is the song's frame at - shift: the shift that makes it so,
// found near `guess`; LONG_MIN when none within two seconds does.
long song_shift(const std::vector<float>& recorded, const std::vector<float>& music, long at,
                long guess) {
    constexpr long kCompared = 2400;
    if (same_frames(recorded, at, music, at - guess, kCompared)) return guess;
    for (long d = 1; d <= 2 * kRate; ++d)
        for (long shift : {guess - d, guess + d})
            if (same_frames(recorded, at, music, at - shift, 16) &&
                same_frames(recorded, at, music, at - shift, kCompared))
                return shift;
    return std::numeric_limits<long>::min();
}

}  // namespace

InStepResult measure_in_step(const std::string& display, const std::string& pulse_server, int left,
                             int top, const std::vector<double>& checks_at, void (*launch)(void*),
                             void* launch_context) {
    InStepResult result;
    Recording rec;
    std::atomic<bool> stop = false, polling = false, recording = false;
    std::thread music(record_music, pulse_server, std::ref(stop), std::ref(recording),
                      std::ref(rec));
    std::thread picture(poll_picture, display, left, top, std::cref(checks_at), std::ref(stop),
                        std::ref(polling), std::ref(rec));
    while (!polling || !recording) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    launch(launch_context);
    const double started = monotonic_now();
    const double last_check = checks_at.empty() ? 0.0 : checks_at.back();
    constexpr double kGiveUp = 90.0;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const double now = monotonic_now();
        const double seen = rec.curtain_seen;
        if (seen != 0 && now > seen + last_check + 0.5) break;
        if (now > started + kGiveUp + last_check) break;
    }
    stop = true;
    picture.join();
    music.join();

    if (rec.curtain_seen == 0) {
        result.fault = "the curtain never began in the picture";
        return result;
    }
    if (rec.chunks.empty()) {
        result.fault = "nothing was recorded from the sink";
        return result;
    }

    // The music. A frame of the recording was heard no later than it arrived; the earliest
    // arrivals, against their place in the recording, give the sink's clock best.
    double render_epoch = std::numeric_limits<double>::max();
    for (const Recording::Chunk& c : rec.chunks)
        if (c.end_frame > kRate)
            render_epoch =
                std::min(render_epoch, c.arrival - static_cast<double>(c.end_frame) / kRate);
    const long recorded_frames = static_cast<long>(rec.samples.size() / 2);
    const long sounding = first_sound(rec.samples);
    if (sounding < 0) {
        result.fault = "the sink played no music";
        return result;
    }
    const std::vector<float> music_samples = song(recorded_frames + 4 * kRate);
    const long song_sounding = first_sound(music_samples);
    long shift = sounding - song_sounding;
    // Heard: the moment its frame of the recording reached the sink's monitor.
    auto song_start_heard = [&](long at_frame) {
        shift = song_shift(rec.samples, music_samples, at_frame, shift);
        return render_epoch + static_cast<double>(shift) / kRate;
    };
    auto frame_heard_at = [&](double moment) {
        return static_cast<long>((moment - render_epoch) * kRate);
    };

    // The first frame's show time, from the opening curtain with the cube behind it.
    setenv("DISPLAY", display.c_str(), 1);
    CubeMatcher cube;
    std::vector<double> first_frames;
    double clock_lead = std::numeric_limits<double>::lowest();  // show time minus CLOCK_MONOTONIC
    for (std::size_t k = 0; k < rec.frames.size() && first_frames.size() < 5; ++k) {
        const SeenFrame& f = rec.frames[k];
        if (f.kept < 0 || !opening_with_cube(rec.images[f.kept])) continue;
        const int rows = bar_rows(rec.images[f.kept]);
        const double elapsed = kPi - std::asin((rows) / 384.0);
        long distance = 0;
        const double t =
            first_frames.empty()
                ? cube.find(rec.images[f.kept], elapsed, elapsed + 8 * kPi, 0.01, &distance)
                : cube.find(rec.images[f.kept], first_frames[0] + elapsed - 0.05,
                            first_frames[0] + elapsed + 0.05, 0.002, &distance);
        first_frames.push_back(t - elapsed);
        clock_lead = std::max(clock_lead, t - f.by);
    }
    if (first_frames.empty()) {
        result.fault = "no frame of the opening curtain showed the cube";
        return result;
    }
    std::sort(first_frames.begin(), first_frames.end());
    result.first_frame_time = first_frames[first_frames.size() / 2];

    for (const double at : checks_at) {
        InStepCheck check;
        check.at = at;
        double lower = std::numeric_limits<double>::lowest();
        double upper = std::numeric_limits<double>::max();
        double moment = 0;
        for (std::size_t k = 1; k < rec.frames.size(); ++k) {
            const SeenFrame& f = rec.frames[k];
            if (f.kept < 0) continue;
            const double since = f.by - rec.curtain_seen;
            if (since < at - 0.25 || since > at + 0.25) continue;
            const double guess = f.by + clock_lead;
            long distance = 0;
            const double t =
                cube.find(rec.images[f.kept], guess - 0.1, guess + 0.1, 0.002, &distance);
            // The frame's clock was read after the frame before it was swapped and before
            // this one was seen.
            lower = std::max(lower, t - f.by);
            upper = std::min(upper, t - rec.frames[k - 1].after);
            moment = f.by;
            ++check.frames;
        }
        if (check.frames == 0) {
            result.fault = "no frame was seen about " + std::to_string(at) + " s in";
            return result;
        }
        const long heard_frame = frame_heard_at(moment);
        if (heard_frame + 4800 > recorded_frames) {
            result.fault = "the recording ends before " + std::to_string(at) + " s in";
            return result;
        }
        const double song_start = song_start_heard(heard_frame);
        if (shift == std::numeric_limits<long>::min()) {
            result.fault = "the sink's music at " + std::to_string(at) + " s is not the song's";
            return result;
        }
        // What the sink played first, against where the song was there (at the first check:
        // a sink's clock may slip a few hundred frames in a minute against the recording).
        if (result.checks.empty())
            result.music_lost = static_cast<double>(sounding - shift - song_sounding) / kRate;
        const double picture_lead = upper < lower ? lower : (lower + upper) / 2;
        // The picture shows show time s at the moment s - lead; the song plays its frame
        // at song_start + position. In step, show time first_frame + p shows as the song
        // plays p.
        check.picture_minus_music = song_start - (result.first_frame_time - picture_lead);
        check.bracket = upper - lower;
        result.checks.push_back(check);
    }
    return result;
}

// Preloaded into the real show, this stands in for glfwGetTime and glfwSwapBuffers and
// writes down every frame the show draws: its number, the show's own clock for it (the
// last glfwGetTime the show read before the swap, which is the frame's time_now) and,
// for the frames within FRAME_PROBE_SECONDS of the first one, a summary of each row of
// the back buffer as it is about to be presented. The records go to FRAME_PROBE_FILE,
// one write each, in the layout of drawn_frames.h.
//
// Reading the picture back costs the show a little time per frame; that only changes
// when frames come, which the show takes from its clock anyway.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drawn_frames.h"

struct GLFWwindow;

namespace {
using Swap = void (*)(GLFWwindow*);
using Time = double (*)();
using FramebufferSize = void (*)(GLFWwindow*, int*, int*);
using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
constexpr unsigned gl_rgba = 0x1908, gl_unsigned_byte = 0x1401;

template <typename F>
F real(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) f = dlsym(RTLD_DEFAULT, name);
    // A show without these is no show this probe can watch.
    if (!f) _exit(4);
    return reinterpret_cast<F>(f);
}

// Only the show's main thread reads the clock and swaps: no locking.
double last_time = 0.0;
double first_time = 0.0;
std::uint32_t frames = 0;
int out = -1;
double row_seconds = 0.0;
std::vector<std::uint32_t> pixels;
std::vector<unsigned char> record;

void open_output() {
    const char* file = std::getenv("FRAME_PROBE_FILE");
    const char* seconds = std::getenv("FRAME_PROBE_SECONDS");
    if (file) out = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (seconds) row_seconds = std::atof(seconds);
}

void summarise_rows(GLFWwindow* window, FrameRecordHeader* header) {
    static const auto size = real<FramebufferSize>("glfwGetFramebufferSize");
    static const auto read = real<ReadPixels>("glReadPixels");
    int width = 0, height = 0;
    size(window, &width, &height);
    if (width <= 0 || height <= 0) return;
    pixels.resize(static_cast<std::size_t>(width) * height);
    // Four bytes a pixel keep every row aligned for the default pack alignment.
    read(0, 0, width, height, gl_rgba, gl_unsigned_byte, pixels.data());
    header->rows = static_cast<std::uint32_t>(height);
    record.resize(sizeof *header + height * sizeof(RowRecord));
    auto* rows = reinterpret_cast<RowRecord*>(record.data() + sizeof *header);
    for (int y = 0; y < height; ++y) {
        // OpenGL's rows run from the bottom; the record's from the top.
        const std::uint32_t* row = pixels.data() + static_cast<std::size_t>(height - 1 - y) * width;
        bool uniform = true;
        for (int x = 1; x < width && uniform; ++x)
            uniform = (row[x] & 0xffffff) == (row[0] & 0xffffff);
        unsigned char first[4];
        std::memcpy(first, row, 4);
        rows[y] = {first[0], first[1], first[2], static_cast<std::uint8_t>(uniform)};
    }
}
}  // namespace

extern "C" double glfwGetTime() {
    static const auto now = real<Time>("glfwGetTime");
    last_time = now();
    return last_time;
}

extern "C" void glfwSwapBuffers(GLFWwindow* window) {
    static const auto swap = real<Swap>("glfwSwapBuffers");
    if (frames++ == 0) {
        open_output();
        first_time = last_time;
    }
    if (out >= 0) {
        FrameRecordHeader header{frames, 0, last_time};
        record.resize(sizeof header);
        if (last_time - first_time <= row_seconds) summarise_rows(window, &header);
        std::memcpy(record.data(), &header, sizeof header);
        // One write a frame, so that a reader never meets half a header it could mistake.
        if (write(out, record.data(), record.size()) < 0) out = -1;
    }
    swap(window);
}

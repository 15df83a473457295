// Preloaded into the real show, this stands in for glfwGetTime and glfwSwapBuffers and
// writes down every frame the show draws: its number, the show's own clock for it (the
// last glfwGetTime the show read before the swap, which is the frame's time_now: while the
// clock waits for the music the show reads no timer and holds the first frame's time, and
// it sets GLFW's timer once, with glfwSetTime, before it reads it again) and,
// for the frames within FRAME_PROBE_SECONDS of the first one, a summary of each row of
// the back buffer as it is about to be presented. The records go to FRAME_PROBE_FILE,
// one write each, in the layout of drawn_frames.h. It stands in for glfwPollEvents as
// well, to write down the pass whose event polling asked the window to close, and writes
// down at exit how long that took, scaled to a machine that gives the show a processor to
// itself: the wall-clock time times the share of the main thread's runnable time, from
// the first frame to the close, that it spent running rather than waiting for a processor.
// On a loaded machine the X server, the driver's threads and the show's own all wait alike,
// so their waits stretch the exit by about the same factor. For an ending signal it wraps
// the show's handler (sigaction) to write down the pass the signal came in, and writes the
// exit down as the show raises the signal again to die of it.
//
// Reading the picture back costs the show a little time per frame; that only changes
// when frames come, which the show takes from its clock anyway.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drawn_frames.h"

struct GLFWwindow;

namespace {
using Swap = void (*)(GLFWwindow*);
using Poll = void (*)();
using Action = int (*)(int, const struct sigaction*, struct sigaction*);
using Raise = int (*)(int);
using ShouldClose = int (*)(GLFWwindow*);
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
GLFWwindow* shown = nullptr;
volatile sig_atomic_t closed = 0;
double closed_at = 0.0;

void write_mark(std::uint32_t number, std::uint32_t mark, double time) {
    const FrameRecordHeader header{number, mark, time};
    if (out >= 0 && write(out, &header, sizeof header) < 0) out = -1;
}

double monotonic_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The main thread's time running and waiting for a processor so far, in nanoseconds (the
// first two fields of its schedstat); zero where the kernel does not keep them. With open
// and read alone, as a signal handler may call them.
char schedstat_path[64] = "";
struct Cpu {
    double running = 0, waiting = 0;
};
Cpu main_thread_cpu() {
    Cpu cpu;
    const int f = open(schedstat_path, O_RDONLY | O_CLOEXEC);
    if (f < 0) return cpu;
    char text[128];
    const ssize_t n = read(f, text, sizeof text - 1);
    close(f);
    if (n <= 0) return cpu;
    text[n] = 0;
    double* fields[] = {&cpu.running, &cpu.waiting};
    const char* c = text;
    for (double* field : fields) {
        unsigned long long value = 0;
        for (; *c >= '0' && *c <= '9'; ++c) value = value * 10 + static_cast<unsigned>(*c - '0');
        *field = static_cast<double>(value);
        if (*c == ' ') ++c;
    }
    return cpu;
}

Cpu at_first_frame;
double share = 1.0;  // of its runnable time the main thread ran, first frame to close

void note_close() {
    closed = 1;
    closed_at = monotonic_seconds();
    const Cpu now = main_thread_cpu();
    const double ran = now.running - at_first_frame.running;
    const double waited = now.waiting - at_first_frame.waiting;
    if (ran > 0 && waited >= 0) share = ran / (ran + waited);
    write_mark(frames, kCloseMark, last_time);
}

void note_exit() { write_mark(frames, kExitMark, (monotonic_seconds() - closed_at) * share); }

__attribute__((constructor)) void find_main_thread() {
    std::snprintf(schedstat_path, sizeof schedstat_path, "/proc/self/task/%d/schedstat",
                  static_cast<int>(getpid()));
}

// The show's own handlers of the signals it catches, called by the probe's.
void (*show_handlers[NSIG])(int) = {};
volatile sig_atomic_t signalled = 0;
void on_signal(int signal_number) {
    // The first ending signal only, on whichever thread the kernel picked.
    if (!signalled && !closed) {
        signalled = signal_number;
        note_close();
    }
    show_handlers[signal_number](signal_number);
}

// Runs as the process exits; a preloaded library is among the first set up, so among the
// last given back.
__attribute__((destructor)) void write_exit() {
    if (closed) note_exit();
}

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

extern "C" void glfwPollEvents() {
    static const auto poll = real<Poll>("glfwPollEvents");
    static const auto should_close = real<ShouldClose>("glfwWindowShouldClose");
    poll();
    if (closed || !shown || !should_close(shown)) return;
    note_close();
}

extern "C" int sigaction(int signal_number, const struct sigaction* action,
                         struct sigaction* old_action) {
    static const auto real_sigaction = real<Action>("sigaction");
    if (!action || signal_number <= 0 || signal_number >= NSIG || (action->sa_flags & SA_SIGINFO) ||
        action->sa_handler == SIG_DFL || action->sa_handler == SIG_IGN)
        return real_sigaction(signal_number, action, old_action);
    struct sigaction wrapped = *action;
    show_handlers[signal_number] = action->sa_handler;
    wrapped.sa_handler = on_signal;
    return real_sigaction(signal_number, &wrapped, old_action);
}

extern "C" int raise(int signal_number) {
    static const auto real_raise = real<Raise>("raise");
    if (closed && signal_number == signalled) {
        note_exit();
        closed = 0;  // written once, not again by the destructor
    }
    return real_raise(signal_number);
}

extern "C" void glfwSwapBuffers(GLFWwindow* window) {
    static const auto swap = real<Swap>("glfwSwapBuffers");
    shown = window;
    if (frames++ == 0) {
        open_output();
        first_time = last_time;
        at_first_frame = main_thread_cpu();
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

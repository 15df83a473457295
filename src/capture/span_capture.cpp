// A capture drawn in spans: how many and how long (later ones shorter by what their frames
// before cost), the processes drawing them, each handed its span on a socket and reporting
// its frames back on it, their failures said of OUTPUT, and the list the join reads.
#include "capture/span_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "capture/capture_output.h"
#include "capture/child_process.h"
#include "capture/encoder.h"
#include "capture/frame_size.h"
#include "capture/progress.h"

namespace {
// A frame before a span, drawn into a single pixel, costs a tenth of a frame drawn, read
// back and encoded at most (bench/capture.sh: capture_lead_in_vs_kept).
constexpr double lead_in_cost = 0.1;
// Spans the machine's cores are given unasked: past eight the joined capture is no faster
// (the rasterisers and encoders of eight already fill 15 cores), only larger in memory.
constexpr int automatic_max_spans = 8;
// Shorter spans than four seconds of the show gain less than starting a process costs.
constexpr int automatic_min_span_seconds = 4;
// The descriptor a span's process is handed its span on and reports on.
constexpr int report_descriptor = 3;
// The one word of a span's process's command line, and the first bytes of the span it is
// handed.
constexpr char span_word[] = "--span";
constexpr char span_mark[16] = "capture span 1";

// What a span's process is to draw; its file's name follows it in the same message.
struct SpanToDraw {
    char mark[sizeof span_mark];
    long first_frame;
    long frames;
    int fps;
    int width;
    int height;
};

std::string program_path() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = '\0';
    return path;
}

// What a span's process said before it failed, as the user's capture would have said it.
std::string failure_of(const SpanProcess& w, int status, const std::string& output) {
    const std::string frames = "frames " + std::to_string(w.range.first) + " to " +
                               std::to_string(w.range.first + w.range.count - 1);
    if (WIFSIGNALED(status))
        return "the process drawing " + frames + " was ended by signal " +
               std::to_string(WTERMSIG(status));
    std::string said = last_line_of_log(w.log_fd);
    // It speaks of itself by the name of the file it was run from (program_path's).
    const std::string program = program_path();
    const std::string prefix = program.substr(program.rfind('/') + 1) + ": ";
    if (said.rfind(prefix, 0) == 0) said.erase(0, prefix.size());
    if (said.empty())
        return "the process drawing " + frames + " failed with status " +
               std::to_string(WEXITSTATUS(status));
    return said_of_output(said, w.file, output);
}

void close_fd(int* fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

void read_reports(SpanProcess* w) {
    for (;;) {
        // One report a read: each is a message of its own. The last one read is the latest.
        SpanReport report{};
        const ssize_t n = read(w->report_fd, &report, sizeof report);
        if (n == static_cast<ssize_t>(sizeof report)) {
            w->report = report;
            continue;
        }
        if (n == 0) close_fd(&w->report_fd);  // it has ended, or is ending
        if (n >= 0 || errno != EINTR) return;
    }
}
}  // namespace

int usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

int automatic_spans(const CaptureRange& range, OutputKind kind, int cores) {
    if (kind == output_directory) return 1;
    const long by_length =
        range.frames / (static_cast<long>(automatic_min_span_seconds) * range.fps);
    const long spans = std::min<long>({cores / 2, by_length, automatic_max_spans});
    return static_cast<int>(std::max(1L, spans));
}

std::vector<FrameRange> plan_spans(const CaptureRange& range, int spans) {
    const long n = std::clamp<long>(spans, 1, range.frames);
    // Span i starts s_i frames in and costs lead_in_cost * s_i + its length L_i; all cost
    // the same c when L_i = c - lead_in_cost * s_i, so s_{i+1} = (1 - r) s_i + c and the
    // last ends at c (1 - (1 - r)^n) / r, which is all the frames.
    const double r = lead_in_cost;
    const double c = static_cast<double>(range.frames) * r / (1.0 - std::pow(1.0 - r, n));
    std::vector<FrameRange> ranges;
    long start = 0;
    for (long i = 0; i < n; ++i) {
        const long left_after = n - 1 - i;  // spans still to come, a frame at least each
        long length = std::lround(c - r * static_cast<double>(start));
        length = std::clamp(length, 1L, range.frames - start - left_after);
        if (i == n - 1) length = range.frames - start;
        ranges.push_back({range.first_frame + start, length});
        start += length;
    }
    return ranges;
}

bool start_spans(SpanRun* run, const CaptureOptions& options, OutputKind kind,
                 const std::vector<FrameRange>& ranges, const std::string& directory,
                 bool* cannot_exec, std::string* error) {
    *cannot_exec = false;
    const std::string program = program_path();
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        SpanProcess w;
        w.range = ranges[i];
        char name[32];
        // Named for the kind of capture it is a part of, which tells its process the codec;
        // the file itself is NUT (capture/encoder.h).
        std::snprintf(name, sizeof name, "/span-%03zu%s", i, kind == output_mp4 ? ".mp4" : ".mkv");
        w.file = directory + name;
        // One message each way is one whole record (SOCK_SEQPACKET): the span there, each
        // report back.
        int report[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, report) != 0) {
            *error = std::string("cannot make a socket for a span: ") + std::strerror(errno);
            return false;
        }
        // Its reports are counts: it never waits for this process to read them.
        fcntl(report[1], F_SETFL, O_NONBLOCK);
        fcntl(report[0], F_SETFL, O_NONBLOCK);
        SpanToDraw given{};
        std::memcpy(given.mark, span_mark, sizeof span_mark);
        given.first_frame = w.range.first;
        given.frames = w.range.count;
        given.fps = options.fps;
        given.width = frame_size.width;
        given.height = frame_size.height;
        std::string message(reinterpret_cast<const char*>(&given), sizeof given);
        message += w.file;
        if (send(report[0], message.data(), message.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(message.size())) {
            *error = std::string("cannot hand a process its span: ") + std::strerror(errno);
            close(report[0]);
            close(report[1]);
            return false;
        }
        w.log_fd = memfd_create("span-log", MFD_CLOEXEC);
        std::vector<ChildFd> fds = {{report[1], report_descriptor}};
        if (w.log_fd >= 0) fds.push_back({w.log_fd, 2});
        w.pid = start_child({program, span_word}, fds);
        const int start_error = errno;
        close(report[1]);
        w.report_fd = report[0];
        if (w.pid < 0) {
            close_fd(&w.report_fd);
            close_fd(&w.log_fd);
            if (i == 0 &&
                (start_error == ENOEXEC || start_error == ENOENT || start_error == EACCES)) {
                *cannot_exec = true;
                return false;
            }
            *error = "cannot start a process for frames " + std::to_string(w.range.first) +
                     " on: " + std::strerror(start_error);
            return false;
        }
        run->processes.push_back(w);
    }
    return true;
}

SpanProgress follow_spans(SpanRun* run, const std::string& output, std::string* error) {
    std::vector<pollfd> waiting;
    std::vector<SpanProcess*> of;
    for (SpanProcess& w : run->processes)
        if (w.report_fd >= 0) {
            waiting.push_back({w.report_fd, POLLIN, 0});
            of.push_back(&w);
        }
    if (!waiting.empty() && poll(waiting.data(), waiting.size(), 100) > 0)
        for (std::size_t i = 0; i < waiting.size(); ++i)
            if (waiting[i].revents) read_reports(of[i]);
    for (SpanProcess& w : run->processes) {
        if (w.pid < 0 || w.report_fd >= 0) continue;
        // Its socket closed as it ended: it is reaped at once.
        int status = 0;
        pid_t r;
        while ((r = waitpid(w.pid, &status, 0)) < 0 && errno == EINTR) {
        }
        w.pid = -1;
        if (r < 0) {
            *error = "a process drawing frames was lost";
            return span_failed;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            *error = failure_of(w, status, output);
            return span_failed;
        }
    }
    for (const SpanProcess& w : run->processes)
        if (w.pid >= 0) return spans_running;
    return spans_done;
}

long spans_kept_drawn(const SpanRun& run) {
    long drawn = 0;
    for (const SpanProcess& w : run.processes) drawn += w.report.kept_drawn;
    return drawn;
}

long spans_lead_in_drawn(const SpanRun& run) {
    long fewest = -1;
    for (const SpanProcess& w : run.processes)
        if (fewest < 0 || w.report.lead_in_drawn < fewest) fewest = w.report.lead_in_drawn;
    return std::max(0L, fewest);
}

void stop_spans(SpanRun* run) {
    // All told first, so that they end together rather than one after another.
    for (SpanProcess& w : run->processes)
        if (w.pid > 0) kill(w.pid, SIGTERM);
    for (SpanProcess& w : run->processes) {
        if (w.pid > 0) stop_child(w.pid, SIGTERM, 5.0);
        w.pid = -1;
        close_fd(&w.report_fd);
        close_fd(&w.log_fd);
    }
}

bool write_span_list(const SpanRun& run, int fps, const std::string& path, std::string* error) {
    FILE* list = std::fopen(path.c_str(), "we");
    if (!list) {
        *error = "cannot write the list of spans: " + std::string(std::strerror(errno));
        return false;
    }
    std::fprintf(list, "ffconcat version 1.0\n");
    for (const SpanProcess& w : run.processes) {
        // Beside the list, which ffmpeg reads relative names from; plain names, no quoting.
        const std::string name = w.file.substr(w.file.rfind('/') + 1);
        std::fprintf(list, "file '%s'\nduration %.6f\n", name.c_str(),
                     static_cast<double>(w.range.count) / fps);
    }
    const bool written = std::ferror(list) == 0;
    if (std::fclose(list) != 0 || !written) {
        *error = "cannot write the list of spans: " + std::string(std::strerror(errno));
        return false;
    }
    return true;
}

bool take_span_to_draw(int argc, char** argv, CaptureOptions* options) {
    if (argc != 2 || std::strcmp(argv[1], span_word) != 0) return false;
    // A socket of the kind its runner makes, with a span already waiting: a descriptor 3
    // that a user's shell left open is none.
    struct stat st = {};
    int type = 0;
    socklen_t length = sizeof type;
    if (fstat(report_descriptor, &st) != 0 || !S_ISSOCK(st.st_mode) ||
        getsockopt(report_descriptor, SOL_SOCKET, SO_TYPE, &type, &length) != 0 ||
        type != SOCK_SEQPACKET)
        return false;
    std::vector<char> message(sizeof(SpanToDraw) + 8192);
    const ssize_t n = recv(report_descriptor, message.data(), message.size(), MSG_DONTWAIT);
    SpanToDraw given{};
    if (n <= static_cast<ssize_t>(sizeof given) || static_cast<std::size_t>(n) == message.size())
        return false;
    std::memcpy(&given, message.data(), sizeof given);
    if (std::memcmp(given.mark, span_mark, sizeof span_mark) != 0 || given.frames < 1 ||
        given.first_frame < 0 || given.fps < 1 || given.fps > max_capture_fps ||
        given.width < min_capture_width || given.width > max_capture_width ||
        given.height < min_capture_height || given.height > max_capture_height)
        return false;
    options->span_process = true;
    options->span_first = given.first_frame;
    options->span_frames = given.frames;
    options->fps = given.fps;
    options->width = given.width;
    options->height = given.height;
    options->output.assign(message.data() + sizeof given,
                           static_cast<std::size_t>(n) - sizeof given);
    // Its own helpers (its ffmpeg) are not to hold the socket: it closes as this process ends.
    fcntl(report_descriptor, F_SETFD, FD_CLOEXEC);
    return true;
}

void report_span_progress(long lead_in_drawn, long kept_drawn, bool last) {
    // Twenty a second at most, and the last count of the frames before the span and of the
    // span's own always: the socket holds a few hundred reports, which a runner held up for
    // a moment would otherwise see the last ones dropped of.
    static double last_sent = -1.0;
    const double now = monotonic_seconds();
    if (!last && last_sent >= 0.0 && now - last_sent < 0.05) return;
    last_sent = now;
    const SpanReport report{lead_in_drawn, kept_drawn};
    // A full socket or none at all: the count is only for the progress line.
    [[maybe_unused]] ssize_t n =
        send(report_descriptor, &report, sizeof report, MSG_DONTWAIT | MSG_NOSIGNAL);
}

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
// A frame before a span, drawn into a single pixel, costs about a tenth of a frame drawn,
// read back and encoded (0.28 ms against 2.9 ms on 15 cores, `capture --start 50`).
constexpr double lead_in_cost = 0.1;
// Spans the machine's cores are given unasked: past eight the joined capture is no faster
// (the rasterisers and encoders of eight already fill 15 cores), only larger in memory.
constexpr int automatic_max_jobs = 8;
// Shorter spans than four seconds of the show gain less than starting a process costs.
constexpr int automatic_min_span_seconds = 4;
// The descriptor a span's process is given its orders on and reports on.
constexpr int report_descriptor = 3;
// The one word of a span's process's command line, and the first bytes of its orders.
constexpr char span_word[] = "--segment";
constexpr char orders_mark[16] = "capture span 1";

// What a span's process is to draw; the segment's name follows it in the same message.
struct SpanOrders {
    char mark[sizeof orders_mark];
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
std::string failure_of(const SpanWorker& w, int status, const std::string& output) {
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
    return said_of_output(said, w.segment, output);
}

void close_fd(int* fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

void read_reports(SpanWorker* w) {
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

int automatic_jobs(const CaptureSpan& span, OutputKind kind, int cores) {
    if (kind == output_directory) return 1;
    const long by_length = span.frames / (static_cast<long>(automatic_min_span_seconds) * span.fps);
    const long jobs = std::min<long>({cores / 2, by_length, automatic_max_jobs});
    return static_cast<int>(std::max(1L, jobs));
}

std::vector<FrameRange> plan_spans(const CaptureSpan& span, int jobs) {
    const long n = std::clamp<long>(jobs, 1, span.frames);
    // Span i starts s_i frames in and costs lead_in_cost * s_i + its length L_i; all cost
    // the same c when L_i = c - lead_in_cost * s_i, so s_{i+1} = (1 - r) s_i + c and the
    // last ends at c (1 - (1 - r)^n) / r, which is all the frames.
    const double r = lead_in_cost;
    const double c = static_cast<double>(span.frames) * r / (1.0 - std::pow(1.0 - r, n));
    std::vector<FrameRange> ranges;
    long start = 0;
    for (long i = 0; i < n; ++i) {
        const long left_after = n - 1 - i;  // spans still to come, a frame at least each
        long length = std::lround(c - r * static_cast<double>(start));
        length = std::clamp(length, 1L, span.frames - start - left_after);
        if (i == n - 1) length = span.frames - start;
        ranges.push_back({span.first_frame + start, length});
        start += length;
    }
    return ranges;
}

bool start_span_workers(SpanRun* run, const CaptureOptions& options, OutputKind kind,
                        const std::vector<FrameRange>& ranges, const std::string& directory,
                        bool* cannot_exec, std::string* error) {
    *cannot_exec = false;
    const std::string program = program_path();
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        SpanWorker w;
        w.range = ranges[i];
        char name[32];
        // Named for the kind of capture it is a part of, which tells its process the codec;
        // the segment itself is NUT (capture/encoder.h).
        std::snprintf(name, sizeof name, "/span-%03zu%s", i, kind == output_mp4 ? ".mp4" : ".mkv");
        w.segment = directory + name;
        // One message each way is one whole record (SOCK_SEQPACKET): the orders there, each
        // report back.
        int report[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, report) != 0) {
            *error = std::string("cannot make a socket for a span: ") + std::strerror(errno);
            return false;
        }
        // Its reports are counts: it never waits for this process to read them.
        fcntl(report[1], F_SETFL, O_NONBLOCK);
        fcntl(report[0], F_SETFL, O_NONBLOCK);
        SpanOrders orders{};
        std::memcpy(orders.mark, orders_mark, sizeof orders_mark);
        orders.first_frame = w.range.first;
        orders.frames = w.range.count;
        orders.fps = options.fps;
        orders.width = frame_size.width;
        orders.height = frame_size.height;
        std::string message(reinterpret_cast<const char*>(&orders), sizeof orders);
        message += w.segment;
        if (send(report[0], message.data(), message.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(message.size())) {
            *error = std::string("cannot give a span its orders: ") + std::strerror(errno);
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
        run->workers.push_back(w);
    }
    return true;
}

SpanProgress follow_span_workers(SpanRun* run, const std::string& output, std::string* error) {
    std::vector<pollfd> waiting;
    std::vector<SpanWorker*> of;
    for (SpanWorker& w : run->workers)
        if (w.report_fd >= 0) {
            waiting.push_back({w.report_fd, POLLIN, 0});
            of.push_back(&w);
        }
    if (!waiting.empty() && poll(waiting.data(), waiting.size(), 100) > 0)
        for (std::size_t i = 0; i < waiting.size(); ++i)
            if (waiting[i].revents) read_reports(of[i]);
    for (SpanWorker& w : run->workers) {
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
    for (const SpanWorker& w : run->workers)
        if (w.pid >= 0) return spans_running;
    return spans_done;
}

long spans_kept_drawn(const SpanRun& run) {
    long drawn = 0;
    for (const SpanWorker& w : run.workers) drawn += w.report.kept_drawn;
    return drawn;
}

long spans_lead_in_drawn(const SpanRun& run) {
    long fewest = -1;
    for (const SpanWorker& w : run.workers)
        if (fewest < 0 || w.report.lead_in_drawn < fewest) fewest = w.report.lead_in_drawn;
    return std::max(0L, fewest);
}

void stop_span_workers(SpanRun* run) {
    // All told first, so that they end together rather than one after another.
    for (SpanWorker& w : run->workers)
        if (w.pid > 0) kill(w.pid, SIGTERM);
    for (SpanWorker& w : run->workers) {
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
    for (const SpanWorker& w : run.workers) {
        // Beside the list, which ffmpeg reads relative names from; plain names, no quoting.
        const std::string name = w.segment.substr(w.segment.rfind('/') + 1);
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

bool take_span_orders(int argc, char** argv, CaptureOptions* options) {
    if (argc != 2 || std::strcmp(argv[1], span_word) != 0) return false;
    // A socket of the kind its runner makes, with orders already waiting: a descriptor 3
    // that a user's shell left open is none.
    struct stat st {};
    int type = 0;
    socklen_t length = sizeof type;
    if (fstat(report_descriptor, &st) != 0 || !S_ISSOCK(st.st_mode) ||
        getsockopt(report_descriptor, SOL_SOCKET, SO_TYPE, &type, &length) != 0 ||
        type != SOCK_SEQPACKET)
        return false;
    std::vector<char> message(sizeof(SpanOrders) + 8192);
    const ssize_t n = recv(report_descriptor, message.data(), message.size(), MSG_DONTWAIT);
    SpanOrders orders{};
    if (n <= static_cast<ssize_t>(sizeof orders) || static_cast<std::size_t>(n) == message.size())
        return false;
    std::memcpy(&orders, message.data(), sizeof orders);
    if (std::memcmp(orders.mark, orders_mark, sizeof orders_mark) != 0 || orders.frames < 1 ||
        orders.first_frame < 0 || orders.fps < 1 || orders.fps > max_capture_fps ||
        orders.width < min_capture_width || orders.width > max_capture_width ||
        orders.height < min_capture_height || orders.height > max_capture_height)
        return false;
    options->segment = true;
    options->segment_first = orders.first_frame;
    options->segment_frames = orders.frames;
    options->fps = orders.fps;
    options->width = orders.width;
    options->height = orders.height;
    options->output.assign(message.data() + sizeof orders,
                           static_cast<std::size_t>(n) - sizeof orders);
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

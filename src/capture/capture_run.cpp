// One capture from its command line to its exit status: the steps in order, in one process
// or in spans, the one line said of every failure and stop, the clean-up on every way out,
// and the thread that takes the stop signals.
#include "capture/capture_run.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/demo_state.h"
#include "capture/capture_options.h"
#include "capture/capture_output.h"
#include "capture/capture_window.h"
#include "capture/encoder.h"
#include "capture/frame_size.h"
#include "capture/frame_writer.h"
#include "capture/music_writer.h"
#include "capture/poll_deadline.h"
#include "capture/private_display.h"
#include "capture/progress.h"
#include "capture/span_capture.h"

namespace {
// The one mutable record of a capture, on the main thread; the music writer owns its part.
// The stop thread writes stop_signal, and uses the rest only once it holds main_lock.
struct CaptureRun {
    CaptureOutput output;
    SpanRun spans;  // the processes drawing its spans, when it is drawn in spans
    Encoder encoder;
    FrameWriter frames;
    MusicWriter music;
    Progress lead_in;  // the frames before --start, drawn and dropped
    Progress progress;
};

CaptureRun run;
// Written by the stop thread, read by the main thread between steps and by the waits it
// breaks off.
std::atomic<int> stop_signal{0};

// The stop signals are blocked in every thread and taken by a thread of their own, so that
// one can end capture wherever the main thread is. The main thread holds main_lock but
// while it is in a call that may never return (opening the window on a display that never
// answers); then the stop thread takes it and ends the capture itself.
pthread_mutex_t main_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_t main_thread;
std::atomic<bool> ending{false};
constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};
// Sent by the stop thread to break off a wait of the main thread's (for ffmpeg, for the
// private X server) with EINTR. Ignored by default, so that one from outside does nothing.
constexpr int wake_signal = SIGURG;

void on_wake_signal(int /*signal*/) {}

const char* signal_name(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

// ffmpeg writes to the temporary and names it in its complaints; the user knows OUTPUT.
std::string naming_output(const std::string& message) {
    return said_of_output(message, run.output.temp_path, run.output.path);
}

// Ended as the signal would have ended it, so that a shell running capture in a loop or a
// script sees the death by the signal and stops too: an exit with 128 + N tells it that
// capture took the signal as an ordinary end, and it goes on with the next command.
[[noreturn]] void die_of(int signal_number) {
    signal(signal_number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);  // not reached: the default action ends the process
}

// Every way out but success: ffmpeg and the private X server are gone and nothing is left
// of the output before the status is given, or before the stop signal that ended it is
// raised again (`by_signal`). _exit, because the X server the GL context talks to may be
// gone by then. Called with main_lock held.
[[noreturn]] void end_capture(int status, const std::string& message, int by_signal = 0) {
    ending = true;
    end_progress(&run.lead_in);
    end_progress(&run.progress);
    if (!message.empty())
        std::fprintf(stderr, "%s: %s\n", capture_name, naming_output(message).c_str());
    stop_spans(&run.spans);
    kill_encoder(&run.encoder);
    finish_frame_writer(&run.frames);
    cancel_music_writer(&run.music);
    close_encoder(&run.encoder);
    discard_output(&run.output);
    stop_private_display();
    if (by_signal) die_of(by_signal);
    _exit(status);
}

[[noreturn]] void end_interrupted() {
    const int signal_number = stop_signal;
    end_capture(128 + signal_number,
                std::string("interrupted by ") + signal_name(signal_number) + "; " +
                    run.output.path + " was not written",
                signal_number);
}

// ffmpeg's failure, said of OUTPUT when ffmpeg's own words do not name it; a write the file
// system refused in capture's own words, the same whichever ffmpeg met it and wherever.
[[noreturn]] void end_with_encoder_error(const std::string& error) {
    if (run.encoder.write_error)
        end_capture(1, "cannot write " + output_as_given(run.output) + ": " + error);
    const std::string message = naming_output(error);
    if (message.find(run.output.path) != std::string::npos) end_capture(1, message);
    end_capture(1, message + " (writing " + run.output.path + ")");
}

[[noreturn]] void end_with_encoder_failure() {
    std::string error;
    bool interrupted = false;
    if (!finish_encoder(&run.encoder, &error, &interrupted) && interrupted) end_interrupted();
    if (error.empty()) error = "ffmpeg stopped reading before the capture was complete";
    end_with_encoder_error(error);
}

// Waits for ffmpeg to finish its file, through the wake signal's interruptions.
void finish_encoder_or_end() {
    std::string error;
    bool interrupted = false;
    while (!finish_encoder(&run.encoder, &error, &interrupted)) {
        if (!interrupted) end_with_encoder_error(error);
        if (stop_signal) end_interrupted();
    }
}

void* watch_stop_signals(void* /*unused*/) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : stop_signals) sigaddset(&set, s);
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    stop_signal = signal;
    // The main thread looks at stop_signal between steps and frames; the wake signal, sent
    // again each tenth of a second in case it came just before the wait began, breaks off
    // a wait. Whoever holds main_lock ends the capture.
    while (!ending) {
        pthread_kill(main_thread, wake_signal);
        if (lock_within_a_tenth_of_a_second(&main_lock)) end_interrupted();
    }
    return nullptr;
}

// Before any other thread exists, so that every thread made later (the renderer's, the
// writers) inherits the blocked stop signals.
void start_stop_thread() {
    main_thread = pthread_self();
    pthread_mutex_lock(&main_lock);
    sigset_t set;
    sigemptyset(&set);
    for (int s : stop_signals) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    struct sigaction action = {};
    action.sa_handler = on_wake_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocked wait returns, so that the main thread sees the stop.
    sigaction(wake_signal, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, watch_stop_signals, nullptr) != 0)
        end_capture(1, "cannot start the thread that takes the stop signals");
    pthread_detach(thread);
}

// Around a call that may never return: the stop thread may end the capture meanwhile, and
// then the main thread waits here for the end.
void let_stop_thread_end() { pthread_mutex_unlock(&main_lock); }
void take_back_from_stop_thread() {
    pthread_mutex_lock(&main_lock);
    if (stop_signal) end_interrupted();
}

// The frames before the start are drawn and dropped; they have a progress line of their
// own, ended when the frames that are written begin.
void show_lead_in(long frame, const CaptureRange& range) {
    show_progress(&run.lead_in, frame + 1);
    if (frame + 1 < range.first_frame) return;
    end_progress(&run.lead_in);
    start_progress(&run.progress, range.frames, range.fps, "frame");
}

void start_music(OutputKind kind, const CaptureRange& range, const std::string& target,
                 EncoderTask task) {
    std::string error;
    if (!start_encoder(kind, range.fps, target, task, {}, &run.encoder, &error))
        end_capture(1, error);
    const int audio_fd = run.encoder.audio_fd;
    run.encoder.audio_fd = -1;  // the music writer's from now on
    if (!start_music_writer(&run.music, audio_fd, range.first_sample, range.samples, &error))
        end_capture(1, error);
}

void finish_music() {
    if (!finish_music_writer(&run.music))
        end_capture(1, std::string("ffmpeg did not take the whole music: ") +
                           std::strerror(run.music.write_error));
}

// The capture drawn in spans by processes of its own (capture/span_capture.h), joined into
// the temporary; false, with nothing started, when this program cannot be run again here.
bool capture_in_spans(const CaptureOptions& options, OutputKind kind, const CaptureRange& range,
                      int spans) {
    std::string error;
    if (!make_work_directory(&run.output, &error)) end_capture(1, error);
    const std::string& directory = run.output.work_path;
    bool cannot_exec = false;
    if (!start_spans(&run.spans, options, kind, plan_spans(range, spans), directory, &cannot_exec,
                     &error)) {
        if (!cannot_exec) end_capture(1, error);
        remove_work_directory(&run.output);
        return false;
    }
    const JoinInputs parts = {directory + "/spans.txt",
                              directory + (kind == output_mp4 ? "/music.m4a" : "/music.mka")};
    start_music(kind, range, parts.music, encode_music);

    start_progress(&run.lead_in, range.first_frame, range.fps, "before the start, frame");
    start_progress(&run.progress, range.frames, range.fps, "frame");
    bool past_start = range.first_frame == 0;
    for (SpanProgress now = spans_running; now != spans_done;) {
        if (stop_signal) end_interrupted();
        now = follow_spans(&run.spans, run.output.path, &error);
        if (stop_signal) end_interrupted();
        if (now == span_failed) end_capture(1, error);
        if (!past_start) {
            const long lead_in = std::min(spans_lead_in_drawn(run.spans), range.first_frame);
            show_progress(&run.lead_in, lead_in);
            past_start = lead_in == range.first_frame;
            // The frames' line counts time from the spans' start, as the spans drew their
            // frames beside the slowest one's lead-in.
            if (past_start) end_progress(&run.lead_in);
        }
        if (past_start) show_progress(&run.progress, spans_kept_drawn(run.spans));
    }
    end_progress(&run.lead_in);
    end_progress(&run.progress);
    // ffmpeg's own reason first, should it have failed: the music writer saw only a pipe
    // that broke.
    finish_encoder_or_end();
    finish_music();

    if (!write_span_list(run.spans, range.fps, parts.span_list, &error)) end_capture(1, error);
    if (!start_encoder(kind, range.fps, run.output.temp_path, join_spans, parts, &run.encoder,
                       &error))
        end_capture(1, error);
    finish_encoder_or_end();
    remove_work_directory(&run.output);
    return true;
}

[[noreturn]] void commit_and_exit() {
    std::string error;
    if (stop_signal) end_interrupted();
    if (!commit_output(&run.output, &error)) end_capture(1, error);
    stop_private_display();
    _exit(0);
}
}  // namespace

void run_capture(int argc, char** argv) {
    take_capture_name(argv[0]);
    CaptureOptions options;
    std::string error;
    const ParseResult parsed = take_span_to_draw(argc, argv, &options)
                                   ? parse_ok
                                   : parse_capture_options(argc, argv, &options, &error);
    switch (parsed) {
    case parse_help:
        std::printf("%s\n", capture_usage().c_str());
        std::exit(0);
    case parse_version:
        std::printf("%s\n", capture_version().c_str());
        std::exit(0);
    case parse_error:
        std::fprintf(stderr, "%s: %s (%s --help)\n", capture_name, error.c_str(), capture_name);
        std::exit(2);
    case parse_ok:
        break;
    }
    OutputKind kind;
    if (!output_kind_of(options.output, &kind, &error)) {
        std::fprintf(stderr, "%s: %s (%s --help)\n", capture_name, error.c_str(), capture_name);
        std::exit(2);
    }
    const CaptureRange range = capture_range(options);

    run.output.path = options.output;
    frame_size = {options.width, options.height};
    start_stop_thread();
    if (!prepare_output(options.output, kind, &run.output, &error)) end_capture(1, error);
    const char* display = std::getenv("DISPLAY");
    if ((!display || !*display) && !start_private_display(&error)) {
        if (stop_signal) end_interrupted();
        end_capture(1, error);
    }
    if (stop_signal) end_interrupted();
    const int spans = options.span_process ? 1
                      : options.spans      ? options.spans
                                           : automatic_spans(range, kind, usable_cores());
    if (spans > 1 && kind != output_directory && capture_in_spans(options, kind, range, spans))
        commit_and_exit();
    if (options.span_process) {
        if (!start_encoder(kind, range.fps, run.output.temp_path, encode_frames, {}, &run.encoder,
                           &error))
            end_capture(1, error);
    } else {
        start_music(kind, range, run.output.temp_path, encode_frames_and_music);
    }
    if (!start_frame_writer(&run.frames, &run.encoder, kind == output_mp4))
        end_capture(1, "cannot start the frame writer");
    // A display that accepts the connection and never answers holds glfwInit for ever.
    let_stop_thread_end();
    const bool window_open = open_capture_window(&error);
    take_back_from_stop_thread();
    if (!window_open) end_capture(1, error);

    start_progress(&run.lead_in, range.first_frame, range.fps, "before the start, frame");
    start_progress(&run.progress, range.frames, range.fps, "frame");
    // Frames before the start are drawn too and thrown away: the scroller integrates the
    // frame times, so only the same sequence of times gives the same picture.
    const long end = range.first_frame + range.frames;
    // Each frame is handed to the writer once the next one is drawn, so that its read-back
    // finishes while the next is drawn rather than holding up the drawing.
    int pending = -1;  // the slot read into last, not yet handed over
    const auto hand_over = [&] {
        const unsigned char* pixels = capture_frame_pixels(pending);
        if (!pixels) end_capture(1, "a frame could not be read back");
        queue_frame(&run.frames, pixels);
        show_progress(&run.progress, run.frames.filled);
        if (options.span_process)
            report_span_progress(range.first_frame, run.frames.filled,
                                 run.frames.filled == range.frames);
    };
    for (long frame = 0; frame < end; ++frame) {
        if (stop_signal) end_interrupted();
        if (!draw_capture_frame(frame, range.fps, frame >= range.first_frame))
            end_capture(1, "the font texture could not be made");
        if (frame < range.first_frame) {
            show_lead_in(frame, range);
            if (options.span_process)
                report_span_progress(frame + 1, 0, frame + 1 == range.first_frame);
            continue;
        }
        const int slot = next_frame_slot(&run.frames, &stop_signal);
        if (stop_signal) end_interrupted();
        if (slot < 0) end_with_encoder_failure();
        read_capture_frame(slot);
        if (pending >= 0) hand_over();
        pending = slot;
    }
    if (pending >= 0) hand_over();
    if (!finish_frame_writer(&run.frames)) {
        if (stop_signal) end_interrupted();
        end_with_encoder_failure();
    }
    end_progress(&run.progress);
    finish_encoder_or_end();
    if (!options.span_process) finish_music();
    commit_and_exit();
}

#include "capture/capture_run.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/demo_state.h"
#include "capture/capture_options.h"
#include "capture/capture_output.h"
#include "capture/capture_window.h"
#include "capture/encoder.h"
#include "capture/frame_writer.h"
#include "capture/music_writer.h"
#include "capture/private_display.h"
#include "capture/progress.h"

namespace {
// The one mutable record of a capture, on the main thread; the music writer owns its part
// and the signal handler writes stop_signal alone.
struct CaptureRun {
    CaptureOutput output;
    Encoder encoder;
    FrameWriter frames;
    MusicWriter music;
    Progress progress;
};

CaptureRun run;
volatile int stop_signal = 0;

void on_stop_signal(int signal) { stop_signal = signal; }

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

// Every way out but success: ffmpeg and the private X server are gone and nothing is left
// of the output before the status is given. _exit, because the X server the GL context
// talks to may be gone by then.
[[noreturn]] void end_capture(int status, const std::string& message) {
    end_progress(&run.progress);
    if (!message.empty()) std::fprintf(stderr, "capture: %s\n", message.c_str());
    kill_encoder(&run.encoder);
    finish_frame_writer(&run.frames);
    finish_music_writer(&run.music);
    close_encoder(&run.encoder);
    discard_output(&run.output);
    stop_private_display();
    _exit(status);
}

[[noreturn]] void end_interrupted() {
    end_capture(128 + stop_signal, std::string("interrupted by ") + signal_name(stop_signal) +
                                       "; " + run.output.path + " was not written");
}

[[noreturn]] void end_with_encoder_failure() {
    std::string error;
    bool interrupted = false;
    if (!finish_encoder(&run.encoder, &error, &interrupted) && interrupted) end_interrupted();
    if (error.empty()) error = "ffmpeg stopped reading before the capture was complete";
    end_capture(1, error);
}

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocked write or wait returns, so that the main loop sees the signal.
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

void set_stop_signals_blocked(bool blocked) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}
}  // namespace

void run_capture(int argc, char** argv) {
    CaptureOptions options;
    std::string error;
    switch (parse_capture_options(argc, argv, &options, &error)) {
    case parse_help:
        std::printf("%s\n", capture_usage);
        std::exit(0);
    case parse_error:
        std::fprintf(stderr, "capture: %s (capture --help)\n", error.c_str());
        std::exit(2);
    case parse_ok:
        break;
    }
    OutputKind kind;
    if (!output_kind_of(options.output, &kind, &error)) {
        std::fprintf(stderr, "capture: %s\n", error.c_str());
        std::exit(2);
    }
    const CaptureSpan span = capture_span(options);

    // Every thread made from here on (the renderer's, the music writer) leaves the stop
    // signals to the main thread, which alone unblocks them once they exist.
    catch_stop_signals();
    set_stop_signals_blocked(true);
    if (!prepare_output(options.output, kind, &run.output, &error)) end_capture(1, error);
    const char* display = std::getenv("DISPLAY");
    if ((!display || !*display) && !start_private_display(&error)) end_capture(1, error);
    if (!start_encoder(run.output, span.fps, &run.encoder, &error)) end_capture(1, error);
    const int audio_fd = run.encoder.audio_fd;
    run.encoder.audio_fd = -1;  // the music writer's from now on
    if (!start_music_writer(&run.music, audio_fd, span.first_sample, span.samples, &error))
        end_capture(1, error);
    if (!start_frame_writer(&run.frames, &run.encoder, kind == output_mp4))
        end_capture(1, "cannot start the frame writer");
    if (!open_capture_window(&error)) end_capture(1, error);
    set_stop_signals_blocked(false);

    start_progress(&run.progress, span.frames, span.fps);
    // Frames before the start are drawn too and thrown away: the scroller integrates the
    // frame times, so only the same sequence of times gives the same picture.
    const long end = span.first_frame + span.frames;
    // Each frame is handed to the writer once the next one is drawn, so that its read-back
    // finishes while the next is drawn rather than holding up the drawing.
    int pending = -1;  // the slot read into last, not yet handed over
    const auto hand_over = [&] {
        const unsigned char* pixels = capture_frame_pixels(pending);
        if (!pixels) end_capture(1, "a frame could not be read back");
        queue_frame(&run.frames, pixels);
        show_progress(&run.progress, run.frames.filled);
    };
    for (long frame = 0; frame < end; ++frame) {
        if (stop_signal) end_interrupted();
        draw_capture_frame(frame, span.fps, frame >= span.first_frame);
        if (frame < span.first_frame) continue;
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

    bool interrupted = false;
    while (!finish_encoder(&run.encoder, &error, &interrupted)) {
        if (!interrupted) end_capture(1, error);
        if (stop_signal) end_interrupted();
    }
    if (!finish_music_writer(&run.music))
        end_capture(1, std::string("ffmpeg did not take the whole music: ") +
                           std::strerror(run.music.write_error));
    if (stop_signal) end_interrupted();
    if (!commit_output(&run.output, &error)) end_capture(1, error);
    stop_private_display();
    _exit(0);
}

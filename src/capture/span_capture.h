#pragma once
// A capture drawn in spans: its frames split into consecutive spans, each drawn and encoded
// by a capture process of its own at the same time as the others,
// while this process renders the music and one more ffmpeg encodes it; a last ffmpeg then
// joins the spans' files and the music into OUTPUT without encoding anything again.
//
// One capture moves at the pace of the rasteriser drawing one frame after another; spans
// let a machine with many cores draw several at once. Every process also draws all the
// frames before its span, into a single pixel (capture/capture_window.h), since the
// scroller integrates the frame times: every frame is the one a single process draws.

#include <sys/types.h>

#include <string>
#include <vector>

#include "capture/capture_options.h"

struct FrameRange {
    long first;  // counted from the show's first frame
    long count;
};

// What one span's process has said of its frames so far, on the socket it was given.
struct SpanReport {
    long lead_in_drawn;  // frames before its span drawn (into a single pixel)
    long kept_drawn;     // frames of its span drawn and handed to its encoder
};

struct SpanProcess {
    FrameRange range{};
    std::string file;    // the file it writes
    pid_t pid = -1;      // -1 once it has been reaped
    int report_fd = -1;  // our end of the socket it is handed its span and reports on; -1
                         // once it closed
    int log_fd = -1;     // its standard error, kept for the message of a failure
    SpanReport report{};
};

// The processes of one capture in spans, on the main thread.
struct SpanRun {
    std::vector<SpanProcess> processes;
};

// Spans for a capture that leaves their number to the machine: one for every two cores,
// each at least four seconds of the show, at most eight; 1 (drawing in this
// process) for a directory of frames, whose PNG files are numbered by one ffmpeg.
int automatic_spans(const CaptureRange& range, OutputKind kind, int cores);
// The cores this process may run on.
int usable_cores();
// The range's frames in `spans` consecutive ranges (fewer if there are fewer frames), each
// next one shorter by what drawing the frames before it costs, so that all end together.
std::vector<FrameRange> plan_spans(const CaptureRange& range, int spans);

// Starts a capture process for each range, writing span-NNN in `directory`; false with a
// message when one cannot be started (*cannot_exec set when the program itself cannot be
// run again, as under an emulator, and then none is left running).
bool start_spans(SpanRun* run, const CaptureOptions& options, OutputKind kind,
                 const std::vector<FrameRange>& ranges, const std::string& directory,
                 bool* cannot_exec, std::string* error);
enum SpanProgress { spans_running, spans_done, span_failed };
// Reads the reports that came in a tenth of a second at most (less when a signal breaks
// the wait off) and reaps the processes that ended. span_failed with the failed one's
// message, its own words of its file said of `output`.
SpanProgress follow_spans(SpanRun* run, const std::string& output, std::string* error);
long spans_kept_drawn(const SpanRun& run);
// The fewest frames drawn before its span by a process: how far all have got before the
// capture's own start.
long spans_lead_in_drawn(const SpanRun& run);
// Ends every process still running (each ends its own ffmpeg and leaves nothing of its
// file) and waits for them. Safe to repeat.
void stop_spans(SpanRun* run);
// ffmpeg's concat list of the spans' files, in `directory`: each with its exact duration.
bool write_span_list(const SpanRun& run, int fps, const std::string& path, std::string* error);

// A process capture runs for a span is run as `capture --span` with a socket as
// descriptor 3, on which the span it is to draw waits: its frames, their rate and size and the file
// to write. True, with the options set from them, in such a process; false in any other, which then
// reads its command line as a user's (and refuses --span, which is no option of theirs).
bool take_span_to_draw(int argc, char** argv, CaptureOptions* options);
// For the process drawing a span: tells the one that runs it how far it has got, the
// `last` count of the frames before its span, or of its span, among them.
void report_span_progress(long lead_in_drawn, long kept_drawn, bool last);

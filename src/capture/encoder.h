#pragma once
// The encoder: Debian's ffmpeg program, fed the frames (raw BGRA, or for an .mp4 raw
// 4:2:0 Y'CbCr; top row first) on its standard input and the music (raw float32 stereo at the
// music's rate) on descriptor 3.
//
// A capture in one process has one ffmpeg make the whole file. A capture drawn in spans
// (capture/span_capture.h) has one encode each span's frames, one the music, and a last one
// join those into the file without encoding anything again.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "capture/capture_options.h"

struct Encoder {
    pid_t pid = -1;
    int video_fd = -1;  // ours to write frames to
    int audio_fd = -1;  // handed to the music writer
    int log_fd = -1;    // ffmpeg's standard error, kept in memory for the message of a failure
    // The file system's refusal ffmpeg met in writing (ENOSPC, EDQUOT, EFBIG, EIO), or 0.
    int write_error = 0;
};

enum EncoderTask {
    encode_frames_and_music,
    encode_frames,  // into a span's file: NUT, whose 1/fps time base joins exactly
    encode_music,   // into the music's own file, encoded as the whole file would have it
    join_spans,     // `inputs` names the spans' list and the music's file; copies both
};

struct JoinInputs {
    std::string span_list;  // ffmpeg's concat list, with each span's exact duration
    std::string music;
};

// ffmpeg's command line for the output kind and task, writing to `target`.
std::vector<std::string> encoder_arguments(OutputKind kind, int fps, const std::string& target,
                                           EncoderTask task, const JoinInputs& inputs);
// The pipes it has are those its task reads: frames for the frames, music for the music. An
// Encoder used before (its ffmpeg finished) may be started again for the next task.
bool start_encoder(OutputKind kind, int fps, const std::string& target, EncoderTask task,
                   const JoinInputs& inputs, Encoder* encoder, std::string* error);
// Writes `rows` rows of `row_bytes` each, the first at `first` and each next `step` bytes
// on (negative for glReadPixels' bottom-up rows, so that none is copied to turn the
// picture upright); false with errno when the pipe is broken, or when a signal interrupted
// the write and *stop is set.
bool write_rows(Encoder* encoder, const unsigned char* first, std::ptrdiff_t step,
                std::size_t row_bytes, int rows, const std::atomic<int>* stop);
// Ends the frames and waits for ffmpeg to finish the file: false with a message when it
// failed; false with *interrupted set when a signal broke the wait off. A write the file
// system refused, which ffmpeg names in its log, is a failure whatever its status: 5.1
// exits with 0 from a trailer it could not write on a full disk. Its reason is then the
// message, and encoder->write_error its errno.
bool finish_encoder(Encoder* encoder, std::string* error, bool* interrupted);
// Kills ffmpeg and waits for it; the pipes stay open, so that a thread still writing to
// them sees a broken pipe rather than a descriptor of something else. Safe to repeat.
void kill_encoder(Encoder* encoder);
// Closes our ends of the pipes, once nothing writes to them any more. Safe to repeat.
void close_encoder(Encoder* encoder);
// ffmpeg's last line of complaint, for a message.
std::string encoder_complaint(const Encoder& encoder);

// ffmpeg as capture's encoder: its command line for each kind of output and each task
// (frames and music, a span's frames, the music alone, the join), its pipes, the frames
// written to it, and what its end means, a write the disk refused included.
#include "capture/encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "audio/module_player.h"
#include "base/demo_state.h"
#include "capture/child_process.h"
#include "capture/frame_size.h"

namespace {
// A frame of the design size is 3.1 MB as BGRA, 1.2 MB as 4:2:0; the larger the pipe, the
// longer drawing and encoding overlap.
constexpr int pipe_bytes = 1 << 20;

void append(std::vector<std::string>* to, std::initializer_list<const char*> args) {
    for (const char* a : args) to->push_back(a);
}

// What the .mp4's frames are (capture/yuv_frame.h) and what its stream says they are.
constexpr std::initializer_list<const char*> bt709_limited = {
    "-colorspace", "bt709", "-color_primaries", "bt709",
    "-color_trc",  "bt709", "-color_range",     "tv"};

// The refusals of a file system that end a capture, as ffmpeg words them (strerror's, in
// the C locale that ffmpeg and capture both run in).
constexpr int write_errors[] = {ENOSPC, EDQUOT, EFBIG, EIO};

// The first of them ffmpeg's log names, or 0. Not only its last line: 5.1 ends a header it
// could not write with "Error initializing output stream 0:1 --", 7.1 with "Nothing was
// written into output file", the reason lines before.
int write_error_in(const std::string& log) {
    for (int error : write_errors)
        if (log.find(std::strerror(error)) != std::string::npos) return error;
    return 0;
}

bool takes_frames(EncoderTask task) {
    return task == encode_frames_and_music || task == encode_frames;
}
bool takes_music(EncoderTask task) {
    return task == encode_frames_and_music || task == encode_music;
}
}  // namespace

std::vector<std::string> encoder_arguments(OutputKind kind, int fps, const std::string& target,
                                           EncoderTask task, const JoinInputs& inputs) {
    const std::string size =
        std::to_string(frame_size.width) + "x" + std::to_string(frame_size.height);
    const std::string rate = std::to_string(fps);
    const std::string music = std::to_string(music_rate);
    const bool frames = takes_frames(task);
    const bool sound = takes_music(task);
    std::vector<std::string> a = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    // Inputs on pipes: ffmpeg reads each on a thread of its own, queues sized so that
    // neither waits for the other. The frames come as the read-back gives them (BGRA, the
    // window's own layout, which glReadPixels copies without converting), or for an .mp4
    // already in the picture the stream carries (capture/yuv_frame.h).
    if (frames) {
        append(&a, {"-thread_queue_size", "64", "-f", "rawvideo", "-pix_fmt",
                    kind == output_mp4 ? "yuv420p" : "bgr0"});
        // The .mp4's frames are BT.709 in limited range already, and said so on the way in:
        // an ffmpeg that negotiates colours between its input and the encoder (7.1 does)
        // otherwise takes untagged frames for BT.601 and converts them to the BT.709 the
        // encoder is asked for, which moves every colour (6 to 8 dB further from the
        // lossless frames, below tests/capture/frames_test.cpp's bound), and writes the
        // primaries and transfer as the frames have them: unknown.
        if (kind == output_mp4) append(&a, bt709_limited);
        a.insert(a.end(), {"-video_size", size, "-framerate", rate, "-i", "pipe:0"});
    }
    if (sound) {
        append(&a, {"-thread_queue_size", "1024", "-f", "f32le", "-ac", "2"});
        a.insert(a.end(), {"-ar", music, "-i", "pipe:3"});
    }
    if (task == join_spans) {
        // The list gives each span's duration, so that each next one starts exactly
        // where the last ended (by itself, ffmpeg counts the B-frames' delay in too).
        append(&a, {"-f", "concat", "-safe", "0"});
        a.insert(a.end(), {"-i", inputs.span_list, "-i", inputs.music});
    }
    const bool both = task == encode_frames_and_music || task == join_spans;
    // No random IDs (Matroska's segment and track UIDs), no date, no version strings: the same
    // frames and music give the same file, byte for byte.
    const std::initializer_list<const char*> same_bytes = {"-fflags",   "+bitexact", "-flags:v",
                                                           "+bitexact", "-flags:a",  "+bitexact"};
    if (kind != output_directory && both) append(&a, {"-map", "0:v", "-map", "1:a"});
    if (kind == output_mp4) {
        if (frames) {
            // BT.709 in limited range, and said so in the stream, which is what browsers and
            // players assume of HD video. The show's flat colours and still background need
            // few of x264's searches: its fastest preset, with the arithmetic coder, the
            // lookahead's macroblock tree (the still background costs next to nothing), a
            // light deblock (the glyphs' edges), 8x8 transforms (High profile) and three
            // B-frames, at CRF 17 comes closer to the lossless frames than the medium preset
            // at CRF 18, in less time, for a larger file (bench/capture.sh, whose baseline is
            // x264's medium preset at CRF 18: capture_mp4_psnr_db against
            // capture_mp4_psnr_db_baseline, capture_mp4_bytes_vs_baseline).
            // clang-format off
            append(&a, {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "17", "-x264-params",
                        "cabac=1:mbtree=1:rc-lookahead=10:deblock=1,1:8x8dct=1:bframes=3:b-adapt=0",
                        "-pix_fmt", "yuv420p"});
            // clang-format on
        }
        if (task == join_spans) append(&a, {"-c", "copy"});
        if (frames || task == join_spans) append(&a, bt709_limited);
        if (sound) append(&a, {"-c:a", "aac", "-b:a", "192k"});
        if (task == encode_frames) append(&a, same_bytes);
        if (both) append(&a, {"-movflags", "+faststart"});
        append(&a, {"-f", task == encode_frames ? "nut" : "mp4"});
        a.push_back(target);
    } else if (kind == output_mkv) {
        if (frames) append(&a, {"-c:v", "ffv1", "-level", "3", "-slices", "16", "-slicecrc", "1"});
        // FLAC at 24 bits holds the music exactly: every sample is a multiple of 1/16384
        // (libxmp's 16 bits times the gain) and below full scale.
        if (sound) append(&a, {"-c:a", "flac", "-sample_fmt", "s32"});
        if (task == join_spans) append(&a, {"-c", "copy"});
        append(&a, same_bytes);
        append(&a, {"-f", task == encode_frames ? "nut" : "matroska"});
        a.push_back(target);
    } else {
        // Frames into a directory are drawn in one process (capture/span_capture.h).
        append(&a, {"-map", "0:v", "-c:v", "png", "-pix_fmt", "rgb24", "-f", "image2",
                    "-start_number", "0"});
        a.push_back(target + "/%06d.png");
        append(&a, {"-map", "1:a", "-c:a", "pcm_f32le", "-f", "wav"});
        a.push_back(target + "/music.wav");
    }
    return a;
}

bool start_encoder(OutputKind kind, int fps, const std::string& target, EncoderTask task,
                   const JoinInputs& inputs, Encoder* encoder, std::string* error) {
    const bool frames = takes_frames(task);
    const bool sound = takes_music(task);
    int video[2] = {-1, -1}, audio[2] = {-1, -1};
    if ((frames && pipe2(video, O_CLOEXEC) != 0) || (sound && pipe2(audio, O_CLOEXEC) != 0)) {
        *error = std::string("cannot make pipes for ffmpeg: ") + std::strerror(errno);
        for (int fd : {video[0], video[1]})
            if (fd >= 0) close(fd);
        return false;
    }
    if (frames) fcntl(video[1], F_SETPIPE_SZ, pipe_bytes);
    encoder->write_error = 0;
    if (encoder->log_fd >= 0) close(encoder->log_fd);  // the last task's, read by now
    encoder->log_fd = memfd_create("ffmpeg-log", MFD_CLOEXEC);
    std::vector<ChildFd> fds;
    if (frames) fds.push_back({video[0], 0});
    if (sound) fds.push_back({audio[0], 3});
    if (encoder->log_fd >= 0) fds.push_back({encoder->log_fd, 2});
    encoder->pid = start_child(encoder_arguments(kind, fps, target, task, inputs), fds);
    const int start_error = errno;
    for (int fd : {video[0], audio[0]})
        if (fd >= 0) close(fd);
    encoder->video_fd = video[1];
    encoder->audio_fd = audio[1];
    if (encoder->pid < 0) {
        close_encoder(encoder);
        *error = std::string("cannot run ffmpeg: ") + std::strerror(start_error) +
                 " (it comes with Debian's ffmpeg package)";
        return false;
    }
    return true;
}

bool write_rows(Encoder* encoder, const unsigned char* first, std::ptrdiff_t step,
                std::size_t row_bytes, int rows, const std::atomic<int>* stop) {
    iovec parts[IOV_MAX];
    int next = 0;            // the next row to hand over
    std::size_t offset = 0;  // already written of that row
    while (next < rows) {
        int count = 0;
        for (int y = next; y < rows && count < IOV_MAX; ++y, ++count) {
            const std::size_t skip = y == next ? offset : 0;
            parts[count].iov_base = const_cast<unsigned char*>(first + y * step + skip);
            parts[count].iov_len = row_bytes - skip;
        }
        const ssize_t n = writev(encoder->video_fd, parts, count);
        if (n < 0 && errno == EINTR && !*stop) continue;
        if (n < 0) return false;
        std::size_t left = static_cast<std::size_t>(n) + offset;
        next += static_cast<int>(left / row_bytes);
        offset = left % row_bytes;
    }
    return true;
}

bool finish_encoder(Encoder* encoder, std::string* error, bool* interrupted) {
    *interrupted = false;
    if (encoder->video_fd >= 0) close(encoder->video_fd);
    encoder->video_fd = -1;
    const int status = wait_child(encoder->pid);
    if (status == -1) {
        *interrupted = true;
        return false;
    }
    if (status == -2) {
        *error = "ffmpeg was lost";
        return false;
    }
    encoder->pid = -1;
    encoder->write_error = write_error_in(log_of(encoder->log_fd));
    if (encoder->write_error) {
        *error = std::strerror(encoder->write_error);
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    const std::string complaint = encoder_complaint(*encoder);
    if (WIFSIGNALED(status))
        *error = "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status));
    else
        *error = "ffmpeg failed with status " + std::to_string(WEXITSTATUS(status));
    if (!complaint.empty()) *error += ": " + complaint;
    return false;
}

void kill_encoder(Encoder* encoder) {
    if (encoder->pid > 0) stop_child(encoder->pid, SIGKILL, 5.0);
    encoder->pid = -1;
}

void close_encoder(Encoder* encoder) {
    for (int* fd : {&encoder->video_fd, &encoder->audio_fd}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

std::string encoder_complaint(const Encoder& encoder) { return last_line_of_log(encoder.log_fd); }

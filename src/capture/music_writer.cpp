// The capture's music: the show's module player rendered offline at the show's playback
// gain, from the capture's first sample, written to ffmpeg's music pipe from a thread of
// its own.
#include "capture/music_writer.h"

#include <unistd.h>

#include <cerrno>

#include "audio/module_player.h"
#include "base/assets.h"

namespace {
constexpr long block_frames = 4096;

// A pipe may accept only part of a block, so each round continues after the bytes already taken.
bool write_all(int fd, const float* data, std::size_t bytes, int* error) {
    const char* p = reinterpret_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = write(fd, p, bytes);
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            return false;
        }
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

void* write_music(void* argument) {
    auto* music = static_cast<MusicWriter*>(argument);
    // Static, so there is one buffer for the whole process: two writers running at once would
    // overwrite each other's samples.
    static float block[2 * block_frames];
    // The player has no sample-exact seek: the music before the start is rendered and dropped.
    for (long left = music->first_sample; left > 0 && !music->cancelled; left -= block_frames)
        render_module_frames(music->player, block, left < block_frames ? left : block_frames,
                             playback_gain);
    // The player carries on where the dropped part ended: a first_sample of 10000 drops blocks of
    // 4096, 4096 and 1808 frames, and this loop begins exactly at sample 10000.
    for (long left = music->samples; left > 0 && !music->cancelled; left -= block_frames) {
        const long frames = left < block_frames ? left : block_frames;
        render_module_frames(music->player, block, frames, playback_gain);
        if (!write_all(music->fd, block, static_cast<std::size_t>(frames) * 2 * sizeof(float),
                       &music->write_error))
            break;
    }
    // Reached after a failed write or a cancel too, so that ffmpeg sees the end of its music input
    // in every case.
    close(music->fd);
    music->fd = -1;
    return nullptr;
}
}  // namespace

// Owns `fd` from the call on: both failures here close it, and otherwise the thread does, so the
// caller must not.
bool start_music_writer(MusicWriter* music, int fd, long first_sample, long samples,
                        std::string* error) {
    music->player = load_module_player(music_xm, music_xm_size, music_rate);
    if (!music->player) {
        close(fd);
        *error = "the music module was refused by the replayer";
        return false;
    }
    // Set before the thread is created, because it reads them without a lock.
    music->fd = fd;
    music->first_sample = first_sample;
    music->samples = samples;
    if (pthread_create(&music->thread, nullptr, write_music, music) != 0) {
        close(fd);
        music->fd = -1;
        *error = "cannot start the music thread";
        return false;
    }
    music->started = true;
    return true;
}

void cancel_music_writer(MusicWriter* music) {
    // The flag is looked at between blocks only. A thread blocked on a full pipe gets there once
    // the reader takes more or goes away, and until then the join below waits.
    music->cancelled = true;
    finish_music_writer(music);
}

bool finish_music_writer(MusicWriter* music) {
    // A repeated call returns false whatever the first one said, so the result must be kept from
    // the first.
    if (!music->started) return false;
    pthread_join(music->thread, nullptr);
    music->started = false;
    return music->write_error == 0;
}

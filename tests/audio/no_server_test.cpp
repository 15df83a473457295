// Without a sound server the show starts, stays silent and says nothing.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "audio/module_player.h"
#include "audio/stream.h"
#include "fresh_process.h"
#include "sound_server.h"
#include "test_modules.h"

namespace {

// Linux lists one entry per live thread of the process under /proc/self/task.
int thread_count() {
    int n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// Everything this process writes to its stdout and stderr while `run` runs.
template <typename Run>
std::string printed_while(Run run) {
    char path[] = "/tmp/audio-output-XXXXXX";
    const int file = mkstemp(path);
    // Redirecting the descriptors themselves also catches what libraries and the audio thread
    // write, whichever stream they use; the duplicates keep the real targets for restoring.
    const int saved_out = dup(1), saved_err = dup(2);
    dup2(file, 1);
    dup2(file, 2);
    run();
    // Text still buffered by stdio must reach the file now, or it would come out on the restored
    // descriptors and be missed.
    fflush(stdout);
    fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    std::string text;
    char buffer[256];
    // The duplicated descriptors share one file offset, which the writes left at the end, so
    // reading has to rewind first.
    lseek(file, 0, SEEK_SET);
    for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(file);
    unlink(path);
    return text;
}

TEST(NoSoundServer, StartUpCompletesSilentlyAndResumeDoesNothing) {
    // Set before the fork, so the child inherits the address.
    use_absent_sound_server();
    in_fresh_process([] {
        const ModuleBytes module = noise_module();
        const int threads = thread_count();

        const std::string said = printed_while([&] {
            start_audio_output();
            create_module_player_from(module.data(), static_cast<int>(module.size()));
            resume_audio();
            // The audio thread finds the connection refused, says that no music will come,
            // and ends.
            ASSERT_NE(audio_output.thread, 0u);
            // Joining inside the capture includes the thread's last output, and lets the plain
            // fields below be read without a race.
            pthread_join(audio_output.thread, nullptr);
        });

        EXPECT_EQ(said, "");
        EXPECT_EQ(audio_output.music_heard_at.load(), music_absent);
        EXPECT_EQ(audio_output.running, 0);
        EXPECT_EQ(thread_count(), threads);
        EXPECT_EQ(audio_output.stream, nullptr);
        EXPECT_EQ(audio_output.context, nullptr);
        EXPECT_NE(audio_output.player, nullptr);
        EXPECT_EQ(audio_output.gain, 1.0f);
        EXPECT_FALSE(audio_output.music_started);
        EXPECT_FALSE(audio_is_playing());
    });
}

}  // namespace

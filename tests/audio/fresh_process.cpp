#include "fresh_process.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "audio/stream.h"

bool audio_output_untouched() {
    return !audio_output.mainloop && !audio_output.context && !audio_output.stream &&
           audio_output.thread == 0 && audio_output.running == 0 && !audio_output.player &&
           audio_output.gain == 1.0f && !audio_output.music_started &&
           !audio_output.resume_requested.load() &&
           audio_output.music_heard_at.load() == music_pending;
}

void in_fresh_process(const std::function<void()>& body) {
    ASSERT_TRUE(audio_output_untouched()) << "the test process itself used the record";
    // A death test forks without running the rest of the test in the child; it reports no
    // results of the child's own, so the child prints them before it ends.
    EXPECT_EXIT(
        {
            testing::TestPartResultArray results;
            {
                const testing::ScopedFakeTestPartResultReporter reporter(
                    testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
                EXPECT_TRUE(audio_output_untouched());
                body();
            }
            int failed = 0;
            for (int i = 0; i < results.size(); ++i) {
                const testing::TestPartResult& r = results.GetTestPartResult(i);
                if (!r.failed()) continue;
                ++failed;
                std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?",
                             r.line_number(), r.message());
            }
            std::fflush(nullptr);
            // As the show ends: the audio thread still runs and nothing is torn down.
            std::_Exit(failed == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_TRUE(audio_output_untouched()) << "the child's record leaked into the test process";
}

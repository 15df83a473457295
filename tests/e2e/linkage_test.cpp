// What the show is made of once built and once running: the libraries it names, those
// it ends up with in memory, and the threads and processes it starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <set>

#include "linked_libraries.h"
#include "processes.h"
#include "rig_screen.h"
#include "scene.h"
#include "show_exit.h"
#include "show_run.h"

namespace {
// Under an emulator the process is the emulator's, and ldd cannot run the binary.
bool runs_natively() { return std::string(DEMO_BINARY) == DEMO_FILE; }

TEST(Linkage, NamesOnlyTheLibrariesTheShowIsBuiltOn) {
    const std::vector<std::string> needed = needed_libraries(DEMO_FILE);
    // GLFW, OpenGL through GLVND's libOpenGL and libGLX or the classic libGL, GLU,
    // libpulse, libxmp, and the C, C++ and maths runtimes with threads; and Xlib and XRandR,
    // which GLFW loads anyway: Xlib for its error handler (an X error, a mode given back on a
    // screen made smaller from outside, must not end the show), XRandR to make room on the
    // screen for a monitor's own mode.
    const std::regex allowed(
        "lib(glfw\\.so\\.3|OpenGL\\.so\\.0|GLX\\.so\\.0|GL\\.so\\.1|GLU\\.so\\.1|pulse\\.so\\.0|"
        "xmp\\.so\\.4|X11\\.so\\.6|Xrandr\\.so\\.2|c\\.so\\.6|m\\.so\\.6|stdc\\+\\+\\.so\\.6|"
        "gcc_s\\.so\\.1|pthread\\.so\\.0"
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer build (tools/sanitize/test.sh) links the sanitizers' runtimes too.
        "|asan\\.so\\.[0-9]+|ubsan\\.so\\.[0-9]+"
#endif
        ")");
    for (const std::string& library : needed)
        EXPECT_TRUE(std::regex_match(library, allowed)) << library << " is not one of the show's";
    const auto names = [&needed](const std::string& library) {
        return std::find(needed.begin(), needed.end(), library) != needed.end();
    };
    EXPECT_TRUE(names("libglfw.so.3"));
    EXPECT_TRUE(names("libOpenGL.so.0") || names("libGL.so.1"));
    EXPECT_TRUE(names("libGLU.so.1"));
    EXPECT_TRUE(names("libpulse.so.0"));
    EXPECT_TRUE(names("libxmp.so.4"));
    EXPECT_TRUE(names("libX11.so.6"));
}

// Libraries that are loaded at run time on purpose, not linked: GLFW's X extension
// libraries and its GLX loader, GLVND's vendor library and Mesa's drivers.
bool loaded_by_design(const std::string& path) {
    static const std::regex plugin(
        ".*/(libX[^/]*|libxcb[^/]*|libGL\\.so[^/]*|libGLX_[^/]*|dri/[^/]*|libgallium[^/]*)");
    return std::regex_match(path, plugin);
}

std::multiset<std::string> thread_names(pid_t pid) {
    std::multiset<std::string> names;
    for (const ShowThread& t : threads_of(pid)) names.insert(t.name);
    return names;
}

TEST(Linkage, RunningItLoadsNothingElseAndSoundAddsOneThreadAndNoProcess) {
    if (!runs_natively()) GTEST_SKIP() << "the show runs inside an emulator";
    // Both shows are looked at in the main scene, when everything they draw has been
    // drawn once and the music plays. The screen is the rig's 1920 x 1080 one.
    std::multiset<std::string> silent_threads;
    {
        // Unwatched, so that no probe is among what is loaded.
        ShowRun silent("--no-pulse", false);
        silent.launch_unwatched();
        ASSERT_FALSE(silent.window().empty());
        ASSERT_TRUE(wait_for_main_scene(silent.desktop(), kCentredLeft, kCentredTop));
        silent_threads = thread_names(silent.show().pid);
        EXPECT_TRUE(children_of(silent.show().pid).empty());
    }
    ShowRun run("", false);
    run.launch_unwatched();
    ASSERT_FALSE(run.window().empty());
    ASSERT_TRUE(wait_for_main_scene(run.desktop(), kCentredLeft, kCentredTop));
    const pid_t pid = run.show().pid;
    const std::set<std::string> mapped = mapped_shared_objects(pid);
    const std::multiset<std::string> threads = thread_names(pid);
    EXPECT_TRUE(children_of(pid).empty());

    std::set<std::string> expected = load_closure(DEMO_FILE);
    // What it is linked against is in memory: the look at the process's maps saw them.
    ASSERT_FALSE(expected.empty());
    for (const std::string& library : expected)
        EXPECT_TRUE(mapped.count(library)) << library << " is linked but not in memory";
    for (const std::string& library : mapped) {
        if (expected.count(library) || !loaded_by_design(library)) continue;
        expected.insert(library);
        expected.merge(load_closure(library));
    }
    for (const std::string& library : mapped)
        EXPECT_TRUE(expected.count(library)) << library << " is neither linked nor the GL driver's";

    // Everything the silent show had, and one thread more: the audio thread.
    std::multiset<std::string> added;
    std::set_difference(threads.begin(), threads.end(), silent_threads.begin(),
                        silent_threads.end(), std::inserter(added, added.end()));
    EXPECT_TRUE(std::includes(threads.begin(), threads.end(), silent_threads.begin(),
                              silent_threads.end()));
    // A thread the show starts itself keeps the program's name; one of libpulse's or the
    // driver's would carry its own.
    EXPECT_EQ(added, std::multiset<std::string>{"demo"});

    expect_escape_ends_with_zero(run);
}
}  // namespace

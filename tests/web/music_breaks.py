#!/usr/bin/python3
"""The music test, Firefox's and the in-step test seen to fail on each fault the page's sound
and clock are prone to.

Each break is one edit of the page's sound or clock sources in a copy of the sources, built
with the page's own build into a folder of its own; the test named must then fail, and its
first fault says why. Not part of ./test.sh (a build and a test run each, about an hour in
all): run it after changing the page's sound, its clock or their tests.

  music_breaks.py CAPTURE_PROGRAM WORK_DIR [NAME...]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import harness  # noqa: E402

BLOCKS = "src/web/music_blocks.cpp"
AUDIO = "src/web/web_audio.cpp"
CLOCK = "src/web/show_clock.cpp"
WORKLET_BLOCK_DONE = "                this.block = null;\n"
WORKLET_BLOCK_BEGUN = "                this.at = 0;\n"
HEARD = "    return at - (A.start_frame + A.missing_frames) / c.sampleRate;"

# name: (the test that must fail, the file, the text replaced, its replacement); an in-step
# break is tried in Chromium alone, but where it is Firefox's own.
BREAKS = {
    "gain 1% high": ("music", BLOCKS, "stereo, music_block_frames, playback_gain);",
                     "stereo, music_block_frames, playback_gain * 1.01f);"),
    "song a frame late": ("music", BLOCKS, "    return music_player != nullptr;",
                          "    static float skipped[2];\n    if (music_player) render_module_frames("
                          "music_player, skipped, 1, playback_gain);\n"
                          "    return music_player != nullptr;"),
    "right channel a frame late": (
        "music", BLOCKS, "        block[music_block_frames + i] = stereo[2 * i + 1];",
        "        static float late = 0.0f;\n        block[music_block_frames + i] = late;\n"
        "        late = stereo[2 * i + 1];"),
    "gain 1% high in the page only": (
        "music", AUDIO, "    A.queued += frames;",
        "    for (let i = 0; i < frames; i++) data[i] *= 1.01;\n    A.queued += frames;"),
    "a block dropped": ("music", AUDIO, WORKLET_BLOCK_DONE,
                        WORKLET_BLOCK_DONE + "                if (++this.n == 100)"
                        " this.queue.shift();\n"),
    "a block played twice": ("music", AUDIO, WORKLET_BLOCK_DONE,
                             WORKLET_BLOCK_DONE + "                if (++this.n == 100)"
                             " this.queue.unshift(this.queue[0].slice());\n"),
    "a frame skipped": ("music", AUDIO, WORKLET_BLOCK_BEGUN,
                        WORKLET_BLOCK_BEGUN
                        + "                if (++this.n == 100) this.at = 1;\n"),
    "a lead of a tenth of a second": ("music", AUDIO, "constexpr int lead_frames = 48000;",
                                      "constexpr int lead_frames = 4800;"),
    "a lead of two seconds": ("music", AUDIO, "constexpr int lead_frames = 48000;",
                              "constexpr int lead_frames = 96000;"),
    "a block dropped, in Firefox": ("firefox", AUDIO, WORKLET_BLOCK_DONE,
                                    WORKLET_BLOCK_DONE + "                if (++this.n == 100)"
                                    " this.queue.shift();\n"),
    # The music's start put on the page's clock once, when the worklet says it began, and the
    # picture run from there on the page's clock alone, as the page once did.
    "the start taken once": (
        "in_step", AUDIO, HEARD,
        "    if (!A.once) { const s = c.getOutputTimestamp(); A.once = s.performanceTime"
        " + (A.start_frame / c.sampleRate - s.contextTime) * 1000; }\n"
        "    return (now_ms - A.once) / 1000;"),
    # The picture from the click on, on the page's clock, never asking the music.
    "the clock from performance.now() alone": (
        "in_step", CLOCK, "    const double heard = first_frame_time + show_clock.heard(now);",
        "    static double first = now;\n"
        "    const double heard = first_frame_time + (now - first) / 1000.0;"),
    "50 ms added to the music": ("in_step", AUDIO, HEARD,
                                 HEARD.replace(";", " + 0.050;")),
    "Firefox's latency left out": ("in_step firefox", AUDIO, "at -= 0.040;", "at -= 0.0;"),
}


def build(folder, path, old, new):
    def counter(text):
        # A break that counts blocks needs its counter.
        if "this.n" in new:
            text = text.replace("this.queue = [];", "this.queue = [];\n        this.n = 0;", 1)
        return text
    return harness.build_broken(folder, path, old, new, ["demo_web", "web_music_render"],
                                counter)


def main():
    capture, work = sys.argv[1:3]
    chosen = sys.argv[3:] or list(BREAKS)

    def command(out, results, test):
        site = os.path.join(out, "site")
        if test == "music":
            return [os.path.join(HERE, "music_test.py"), out, capture, results]
        if test == "firefox":
            return [os.path.join(HERE, "firefox_test.py"), site, capture, results]
        return [os.path.join(HERE, "in_step_test.py"), site, capture, results,
                test.split()[1] if " " in test else "chromium"]
    return harness.run_breaks(BREAKS, chosen, work, build, command)


if __name__ == "__main__":
    sys.exit(main())

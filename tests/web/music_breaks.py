#!/usr/bin/python3
"""The music test (and Firefox's) seen to fail on each fault the page's sound is prone to.

Each break is one edit of the page's sound sources in a copy of the sources, built with the
page's own build into a folder of its own; the test named must then fail, and its last line
says why. Not part of ./test.sh (a build and a test run each, some fifteen minutes in all):
run it after changing the page's sound or its tests.

  music_breaks.py CAPTURE_PROGRAM WORK_DIR [NAME...]
"""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
from broken_build import build_broken  # noqa: E402
BLOCKS = "src/web/music_blocks.cpp"
AUDIO = "src/web/web_audio.cpp"
WORKLET_BLOCK_DONE = "                this.block = null;\n"
WORKLET_BLOCK_BEGUN = "                this.at = 0;\n"

# name: (the test that must fail, the file, the text replaced, its replacement)
BREAKS = {
    "gain 1% high": ("music", BLOCKS, "left[i] = frame[0] * playback_gain;",
                     "left[i] = frame[0] * playback_gain * 1.01f;"),
    "song a frame late": ("music", BLOCKS, "    return music_player != nullptr;",
                          "    float skipped[2];\n    if (music_player) render_module_frame("
                          "music_player, skipped);\n    return music_player != nullptr;"),
    "right channel a frame late": (
        "music", BLOCKS, "        right[i] = frame[1] * playback_gain;",
        "        static float late = 0.0f;\n        right[i] = late;\n"
        "        late = frame[1] * playback_gain;"),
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
    "clock started before the music is heard": (
        "music", AUDIO, "        if (heard_ms > 0.0 && emscripten_get_now() >= heard_ms) {",
        "        if (true) {\n            web_audio.start_ms = emscripten_get_now();\n"
        "            web_audio.state = SoundState::running;\n"
        "        } else if (heard_ms > 0.0) {"),
    "a block dropped, in Firefox": ("firefox", AUDIO, WORKLET_BLOCK_DONE,
                                    WORKLET_BLOCK_DONE + "                if (++this.n == 100)"
                                    " this.queue.shift();\n"),
}


def build(folder, path, old, new):
    def counter(text):
        # A break that counts blocks needs its counter.
        if "this.n" in new:
            text = text.replace("this.queue = [];", "this.queue = [];\n        this.n = 0;", 1)
        return text
    return build_broken(folder, path, old, new, ["demo_web", "web_music_render"], counter)


def main():
    capture, work = sys.argv[1:3]
    chosen = sys.argv[3:] or list(BREAKS)
    uncaught = []
    for number, (name, (test, path, old, new)) in enumerate(BREAKS.items()):
        if name not in chosen:
            continue
        folder = os.path.join(work, "break-%d" % number)
        shutil.rmtree(folder, ignore_errors=True)
        out = build(folder, path, old, new)
        results = os.path.join(folder, "results")
        if test == "music":
            command = [os.path.join(HERE, "music_test.py"), out, capture, results]
        else:
            command = [os.path.join(HERE, "firefox_test.py"), os.path.join(out, "site"), capture,
                       results]
        run = subprocess.run(command, capture_output=True, text=True)
        last = (run.stderr.strip().splitlines() or run.stdout.strip().splitlines() or [""])[-1]
        print("%-42s %s: %s" % (name, "caught" if run.returncode == 1 else
                                "NOT CAUGHT (status %d)" % run.returncode, last))
        if run.returncode != 1:
            uncaught.append(name)
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if uncaught else 0


if __name__ == "__main__":
    sys.exit(main())

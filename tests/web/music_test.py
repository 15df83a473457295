#!/usr/bin/python3
"""The page's music against the native show's, sample for sample.

First the page's own blocks of music, rendered under node by the page's compiler options,
libxmp and module player (web_music_render.js), against capture's music.wav over 40 s. Then
the page itself in headless Chromium, started by a click as a user starts it, its sound
recorded from the rig's 48 kHz float32 null sink: aligned by cross-correlation, every one of
SECONDS seconds must equal the reference exactly (a dropout, a lost or a repeated block is
named), the worklet must have had no frame to fill with silence, and the music it held in
hand must never have fallen below MIN_LEAD_S nor stood above MAX_LEAD_S (the page keeps a
second queued). That in a table: the browser as it is, held to one core, with every core of
the machine busy, and both at once. After the first, Escape stops the music, and a second
click plays the song again from its beginning. (Picture and music in step: in_step_test.py.)

  music_test.py WEB_BUILD_DIR CAPTURE_PROGRAM WORK_DIR
"""
import os
import shutil
import subprocess
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import page_driver  # noqa: E402
import page_sound  # noqa: E402
from harness import Failure  # noqa: E402
from page_sound import RATE  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RENDER_SECONDS = 40
SECONDS = 12  # compared second by second; the goal is at least 10
# The page refills its queue to a second of music (48,000 frames) on every frame and every
# block played: the worklet's fewest frames in hand lie below that by what the main thread's
# longest pause let it play (0.96 to 0.98 s in hand idle, 0.6 s at a load average of 60), and
# never above it by more than the block that crossed it (2,048 frames).
MIN_LEAD_S = 0.4
MAX_LEAD_S = (48000 + 2048) / RATE
# After a restart the recording must begin with the song's first block: the sound server
# may drop what it played in the moment the stream began, never more than a block.
RESTART_SLACK_FRAMES = 2048

# (name, command prefix for the browser, keep every core busy)
CONDITIONS = [
    ("as it is", [], False),
    ("held to one core", ["taskset", "-c", "0"], False),
    ("every core busy", [], True),
    ("held to one core, every core busy", ["taskset", "-c", "0"], True),
]


def expected_names():
    """The module's name as the native show's libxmp reads it, and its type as libxmp's core
    player gives it: the tracker's name from the XM header, 20 characters, trailing spaces
    dropped (the full library adds the format's version)."""
    import ctypes
    xmp = ctypes.CDLL("libxmp.so.4")
    xmp.xmp_create_context.restype = ctypes.c_void_p
    xmp.xmp_load_module_from_memory.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_long]
    xmp.xmp_get_module_info.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    xmp.xmp_release_module.argtypes = xmp.xmp_free_context.argtypes = [ctypes.c_void_p]
    context = xmp.xmp_create_context()
    module = open(os.path.join(TOP, "assets", "music.xm"), "rb").read()
    if xmp.xmp_load_module_from_memory(context, module, len(module)) != 0:
        raise Failure("the native libxmp does not load assets/music.xm")

    class ModuleInfo(ctypes.Structure):  # the head of xmp_module_info
        _fields_ = [("md5", ctypes.c_ubyte * 16), ("vol_base", ctypes.c_int),
                    ("mod", ctypes.POINTER(ctypes.c_char * 128))]
    info = ModuleInfo()
    xmp.xmp_get_module_info(context, ctypes.byref(info))
    raw = bytes(info.mod.contents)
    xmp.xmp_release_module(context)
    xmp.xmp_free_context(context)
    name, native_type = (raw[i:i + 64].split(b"\0")[0].decode("latin-1") for i in (0, 64))
    tracker = module[38:58].rstrip(b" \0").decode("latin-1")
    if not native_type.startswith(tracker):
        raise Failure("the native libxmp calls the module %r, not %r" % (native_type, tracker))
    return [name, tracker]


def check_render(build, reference, work):
    out = os.path.join(work, "web_music.f32")
    run = subprocess.run(["node", os.path.join(build, "web_music_render.js"),
                          str(RENDER_SECONDS), out], check=True, stdout=subprocess.PIPE)
    # The page's libxmp formats names with its own printf: the words libxmp gives them.
    page_names = run.stdout.decode("latin-1").split("\n")[:2]
    if page_names != expected_names():
        raise Failure("the page's libxmp names the module %r, not %r"
                      % (page_names, expected_names()))
    print("the module's name and type as libxmp's core player gives them: %r" % page_names)
    page = np.fromfile(out, dtype="<f4").reshape(-1, 2)
    if len(page) != RENDER_SECONDS * RATE:
        raise Failure("node rendered %d frames, not %d" % (len(page), RENDER_SECONDS * RATE))
    native = reference[:len(page)]
    if len(native) < len(page):
        raise Failure("capture's music has only %d frames" % len(native))
    differ = np.flatnonzero(np.any(page != native, axis=1))
    if len(differ):
        raise Failure("the page's music rendered under node differs from capture's from frame %d"
                      " on (%d frames differ, by up to %g)"
                      % (differ[0], len(differ), float(np.abs(page - native).max())))
    print("render under node: %d s equal to capture's music, sample for sample" % RENDER_SECONDS)


def audio_figures(browser):
    """The worklet's own figures of its queue, kept beside the page's sound for the tests."""
    return browser.evaluate(
        "(() => { const a = show_audio; return { missing: a.missing_frames,"
        " lowest: a.lowest_frames, gap: a.longest_gap_ms, rate: a.context.sampleRate }; })()")


def check_recording(recording, reference, what):
    offset = page_sound.align(recording, reference)
    rows = page_sound.compare_seconds(recording, reference, offset, SECONDS)
    bad = [row for row in rows if row[3]]
    for second, equal, worst, trouble in bad:
        print("  %s: second %d: %d of %d frames equal, max difference %g: %s"
              % (what, second, equal, RATE, worst, trouble))
    if bad:
        raise Failure("%s: %d of %d seconds differ from the show's music"
                      % (what, len(bad), len(rows)))
    return offset, rows


def run_condition(site_url, server, reference, name, prefix, busy):
    load = None
    if busy:
        load = subprocess.Popen(["stress-ng", "--cpu", "0", "--quiet"],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    recording = server.record()
    browser = None
    try:
        browser = page_driver.Browser(env=server.env, prefix=prefix)
        browser.set_size(1024, 768)
        browser.open(site_url)
        browser.click(512, 384)
        browser.wait_for("show_state().running && show_state().show_time > 0",
                         "the show's first frame")
        sound = recording.wait_for_music(SECONDS + 2, "music")
        figures = audio_figures(browser)
        offset, rows = check_recording(sound, reference, name)
        lowest = figures["lowest"] / figures["rate"]
        print("%s: %d s equal to the show's music, sample for sample (song frame %d at the"
              " recording's frame %d); the worklet's queue at least %.0f ms, main thread away"
              " at most %.0f ms; %d frames of silence filled in"
              % (name, len(rows), rows[0][0] * RATE, offset + rows[0][0] * RATE,
                 lowest * 1000.0, figures["gap"], figures["missing"]))
        if figures["rate"] != RATE:
            raise Failure("%s: the audio context runs at %d Hz" % (name, figures["rate"]))
        if figures["missing"] != 0:
            raise Failure("%s: the worklet filled %d frames with silence"
                          % (name, figures["missing"]))
        if not MIN_LEAD_S <= lowest <= MAX_LEAD_S:
            raise Failure("%s: the worklet held %.0f ms of music in hand at the least (%.0f to"
                          " %.0f ms)" % (name, lowest * 1000, MIN_LEAD_S * 1000,
                                         MAX_LEAD_S * 1000))
        if not busy and not prefix:
            check_restart(browser, recording, reference)
    finally:
        if browser:
            browser.close()
        recording.stop()
        if load:
            load.terminate()
            load.wait(timeout=60)


def check_restart(browser, recording, reference):
    """Escape silences the sink; the next click starts the song from its beginning."""
    browser.key("Escape", "Escape", 27)
    browser.wait_for("!show_state().running && show_state().overlay", "the show ended by Escape")
    # Silence from the moment the music stopped: half a second of zeros, however late.
    end = time.monotonic() + page_sound.DEADLINE
    while True:
        tail = recording.samples()[-RATE // 2:]
        if len(tail) == RATE // 2 and not np.any(tail):
            break
        if time.monotonic() > end:
            raise Failure("the music did not stop after Escape")
        time.sleep(0.2)
    restart_at = recording.frames()
    browser.click(512, 384)
    browser.wait_for("show_state().running && show_state().show_time > 0",
                     "the show started again")
    end = time.monotonic() + page_sound.DEADLINE
    while True:
        second = recording.samples()[restart_at:]
        sound = np.flatnonzero(np.any(second != 0, axis=1))
        if len(sound) and len(second) - sound[0] >= 4 * RATE:
            break
        if time.monotonic() > end:
            raise Failure("no music recorded after the second click")
        time.sleep(0.2)
    offset = page_sound.align(second, reference)
    first_heard = int(sound[0]) - offset
    rows = page_sound.compare_seconds(second, reference, offset, 3)
    bad = [row for row in rows if row[3]]
    if bad or not 0 <= first_heard <= RESTART_SLACK_FRAMES:
        raise Failure("after Escape and a second click the music began at song frame %d, %d of"
                      " 3 seconds differing" % (first_heard, len(bad)))
    print("Escape stopped the music; the second click played the song again from frame %d"
          % first_heard)


def main():
    build, capture, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    folder = os.path.join(work, "capture") + "/"
    shutil.rmtree(folder, ignore_errors=True)  # capture writes only into a new folder
    subprocess.run([capture, "--fps", "1", "--seconds", str(RENDER_SECONDS), folder], check=True,
                   stdout=subprocess.DEVNULL)
    reference = page_sound.read_music_wav(os.path.join(folder, "music.wav"))
    check_render(build, reference, work)

    server_http, url = page_driver.serve_site(os.path.join(build, "site"))
    server = page_sound.SoundServer()
    try:
        for condition in CONDITIONS:
            run_condition(url, server, reference, *condition)
    finally:
        server.close()
        server_http.shutdown()


if __name__ == "__main__":
    harness.run(main)

#!/usr/bin/python3
"""The page in a second engine: Debian's Firefox ESR, started by a click as a user starts
it, RUNS times in a row, each a new Firefox, with every core of the machine busy throughout
(where Firefox once hung at the click: tests/web/in_step_test.py and docs/web.md). Each time
the main scene must show (its background the native main scene's colour over most of the
picture) and move (two pictures a second apart differ where the cube and the text are), and
its music, recorded from the rig's 48 kHz float32 null sink and aligned with capture's,
must be the same samples, but for what Firefox's own output may lose at its start
(START_SLACK_FRAMES) and the moments it stops and goes on, where it stopped or a little
further on (MAX_BREAK_S in all), or, where Firefox resamples, correlate by at least
MIN_CORRELATION in every second of SECONDS.

Firefox runs on the rig's Xvfb screen rather than with --headless: headless, it finds no
OpenGL driver for WebGL on Mesa at all, while on an X screen it draws through Mesa's.

  firefox_test.py SITE_DIR CAPTURE_PROGRAM WORK_DIR
"""
import os
import shutil
import subprocess
import sys
import time

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import firefox_driver  # noqa: E402
import harness  # noqa: E402
import page_driver  # noqa: E402
import page_sound  # noqa: E402
from harness import Failure  # noqa: E402
from page_sound import RATE  # noqa: E402

RUNS = 10
SECONDS = 6
MIN_CORRELATION = 0.99
# Firefox's own output, with every core busy, may stop for a moment, its audio thread late,
# and go on where it stopped or with the frames it was late for thrown away (seen: up to
# 100 ms in a minute; 903 frames of silence and some lost in 6 s of one run in ten); the
# page has no say in it. More silence, or more lost, than this in SECONDS is a show a
# listener hears break.
MAX_BREAK_S = 0.15
# And a stream just started may lose its first frames on the way to the sink (the page
# begins the song a tenth of a second in for it, which with every core busy was once not
# enough by 543 frames); never more than a block.
START_SLACK_FRAMES = 2048
# The main scene's background fills most of the design area: 83% of capture's frame at 10 s.
MIN_BACKGROUND_SHARE = 0.6
# The cube turns and the text scrolls: a second later far more than this many pixels differ.
MIN_PIXELS_MOVED = 5000


def main_scene_colour(capture_folder):
    frame = np.asarray(Image.open(os.path.join(capture_folder, "000010.png")).convert("RGB"))
    colours, counts = np.unique(frame.reshape(-1, 3), axis=0, return_counts=True)
    return colours[np.argmax(counts)]


def background_share(picture, colour):
    pixels = np.asarray(picture, dtype=np.int16)
    return float((np.abs(pixels - colour).max(axis=2) <= 2).mean())


def check_picture(firefox, colour, label):
    firefox.wait_for("show_state().running && show_state().show_time > 5", "%s: five seconds"
                     " of the show" % label)
    first = firefox.screenshot()
    firefox.wait_for("show_state().show_time > 6", "%s: a second more" % label)
    second = firefox.screenshot()
    shares = [background_share(p, colour) for p in (first, second)]
    moved = int((np.abs(np.asarray(first, dtype=np.int16) - np.asarray(second, dtype=np.int16))
                 .max(axis=2) > 2).sum())
    print("%s: the main scene's colour over %.0f%% and %.0f%% of two pictures a second"
          " apart, %d pixels moved" % (label, 100 * shares[0], 100 * shares[1], moved))
    if min(shares) < MIN_BACKGROUND_SHARE:
        raise Failure("%s: Firefox does not show the main scene (its colour over %.0f%% only)"
                      % (label, 100 * min(shares)))
    if moved < MIN_PIXELS_MOVED:
        raise Failure("%s: Firefox's picture does not move (%d pixels changed in a second)"
                      % (label, moved))


def check_music(recording, reference, label):
    # Each run is a new Firefox playing the song from its start: the song is looked for in
    # its first second alone, where its later patterns, some alike sample for sample, cannot
    # be taken for it when a break of the stream's start falls in the window aligned.
    offset = page_sound.align(recording, reference, search_seconds=1)
    try:
        breaks = page_sound.breaks_between(recording, reference, offset, SECONDS,
                                           START_SLACK_FRAMES)
    except Failure as failure:
        print("  %s: %s" % (label, failure))
        check_correlation(recording, reference, offset, label)
        return
    said = []
    for song, silence, lost in breaks:
        said.append(", at song frame %d %s" % (song, " and ".join(
            ["%.1f ms of silence" % (silence * 1000 / RATE)] * bool(silence)
            + ["%.1f ms lost" % (lost * 1000 / RATE)] * bool(lost))))
    print("%s: %d s of its music equal to the show's, sample for sample%s" % (
        label, SECONDS, ", but for %d breaks of Firefox's own output%s" % (
            len(breaks), "".join(said)) if breaks else ""))
    silence = sum(frames for _, frames, _ in breaks)
    lost = sum(frames for _, _, frames in breaks)
    if silence > MAX_BREAK_S * RATE or lost > MAX_BREAK_S * RATE:
        raise Failure("%s: Firefox's sound stopped %.0f ms and lost %.0f ms in %d s" % (
            label, silence * 1000 / RATE, lost * 1000 / RATE, SECONDS))


def check_correlation(recording, reference, offset, label):
    """Firefox resampling: every second of the music like the show's by MIN_CORRELATION."""
    # The seconds alone: compare_seconds would look into each that differs, for nothing.
    first = page_sound.first_whole_second(recording, offset)
    worst = 1.0
    for second in range(first, first + SECONDS):
        at = offset + second * RATE
        rec = recording[at:at + RATE].astype(np.float64).ravel()
        ref = reference[second * RATE:(second + 1) * RATE].astype(np.float64).ravel()
        if len(rec) < len(ref):
            raise Failure("%s: Firefox's music was recorded only up to second %d"
                          % (label, second))
        correlation = float(np.dot(rec, ref) / np.sqrt(np.dot(rec, rec) * np.dot(ref, ref)))
        worst = min(worst, correlation)
    print("%s: %d s of its music correlate with the show's by at least %.5f"
          % (label, SECONDS, worst))
    if worst < MIN_CORRELATION:
        raise Failure("%s: Firefox's music correlates with the show's by %.5f only"
                      % (label, worst))


def one_run(number, server, url, reference, colour):
    label = "Firefox, run %d of %d" % (number, RUNS)
    recording = server.record()
    firefox = None
    try:
        firefox = firefox_driver.Firefox(env=server.env)
        firefox.set_size(1024, 768)
        firefox.open(url)
        firefox.click(512, 384)
        check_picture(firefox, colour, label)
        music = recording.wait_for_music(SECONDS + 2, "%s: its music" % label)
        missing = firefox.evaluate("show_audio.missing_frames")
        print("%s: the worklet filled %d frames with silence%s" % (
            label, missing, "; %d evaluations left unanswered, each asked again"
            % firefox.stalls if firefox.stalls else ""), flush=True)
        # The page's queue never runs dry (tests/web/music_test.py bounds its lead): what
        # silence the recording holds besides is Firefox's own output's.
        if missing:
            raise Failure("%s: the page's queue ran dry, %d frames" % (label, missing))
        check_music(music, reference, label)
    finally:
        if firefox:
            firefox.close()
        recording.stop()


def main():
    site, capture, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    folder = os.path.join(work, "capture") + "/"
    shutil.rmtree(folder, ignore_errors=True)
    subprocess.run([capture, "--fps", "1", "--seconds", "40", folder], check=True,
                   stdout=subprocess.DEVNULL)
    reference = page_sound.read_music_wav(os.path.join(folder, "music.wav"))
    colour = main_scene_colour(folder)

    http, url = page_driver.serve_site(site)
    server = page_sound.SoundServer(screen="1280x1024")
    load = subprocess.Popen(["stress-ng", "--cpu", "0", "--quiet"],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    try:
        for number in range(1, RUNS + 1):
            one_run(number, server, url, reference, colour)
    finally:
        load.terminate()
        load.wait(timeout=60)
        server.close()
        http.shutdown()


if __name__ == "__main__":
    harness.run(main)

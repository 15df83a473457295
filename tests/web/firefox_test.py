#!/usr/bin/python3
"""The page in a second engine: Debian's Firefox ESR, started by a click as a user starts
it. The main scene must show (its background the native main scene's colour over most of
the picture) and move (two pictures a second apart differ where the cube and the text are),
and its music, recorded from a private 48 kHz float32 null sink and aligned with capture's,
must be the same samples, or, where Firefox resamples, correlate by at least MIN_CORRELATION
in every second of SECONDS.

Firefox runs on a private Xvfb screen rather than with --headless: headless, it finds no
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
import page_driver  # noqa: E402
import page_sound  # noqa: E402
from page_sound import RATE  # noqa: E402

SECONDS = 10
MIN_CORRELATION = 0.99
# The main scene's background fills most of the design area: 83% of capture's frame at 10 s.
MIN_BACKGROUND_SHARE = 0.6
# The cube turns and the text scrolls: a second later far more than this many pixels differ.
MIN_PIXELS_MOVED = 5000
RIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "rig", "session.sh")


class Failure(Exception):
    pass


def main_scene_colour(capture_folder):
    frame = np.asarray(Image.open(os.path.join(capture_folder, "000010.png")).convert("RGB"))
    colours, counts = np.unique(frame.reshape(-1, 3), axis=0, return_counts=True)
    return colours[np.argmax(counts)]


def background_share(picture, colour):
    pixels = np.asarray(picture, dtype=np.int16)
    return float((np.abs(pixels - colour).max(axis=2) <= 2).mean())


def check_picture(firefox, colour):
    firefox.wait_for("show_state().running && performance.now() - show_state().music_start_ms"
                     " > 5000", "five seconds of the show")
    first = firefox.screenshot()
    firefox.wait_for("performance.now() - show_state().music_start_ms > 6000", "a second more")
    second = firefox.screenshot()
    shares = [background_share(p, colour) for p in (first, second)]
    moved = int((np.abs(np.asarray(first, dtype=np.int16) - np.asarray(second, dtype=np.int16))
                 .max(axis=2) > 2).sum())
    print("Firefox: the main scene's colour over %.0f%% and %.0f%% of two pictures a second"
          " apart, %d pixels moved" % (100 * shares[0], 100 * shares[1], moved))
    if min(shares) < MIN_BACKGROUND_SHARE:
        raise Failure("Firefox does not show the main scene (its colour over %.0f%% only)"
                      % (100 * min(shares)))
    if moved < MIN_PIXELS_MOVED:
        raise Failure("Firefox's picture does not move (%d pixels changed in a second)" % moved)


def check_music(recording, reference):
    offset = page_sound.align(recording, reference)
    rows = page_sound.compare_seconds(recording, reference, offset, SECONDS)
    worst = 1.0
    identical = True
    for second, equal, _, trouble in rows:
        if trouble:
            print("  Firefox: second %d: %s" % (second, trouble))
        if trouble == "not recorded":
            raise Failure("Firefox's music was recorded only up to second %d" % second)
        at = offset + second * RATE
        rec = recording[at:at + RATE].astype(np.float64).ravel()
        ref = reference[second * RATE:(second + 1) * RATE].astype(np.float64).ravel()
        correlation = float(np.dot(rec, ref) / np.sqrt(np.dot(rec, rec) * np.dot(ref, ref)))
        worst = min(worst, correlation)
        identical = identical and equal == RATE
    if identical:
        print("Firefox: %d s of its music equal to the show's, sample for sample" % len(rows))
        return
    print("Firefox: %d s of its music correlate with the show's by at least %.5f"
          % (len(rows), worst))
    if worst < MIN_CORRELATION:
        raise Failure("Firefox's music correlates with the show's by %.5f only" % worst)


def main():
    site, capture, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    folder = os.path.join(work, "capture") + "/"
    shutil.rmtree(folder, ignore_errors=True)
    subprocess.run([capture, "--fps", "1", "--seconds", "40", folder], check=True,
                   stdout=subprocess.DEVNULL)
    reference = page_sound.read_music_wav(os.path.join(folder, "music.wav"))
    colour = main_scene_colour(folder)

    screen = os.path.join(work, "screen")
    os.makedirs(screen, exist_ok=True)
    subprocess.run([RIG, "up", screen, "--no-pulse", "--size", "1280x1024"], check=True)
    http, url = page_driver.serve_site(site)
    sound = page_sound.SoundServer()
    recording = firefox = None
    try:
        with open(os.path.join(screen, "env")) as f:
            display = dict(line.strip().split("=", 1) for line in f if "=" in line)["DISPLAY"]
        recording = sound.record()
        firefox = firefox_driver.Firefox(env=dict(sound.env, DISPLAY=display))
        firefox.set_size(1024, 768)
        firefox.open(url)
        firefox.click(512, 384)
        check_picture(firefox, colour)
        music = recording.wait_for_music(SECONDS + 2, "Firefox's music")
        missing = firefox.evaluate("Module.show_audio.missing_frames")
        print("Firefox: the worklet filled %d frames with silence" % missing)
        check_music(music, reference)
        if firefox.stalls:
            print("Firefox left %d evaluations unanswered, each asked again" % firefox.stalls)
    finally:
        if firefox:
            firefox.close()
        if recording:
            recording.stop()
        sound.close()
        http.shutdown()
        subprocess.run([RIG, "down", screen], check=False)


if __name__ == "__main__":
    try:
        main()
    except (Failure, firefox_driver.Failure, page_sound.Failure,
            subprocess.CalledProcessError) as e:
        print("Firefox test: %s" % e, file=sys.stderr)
        sys.exit(1)

#!/usr/bin/python3
"""The page's frames against the native capture's, in headless Chromium.

One table: the 80 frames capture draws for the first 20 s at 4 fps (the curtain closing,
the switch, the opening, the main scene) and the 12 from 102 s on, where the scroller's text
has run out and starts again at the right edge, each drawn by the page with its clock held at
the frame's time, after every earlier frame, and compared with capture's PNG of that time;
then the same frames again, which must be the same pixels; then one frame in full screen
at 1920 x 1080 against `capture --size 1080p`, and one at devicePixelRatio 2 against the
native picture drawn at 2048 x 1536, and one in a window of 900 x 600, which shows the whole
picture scaled down, and one in a window of 1600 x 1000, larger than the design, which
shows the picture at its own 1024 x 768, centred, black around it.

  frames_test.py SITE_DIR CAPTURE_PROGRAM WORK_DIR
"""
import hashlib
import os
import subprocess
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import page_driver  # noqa: E402
from harness import Failure  # noqa: E402

FPS = 4
FRAMES = 80  # 20 s
# The text's 26460 pixels have passed at 270 pixels a second 101.8 s after the switch (frame
# 7, 1.875 s): the wrap falls between 103.5 and 103.75 s.
WRAP_START = 102
WRAP_FRAMES = range(WRAP_START * FPS, (WRAP_START + 3) * FPS)
TABLE = list(range(FRAMES)) + list(WRAP_FRAMES)
# The frames before the main scene's first: bars on black, drawn in flat colours, which the
# page must give exactly. The curtain starts at the first frame; frame 7 (1.75 s in) is the
# first past the peak at pi/2, which it finds missed: it switches before it draws, so it
# already shows the lit cube and the glyphs behind the bars, and is held to the table's
# thresholds like the main scene's frames.
CURTAIN_FRAMES = range(0, 7)
MIN_PSNR = 30.0
MAX_PIXELS_OFF = 2000  # pixels with a channel more than 2 levels away
LEVELS = 2
FULL_SCREEN_PSNR = 35.0
SHARP_PSNR = 30.0
PROBE_FRAME = 23  # 5.875 s: the cube, the logo and the scroller all in view
# Windows outside full screen, and the picture each shows, centred: 900 x 600 has room for the
# 4:3 picture at 800 x 600; 1600 x 1000 keeps it at its own size.
WINDOWS = [((900, 600), (800, 600)), ((1600, 1000), (1024, 768))]


def pixels(image):
    return np.asarray(image.convert("RGB"), dtype=np.int16)


def compare(page, native):
    """PSNR in dB (inf when equal) and the count of pixels off by more than LEVELS."""
    if page.shape != native.shape:
        raise Failure("page frame %s, native %s" % (page.shape, native.shape))
    difference = page - native
    mse = float((difference.astype(np.float64) ** 2).mean())
    psnr = float("inf") if mse == 0 else 10.0 * np.log10(255.0 ** 2 / mse)
    return psnr, int((np.abs(difference).max(axis=2) > LEVELS).sum())


def capture(program, folder, seconds, size=None, start=0):
    command = [program, "--fps", str(FPS), "--seconds", str(seconds), "--start", str(start)]
    if size:
        command += ["--size", size]
    env = dict(os.environ)
    env.pop("DISPLAY", None)  # capture's own private Xvfb
    subprocess.run(command + [folder + "/"], check=True, env=env)


def native_frame(folder, frame):
    return pixels(Image.open(os.path.join(folder, "%06d.png" % frame)))


def held_frames(browser, url, wanted):
    """Opens the page in its held-frames mode, draws every frame up to the last wanted, and
    yields the screenshot of each wanted one."""
    browser.open(url + "?frames=%d" % FPS)
    for frame in range(max(wanted) + 1):
        drawn = browser.evaluate("draw_test_frame()")
        if drawn != frame:
            raise Failure("page drew frame %s for %d" % (drawn, frame))
        if frame in wanted:
            yield frame, pixels(browser.screenshot())


def frames_table(browser, url, reference, wrap):
    faults = []
    digests = []
    worst = (float("inf"), 0, 0, 0)  # PSNR and its frame, pixels off and their frame
    print("frame  time s   PSNR dB  pixels off")
    for frame, page in held_frames(browser, url, TABLE):
        if frame < FRAMES:
            native = native_frame(reference, frame)
        else:
            native = native_frame(wrap, frame - WRAP_FRAMES[0])
        psnr, off = compare(page, native)
        digests.append(hashlib.sha256(page.tobytes()).hexdigest())
        print("%5d  %7.3f  %8.2f  %10d" % (frame, 0.125 + frame / FPS, psnr, off))
        worst = (min(worst[0], psnr), frame if psnr < worst[0] else worst[1],
                 max(worst[2], off), frame if off > worst[2] else worst[3])
        if frame in CURTAIN_FRAMES and psnr != float("inf"):
            faults.append("curtain frame %d is not the native frame" % frame)
        if psnr < MIN_PSNR:
            faults.append("frame %d: %.2f dB < %.0f dB" % (frame, psnr, MIN_PSNR))
        if off > MAX_PIXELS_OFF:
            faults.append("frame %d: %d pixels off > %d" % (frame, off, MAX_PIXELS_OFF))
    print("worst: %.2f dB (frame %d), %d pixels off (frame %d)" % worst)
    return faults, digests


def full_screen_frame(browser, url, reference):
    browser.set_size(1920, 1080)
    browser.open(url + "?frames=%d" % FPS)
    browser.key("F11", "F11", 122)
    browser.wait_for("show_state().full_screen && show_state().canvas.join() == '1920,1080'",
                     "full screen at 1920 x 1080")
    page = None
    for frame in range(PROBE_FRAME + 1):
        browser.evaluate("draw_test_frame()")
    page = pixels(browser.screenshot())
    psnr, off = compare(page, native_frame(reference, PROBE_FRAME))
    # 1920 x 1080 fits the 4:3 picture as 1440 x 1080, centred: black columns either side.
    outside = np.concatenate([page[:, :240], page[:, 1680:]], axis=1)
    print("full screen 1920x1080, frame %d: %.2f dB, %d pixels off, %d lit outside the picture"
          % (PROBE_FRAME, psnr, off, int((outside != 0).any(axis=2).sum())))
    faults = []
    if psnr < FULL_SCREEN_PSNR:
        faults.append("full screen: %.2f dB < %.0f dB" % (psnr, FULL_SCREEN_PSNR))
    if outside.any():
        faults.append("full screen: pixels lit outside the fitted picture")
    return faults


def high_density_frame(browser, url, reference, reference_1x):
    browser.set_size(1024, 768, 2)
    browser.open(url + "?frames=%d" % FPS)
    canvas = browser.evaluate("show_state().canvas")
    for frame in range(PROBE_FRAME + 1):
        browser.evaluate("draw_test_frame()")
    page = pixels(browser.screenshot())
    psnr, off = compare(page, native_frame(reference, PROBE_FRAME))
    # What a picture drawn at 1024 x 768 and scaled up would give, for the record.
    scaled = native_frame(reference_1x, PROBE_FRAME).repeat(2, axis=0).repeat(2, axis=1)
    scaled_psnr, _ = compare(scaled, native_frame(reference, PROBE_FRAME))
    print("devicePixelRatio 2, canvas %s, frame %d: %.2f dB, %d pixels off "
          "(a 1024 x 768 picture scaled up: %.2f dB)" % (canvas, PROBE_FRAME, psnr, off,
                                                         scaled_psnr))
    faults = []
    if canvas != [2048, 1536]:
        faults.append("devicePixelRatio 2: canvas %s, not 2048 x 1536" % canvas)
    if psnr < SHARP_PSNR or psnr <= scaled_psnr:
        faults.append("devicePixelRatio 2: %.2f dB (scaled up: %.2f dB)" % (psnr, scaled_psnr))
    return faults


def window_frame(browser, url, reference, window, picture):
    """A window outside full screen: the whole picture, at most its own size, its shape kept,
    centred, black around it."""
    browser.set_size(*window)
    browser.open(url + "?frames=%d" % FPS)
    canvas = browser.evaluate("show_state().canvas")
    for frame in range(PROBE_FRAME + 1):
        browser.evaluate("draw_test_frame()")
    page = pixels(browser.screenshot())
    left, top = (window[0] - picture[0]) // 2, (window[1] - picture[1]) // 2
    inside = page[top:top + picture[1], left:left + picture[0]]
    around = page.copy()
    around[top:top + picture[1], left:left + picture[0]] = 0
    psnr, off = compare(inside, native_frame(reference, PROBE_FRAME))
    print("window %dx%d, canvas %s, frame %d: %.2f dB, %d pixels off, %d lit around it"
          % (window + (canvas, PROBE_FRAME, psnr, off, int((around != 0).any(axis=2).sum()))))
    faults = []
    name = "window %dx%d" % window
    if canvas != list(picture):
        faults.append("%s: canvas %s, not %s" % (name, canvas, list(picture)))
    if psnr < MIN_PSNR:
        faults.append("%s: %.2f dB < %.0f dB" % (name, psnr, MIN_PSNR))
    if around.any():
        faults.append("%s: pixels lit around the picture" % name)
    return faults


def main():
    site, program, work = sys.argv[1:4]
    reference = os.path.join(work, "native-4fps")
    full_screen = os.path.join(work, "native-1080p")
    high_density = os.path.join(work, "native-2048x1536")
    wrap = os.path.join(work, "native-wrap")
    capture(program, reference, FRAMES // FPS)
    capture(program, wrap, len(WRAP_FRAMES) // FPS, start=WRAP_START)
    capture(program, full_screen, PROBE_FRAME // FPS + 1, "1080p")
    capture(program, high_density, PROBE_FRAME // FPS + 1, "2048x1536")
    windows = []
    for window, picture in WINDOWS:
        folder = reference
        if picture != (1024, 768):
            folder = os.path.join(work, "native-%dx%d" % picture)
            capture(program, folder, PROBE_FRAME // FPS + 1, "%dx%d" % picture)
        windows.append((window, picture, folder))

    server, url = page_driver.serve_site(site)
    browser = page_driver.Browser()
    try:
        browser.set_size(1024, 768)
        faults, first = frames_table(browser, url, reference, wrap)
        second = [hashlib.sha256(page.tobytes()).hexdigest()
                  for _, page in held_frames(browser, url, TABLE)]
        changed = [TABLE[i] for i in range(len(TABLE)) if first[i] != second[i]]
        print("second run: %d of %d frames differ from the first" % (len(changed), len(TABLE)))
        if changed:
            faults.append("a second run differs in frames %s" % changed)
        faults += full_screen_frame(browser, url, full_screen)
        faults += high_density_frame(browser, url, high_density, reference)
        for window, picture, folder in windows:
            faults += window_frame(browser, url, folder, window, picture)
        faults += page_driver.page_errors(browser)
    finally:
        browser.close()
        server.shutdown()
    return faults


if __name__ == "__main__":
    harness.run(main)

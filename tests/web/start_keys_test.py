#!/usr/bin/python3
"""Starting, ending and full screen of the live page, as a user does them, in headless
Chromium playing to a private PulseAudio null sink.

The overlay's click (or a key) starts the music and the show; the first frame comes within 50 ms of the
music's first sample being heard, and the show's clock then reads the music's time. F11 and
a double-click each enter and leave full screen. Escape outside full screen ends the show:
the picture stops and the sink falls silent; the overlay then starts it again from the
beginning of the show (here on a key: Enter).

  start_keys_test.py SITE_DIR
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_driver  # noqa: E402
import page_sound  # noqa: E402

MAX_START_OFFSET_MS = 50.0
FIRST_FRAME_TIME = 0.125  # the show's time of its first frame, as capture draws it


def state(browser):
    return browser.evaluate("show_state()")


def start(browser, faults, label, act):
    before = state(browser)
    if not before["overlay"] or before["running"]:
        faults.append("%s: the overlay is not offered before the start (%s)" % (label, before))
    act()
    browser.wait_for("show_state().running && show_state().first_frame_ms > 0",
                     label + ": the first frame after the start")
    s = state(browser)
    offset = s["first_frame_ms"] - s["music_start_ms"]
    lateness = (s["first_frame_show_time"] - FIRST_FRAME_TIME) * 1000.0
    print("%s: first frame %.1f ms after the music was first heard, at show time %.4f s%s"
          % (label, offset, s["first_frame_show_time"],
             ", the show from its beginning" if s["began_anew"] else ""))
    if s["music_start_ms"] <= 0 or not 0 <= offset <= MAX_START_OFFSET_MS:
        faults.append("%s: picture %.1f ms after the music (at most %g)"
                      % (label, offset, MAX_START_OFFSET_MS))
    # The clock counts from the music's start, so the first frame's time says the same.
    if abs(lateness - offset) > 1.0:
        faults.append("%s: first frame at show time %.4f s, %.1f ms after the music"
                      % (label, s["first_frame_show_time"], offset))
    if not s["began_anew"]:
        faults.append("%s: the first frame did not start the show from its beginning" % label)
    if s["overlay"]:
        faults.append("%s: the overlay stays over the running show" % label)


def toggle(browser, faults, how, act):
    for want in (True, False):
        act()
        try:
            browser.wait_for("show_state().full_screen == %s" % ("true" if want else "false"),
                             "full screen %s by %s" % ("entered" if want else "left", how))
        except page_driver.Failure as failure:
            faults.append(str(failure))
            return
        canvas = state(browser)["canvas"]
        print("%s: full screen %s, canvas %s" % (how, "on" if want else "off", canvas))


def main():
    site = sys.argv[1]
    faults = []
    server, url = page_driver.serve_site(site)
    sound = page_sound.SoundServer()
    browser = page_driver.Browser(env=sound.env)
    try:
        browser.set_size(1024, 768)
        browser.open(url)
        start(browser, faults, "first start, by a click", lambda: browser.click(512, 384))
        browser.wait_for("show_state().show_time > 2.0", "the main scene")

        toggle(browser, faults, "F11", lambda: browser.key("F11", "F11", 122))
        toggle(browser, faults, "double-click", lambda: browser.click(512, 384, count=2))
        if not state(browser)["running"]:
            faults.append("the show ended while full screen was switched")
        # Escape in full screen is the browser's: it leaves full screen, the show goes on.
        browser.key("F11", "F11", 122)
        browser.wait_for("show_state().full_screen", "full screen again by F11")
        browser.key("Escape", "Escape", 27)
        browser.evaluate("animation_frames(10)")
        s = state(browser)
        print("Escape in full screen: full screen %s, show %s"
              % ("on" if s["full_screen"] else "off", "running" if s["running"] else "ended"))
        if not s["running"]:
            faults.append("Escape in full screen ended the show")
        if s["full_screen"]:
            browser.key("F11", "F11", 122)
            browser.wait_for("!show_state().full_screen", "full screen left by F11")

        browser.key("Escape", "Escape", 27)
        browser.wait_for("!show_state().running && show_state().overlay", "the end on Escape")
        # The picture stops: the show's time stands still over animation frames.
        stopped_at = state(browser)["show_time"]
        browser.evaluate("animation_frames(20)")
        later = state(browser)["show_time"]
        print("Escape: show ended at show time %.3f s; %.3f s after 20 animation frames"
              % (stopped_at, later))
        if later != stopped_at:
            faults.append("the picture went on after Escape (%.3f s, then %.3f s)"
                          % (stopped_at, later))
        # The music stops: what the sink plays from a moment after the end is silence.
        recording = sound.record()
        browser.wait_for("true", "nothing")  # one round trip, so parec has connected
        while recording.frames() < page_sound.RATE:
            browser.evaluate("animation_frames(5)")
        heard = recording.stop()
        loud = float(np.abs(heard[page_sound.RATE // 4:]).max()) if len(heard) else 0.0
        print("Escape: the sink's loudest sample from 0.25 s to 1 s after: %g" % loud)
        if loud != 0.0:
            faults.append("music still plays after Escape (peak %g)" % loud)

        start(browser, faults, "second start, by a key",
              lambda: browser.key("Enter", "Enter", 13))
        if state(browser)["show_time"] >= stopped_at:
            faults.append("the second start did not begin from the show's beginning")
        faults += page_driver.page_errors(browser)
    finally:
        browser.close()
        sound.close()
        server.shutdown()
    for fault in faults:
        print("FAIL: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (page_driver.Failure, page_sound.Failure) as failure:
        print("FAIL: %s" % failure)
        sys.exit(1)

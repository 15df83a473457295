#!/usr/bin/python3
"""Picture and music in step, measured from outside the page, in Chromium and Firefox.

The picture's side: the show time of frames the page draws, read from the frames themselves
(picture_time.py: the cube's turn against capture's frames 10 ms apart), at the moment each
was drawn (performance.now() as its animation-frame callback begins, put on CLOCK_MONOTONIC
by the quickest of many round trips to the page). The music's side: where the song's known
samples are in the rig's null-sink recording at that same moment (page_sound.Recording, on
CLOCK_MONOTONIC through libpulse's own timing). Picture minus music must be within
TOLERANCE_MS for every frame read, five frames at each of 6, 20 and 60 s of the show; in
Chromium and in Firefox, as they are, held to one core, and with every core of the machine
busy; in the first and last also after the tab was hidden HIDDEN_S s, and after Escape and a
new start, whose first frames must show the curtain from its beginning and whose 6 s the
same step. The page's own figures are never read. What the compositor adds after a frame is
drawn is the browser's, and no part of this.

  in_step_test.py SITE_DIR CAPTURE_PROGRAM WORK_DIR [BROWSER...]

BROWSER (chromium, firefox) limits the table to the one named.
"""
import os
import subprocess
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import firefox_driver  # noqa: E402
import harness  # noqa: E402
import page_driver  # noqa: E402
import page_sound  # noqa: E402
import picture_time  # noqa: E402
from harness import Failure  # noqa: E402
from page_sound import RATE  # noqa: E402

TOLERANCE_MS = 20.0
MEASURES = (6, 20, 60)  # seconds of the show
FRAMES_EACH = 5
HIDDEN_S = 10
RESTART_MEASURE = 6
CURTAIN_FRAMES = 3
# A match this much better than the stretch's median mismatch is the frame's own time.
CLEAR_MATCH = 0.2
ONE_CORE = ["taskset", "-c", "0"]

# (browser, condition, command prefix, every core busy, hidden and restarted too)
CONDITIONS = [
    ("chromium", "as it is", [], False, True),
    ("chromium", "held to one core", ONE_CORE, False, False),
    ("chromium", "every core busy", [], True, True),
    ("firefox", "as it is", [], False, True),
    ("firefox", "held to one core", ONE_CORE, False, False),
    ("firefox", "every core busy", [], True, True),
]


def open_browser(kind, server, prefix):
    if kind == "chromium":
        return page_driver.Browser(env=server.env, prefix=prefix)
    return firefox_driver.Firefox(env=server.env, prefix=prefix)


def clock_offset(browser, tries=30):
    """CLOCK_MONOTONIC seconds minus the page's performance.now() in seconds, from the
    quickest of `tries` round trips, and half that trip (how far off it can be)."""
    best = None
    for _ in range(tries):
        before = time.monotonic()
        now = browser.evaluate("performance.now()")
        after = time.monotonic()
        if best is None or after - before < best[0]:
            best = (after - before, (before + after) / 2 - now / 1000.0)
    return best[1], best[0] / 2


class Show:
    """One start of the show in the page: where its song lies in the recording."""

    def __init__(self, run, recording_from):
        data = run.recording.wait_for_music(1.0, "%s's music" % run.label, since=recording_from)
        sound = np.flatnonzero(np.any(data[recording_from:] != 0, axis=1))
        if not len(sound):
            raise Failure("%s: no music recorded after the start" % run.label)
        self.first_sound = recording_from + int(sound[0])
        # The reference's first frame in the recording.
        self.offset = recording_from + page_sound.align(data[recording_from:], run.reference)
        self.run = run

    def music_time(self, data, mono):
        """The show time of the music playing at CLOCK_MONOTONIC `mono`: where the recorded
        samples around that moment lie in the song (looked for near where the song's start
        puts them, should the browser have dropped or added some)."""
        at = self.run.recording.frame_at(mono)
        half = RATE // 8
        # A quarter of a second around the moment, or from the first sound on for a moment
        # just after it.
        begin = max(at - half, self.first_sound)
        if len(data) < begin + 2 * half:
            raise Failure("%s: nothing recorded at the frame's moment" % self.run.label)
        reference = self.run.reference
        span = RATE // 4
        # The quarter second whole, or else either half of it: a browser's output that
        # stopped for a moment within it (with every core busy) leaves the other half the
        # song's own.
        for start, length in ((begin, 2 * half), (begin, half), (begin + half, half)):
            window = data[start:start + length]
            if not np.any(window):
                continue
            song = start - self.offset
            for shift in sorted(range(-span, span + 1), key=abs):
                place = song + shift
                if place >= 0 and np.array_equal(reference[place:place + length], window):
                    return picture_time.FIRST_FRAME_TIME + (at - self.offset + shift) / RATE
        raise Failure("%s: the music recorded at the frame's moment is not the show's"
                      " within %d ms of where its start puts it"
                      % (self.run.label, 1000 * span // RATE))

    def start_play_time(self):
        """CLOCK_MONOTONIC seconds at which the song's first frame played."""
        return self.run.recording.play_time(self.offset)


class Run:
    def __init__(self, kind, condition, prefix, server, reference, references, url):
        self.label = "%s %s" % ("Chromium" if kind == "chromium" else "Firefox", condition)
        self.reference = reference
        self.references = references
        self.recording = server.record()
        self.browser = open_browser(kind, server, prefix)
        self.rows = []
        self.browser.add_script(picture_time.GRAB_FRAMES)
        self.browser.set_size(1024, 768)
        self.browser.open(url)
        self.offset, self.uncertainty = clock_offset(self.browser)

    def start(self, act):
        recording_from = self.recording.frames()
        act()
        return Show(self, recording_from)

    def wait_for_show_time(self, show, seconds):
        """Sleeps until the music is about `seconds` into the show (by the recording's clock)."""
        due = show.start_play_time() + seconds - picture_time.FIRST_FRAME_TIME - 0.15
        while time.monotonic() < due:
            if self.browser.process.poll() is not None:
                raise Failure("%s: the browser ended" % self.label)
            time.sleep(min(0.2, max(0.0, due - time.monotonic())))

    def measure(self, show, seconds, what):
        self.wait_for_show_time(show, seconds)
        picture_time.ask_for_frames(self.browser, FRAMES_EACH)
        frames = picture_time.frames_read(self.browser, "%s: %d frames at %s"
                                          % (self.label, FRAMES_EACH, what))
        self.rows.append((what, show, frames))

    def restart(self):
        """Escape, then a click once the sink is silent: the new show's first frames."""
        self.browser.key("Escape", "Escape", 27)
        self.browser.wait_for("!show_state().running && show_state().overlay",
                              "%s: the end on Escape" % self.label)
        end = time.monotonic() + page_sound.DEADLINE
        while True:
            tail = self.recording.samples()[-RATE // 2:]
            if len(tail) == RATE // 2 and not np.any(tail):
                break
            if time.monotonic() > end:
                raise Failure("%s: the music did not stop after Escape" % self.label)
            time.sleep(0.2)
        picture_time.ask_for_frames(self.browser, CURTAIN_FRAMES, picture_time.CURTAIN, 1)
        show = self.start(lambda: self.browser.click(512, 384))
        curtain = picture_time.frames_read(self.browser, "%s: the new show's first frames"
                                           % self.label)
        return show, curtain

    def close(self):
        self.browser.close()
        return self.recording.stop()


def judge(run, data, curtain=None, curtain_show=None):
    """Picture minus music for every frame read; the faults."""
    faults = []
    for what, show, frames in run.rows:
        offsets = []
        for at, pixels in frames:
            mono = at / 1000.0 + run.offset
            music = show.music_time(data, mono)
            picture, clarity = picture_time.cube_time(run.references, pixels, music)
            if clarity > CLEAR_MATCH:
                faults.append("%s, %s: a frame matches no frame of capture's (%.2f of the"
                              " median mismatch)" % (run.label, what, clarity))
            offsets.append(1000.0 * (picture - music))
        print("%-34s %-26s picture - music %s ms" % (run.label, what, " ".join(
            "%+6.1f" % o for o in offsets)), flush=True)
        worst = max(offsets, key=abs)
        if abs(worst) > TOLERANCE_MS:
            faults.append("%s, %s: picture %+.1f ms from the music (at most %g)"
                          % (run.label, what, worst, TOLERANCE_MS))
    if curtain is not None:
        faults += judge_curtain(run, data, curtain, curtain_show)
    return faults


def judge_curtain(run, data, frames, show):
    """The new show's first frames: the curtain from its beginning, and in step with the
    music but for the time between the first sample heard and the first frame drawn."""
    faults = []
    shown = []
    interval = max((b[0] - a[0] for a, b in zip(frames, frames[1:])), default=0.0)
    for at, pixels in frames:
        elapsed, clarity = picture_time.curtain_time(run.references, pixels)
        music = show.music_time(data, at / 1000.0 + run.offset)
        # The curtain starts at the first frame, whose time is the music's then.
        lead = 1000.0 * (music - picture_time.FIRST_FRAME_TIME - elapsed)
        shown.append("%.3f s (%+.1f ms)" % (elapsed, lead))
        if clarity > CLEAR_MATCH:
            faults.append("%s, after Escape and a new start: a first frame is no frame of"
                          " the curtain (%.2f of the median mismatch)" % (run.label, clarity))
        elif not -TOLERANCE_MS <= lead <= TOLERANCE_MS + interval:
            faults.append("%s, after Escape and a new start: the curtain began %.1f ms after"
                          " the music (at most %g + a frame, %.0f ms)"
                          % (run.label, lead, TOLERANCE_MS, interval))
    print("%-34s %-26s the curtain %s into its run (its start after the music's)"
          % (run.label, "new start, first frames", ", ".join(shown)), flush=True)
    return faults


def run_condition(kind, condition, prefix, busy, more, url, reference, references):
    screen = "1280x1024" if kind == "firefox" else None  # Firefox draws WebGL on an X screen
    server = page_sound.SoundServer(screen=screen)
    load = None
    if busy:
        load = subprocess.Popen(["stress-ng", "--cpu", "0", "--quiet"],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    run = None
    faults = []
    try:
        run = Run(kind, condition, prefix, server, reference, references, url)
        show = run.start(lambda: run.browser.click(512, 384))
        run.measure(show, MEASURES[0], "%d s" % MEASURES[0])
        run.measure(show, MEASURES[1], "%d s" % MEASURES[1])
        if more:
            run.browser.hide_tab()
            time.sleep(HIDDEN_S)  # the page hidden for a while: no event of the page to wait on
            run.browser.show_tab()
            run.browser.evaluate("new Promise((done) => requestAnimationFrame(done))")
            run.measure(show, MEASURES[1] + HIDDEN_S + 2, "after %d s hidden" % HIDDEN_S)
        run.measure(show, MEASURES[2], "%d s" % MEASURES[2])
        curtain = second = None
        if more:
            second, curtain = run.restart()
            run.measure(second, RESTART_MEASURE, "new start, %d s" % RESTART_MEASURE)
        offset, uncertainty = clock_offset(run.browser)
        data = run.close()
        closed, run = run, None
        drift = 1000.0 * (offset - closed.offset)
        if abs(drift) > 2.0:
            faults.append("%s: the page's clock moved %.1f ms against the machine's"
                          % (closed.label, drift))
        faults += judge(closed, data, curtain, second)
        print("%-34s the page's clock put on the machine's to %.1f ms" % (
            closed.label, 1000.0 * max(uncertainty, closed.uncertainty)), flush=True)
    finally:
        if run:
            run.close()
        if load:
            load.terminate()
            load.wait(timeout=60)
        server.close()
    return faults


def main():
    site, capture, work = sys.argv[1:4]
    kinds = sys.argv[4:] or ["chromium", "firefox"]
    os.makedirs(work, exist_ok=True)
    music = os.path.join(work, "music") + "/"
    if not os.path.isdir(music):
        subprocess.run([capture, "--fps", "1", "--seconds", str(MEASURES[2] + 10), music],
                       check=True, stdout=subprocess.DEVNULL)
    reference = page_sound.read_music_wav(os.path.join(music, "music.wav"))
    references = picture_time.References(capture, os.path.join(work, "frames"))
    http, url = page_driver.serve_site(site)
    faults = []
    try:
        for kind, condition, prefix, busy, more in CONDITIONS:
            if kind in kinds:
                try:
                    faults += run_condition(kind, condition, prefix, busy, more, url,
                                            reference, references)
                except Failure as failure:
                    faults.append(str(failure))
    finally:
        http.shutdown()
    return faults


if __name__ == "__main__":
    harness.run(main)

#!/usr/bin/python3
"""The page's picture against its music over a minute, measured from outside as
tests/web/in_step_test.py measures it, in each browser named: FRAMES frames read back every
EVERY seconds from 4 s to 4 s + SECONDS of the show, each one's show time against the
music's place in the rig's null-sink recording at the moment it was drawn. One
"name: value" line each: picture minus music in ms, median and worst, and its drift (the
slope of a line through them, ms a minute); and the sound's own gaps over that minute (the
song's frames the browser's output left out or put in, found where the recording stops
matching the song).

  in_step_figures.py SITE_DIR CAPTURE_PROGRAM WORK_DIR SECONDS BROWSER...
"""
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))
import harness  # noqa: E402
import in_step_test  # noqa: E402
import page_driver  # noqa: E402
import page_sound  # noqa: E402
import picture_time  # noqa: E402
from harness import Failure  # noqa: E402
from page_sound import RATE  # noqa: E402

FROM_S = 4
EVERY_S = 2
FRAMES = 3


def sound_faults(data, show, seconds):
    """The seconds of the recording, from the show's start, that are not the song's sample
    for sample where its start puts them, and what the first of them shows (a dropout, frames
    lost or repeated)."""
    rows = page_sound.compare_seconds(data[show.first_sound:], show.run.reference,
                                      show.offset - show.first_sound, seconds)
    bad = [row for row in rows if row[3]]
    return len(bad), ("second %d: %s" % (bad[0][0], bad[0][3]) if bad else "")


def measure(kind, url, reference, references, seconds):
    server = page_sound.SoundServer(screen="1280x1024" if kind == "firefox" else None)
    run = None
    try:
        run = in_step_test.Run(kind, "", [], server, reference, references, url)
        show = run.start(lambda: run.browser.click(512, 384))
        at = FROM_S
        while at <= FROM_S + seconds:
            run.wait_for_show_time(show, at)
            picture_time.ask_for_frames(run.browser, FRAMES)
            run.rows.append((at, show, picture_time.frames_read(run.browser, "%d s" % at)))
            at += EVERY_S
        data = run.close()
        closed, run = run, None
        _, sink_rate = closed.recording.timing()
        times, offsets = [], []
        for _, show, frames in closed.rows:
            for moment, pixels in frames:
                music = show.music_time(data, moment / 1000.0 + closed.offset)
                picture, _ = picture_time.cube_time(references, pixels, music)
                times.append(music)
                offsets.append(1000.0 * (picture - music))
        slope = np.polyfit(times, offsets, 1)[0] * 60.0
        if os.environ.get("WEB_STEP_TRACE"):
            for t, o in zip(times[::FRAMES], offsets[::FRAMES]):
                print("    %6.1f s %+6.1f ms" % (t, o))
        print("    the null sink's second: %.6f s of the machine's" % sink_rate)
        return (float(np.median(offsets)), float(max(offsets, key=abs)), float(slope),
                sound_faults(data, show, FROM_S + seconds - 2))
    finally:
        if run:
            run.close()
        server.close()


def main():
    site, capture, work, seconds = sys.argv[1:5]
    seconds = int(seconds)
    kinds = sys.argv[5:]
    os.makedirs(work, exist_ok=True)
    music = os.path.join(work, "music") + "/"
    if not os.path.isdir(music):
        subprocess.run([capture, "--fps", "1", "--seconds", str(seconds + FROM_S + 10), music],
                       check=True, stdout=subprocess.DEVNULL)
    reference = page_sound.read_music_wav(os.path.join(music, "music.wav"))
    references = picture_time.References(capture, os.path.join(work, "frames"))
    http, url = page_driver.serve_site(site)
    try:
        for kind in kinds:
            median, worst, drift, (gaps, first) = measure(kind, url, reference, references,
                                                          seconds)
            print("  %s: picture - music %+.1f ms median, %+.1f ms at worst, drifting %+.2f ms"
                  " a minute; %d seconds of its sound not the song's%s"
                  % (kind, median, worst, drift, gaps, " (%s)" % first if first else ""))
            print("web_%s_offset_median_ms: %.1f" % (kind, median))
            print("web_%s_offset_worst_ms: %.1f" % (kind, worst))
            print("web_%s_drift_ms_per_minute: %.2f" % (kind, drift))
            print("web_%s_sound_seconds_off: %d" % (kind, gaps))
    finally:
        http.shutdown()


if __name__ == "__main__":
    harness.end_on_terminate()
    try:
        main()
    except (Failure, subprocess.CalledProcessError) as failure:
        sys.exit("in_step_figures.py: %s" % failure)

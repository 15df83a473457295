"""The show's time a page's frame shows, read from the frame itself, and the moment the page
drew it, for measuring picture against music from outside the page.

A script put into the page before its own (GRAB_FRAMES) wraps requestAnimationFrame: for
each animation-frame callback that draws (clears the WebGL canvas), it notes
performance.now() as the callback begins, which is when the show reads its clock for the
frame, and, when asked, reads the canvas back right after the page's own drawing, before the
browser composites it. The cube's turn and colours are a function of the show's time alone
(the scroller depends on earlier frames, the cube does not), so its area, matched against
capture's frames of that area 10 ms apart, tells the frame's show time to about a
millisecond. The page's own variables are never read.
"""
import base64
import math
import os
import shutil
import subprocess

import numpy as np
from PIL import Image

from harness import Failure

FIRST_FRAME_TIME = 0.125  # the show's time of capture's first frame
# The cube's area in the design's 1024 x 768 (x, y, width, height): the logo ends above it,
# the scroller's line runs below it. Read every other pixel.
CUBE = (256, 144, 512, 480)
# A column through the middle, from top to bottom: the curtain's bars, growing from both
# edges, and nothing else before the main scene.
CURTAIN = (504, 0, 16, 768)
STEP = 2
FPS = 100  # capture's frames to match against, 10 ms apart

GRAB_FRAMES = """
(() => {
  const raf = window.requestAnimationFrame.bind(window);
  const clear = WebGLRenderingContext.prototype.clear;
  let drew = false;
  WebGLRenderingContext.prototype.clear = function (mask) {
    drew = true;
    return clear.call(this, mask);
  };
  const grab = window.grab_frames = { wanted: 0, area: [0, 0, 1, 1], step: 1, frames: [],
                                      drawn: 0 };
  window.requestAnimationFrame = function (callback) {
    return raf(function (stamp) {
      const at = performance.now();
      drew = false;
      callback(stamp);
      if (!drew) return;
      grab.drawn++;
      if (grab.wanted <= 0) return;
      grab.wanted--;
      const canvas = document.getElementById('canvas');
      const gl = canvas.getContext('webgl');
      const [x, y, w, h] = grab.area, step = grab.step;
      const rgba = new Uint8Array(w * h * 4);
      gl.readPixels(x, canvas.height - y - h, w, h, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
      const out = new Uint8Array((w / step) * (h / step) * 3);
      let k = 0;
      for (let row = h - 1; row >= 0; row -= step)
        for (let col = 0; col < w; col += step) {
          const i = (row * w + col) * 4;
          out[k++] = rgba[i]; out[k++] = rgba[i + 1]; out[k++] = rgba[i + 2];
        }
      let text = '';
      for (let i = 0; i < out.length; i += 8192)
        text += String.fromCharCode.apply(null, out.subarray(i, i + 8192));
      grab.frames.push({ at: at, pixels: btoa(text) });
    });
  };
})();
"""


def ask_for_frames(browser, count, area=CUBE, step=STEP):
    """Has the page's next `count` drawn frames read back from `area`."""
    browser.evaluate("(grab_frames.frames = [], grab_frames.area = %s, grab_frames.step = %d,"
                     " grab_frames.wanted = %d)" % (list(area), step, count))


def frames_read(browser, what, deadline=None):
    """Waits for the frames asked for; a list of (performance.now() at the frame's callback
    in ms, its area's pixels)."""
    kwargs = {} if deadline is None else {"deadline": deadline}
    browser.wait_for("grab_frames.wanted == 0", what, **kwargs)
    frames = browser.evaluate("grab_frames.frames")
    area = browser.evaluate("grab_frames.area")
    step = browser.evaluate("grab_frames.step")
    shape = (area[3] // step, area[2] // step, 3)
    return [(f["at"], np.frombuffer(base64.b64decode(f["pixels"]), np.uint8).reshape(shape))
            for f in frames]


class References:
    """Capture's frames of an area, FPS a second, over stretches of the show, made as needed
    with the capture program in `work`; the last KEPT stretches are kept in memory (one is
    300 frames of some 180 KB)."""

    KEPT = 2

    def __init__(self, capture, work):
        self.capture = capture
        self.work = work
        self.stretches = {}
        os.makedirs(work, exist_ok=True)

    def frames(self, start, seconds, area):
        """The area's pixels of capture's frames from show time FIRST_FRAME_TIME + start on,
        10 ms apart, `seconds` long."""
        key = (start, seconds, tuple(area))
        if key not in self.stretches:
            folder = os.path.join(self.work, "reference-%g-%g" % (start, seconds)) + "/"
            env = dict(os.environ)
            env.pop("DISPLAY", None)  # capture's own private Xvfb
            shutil.rmtree(folder, ignore_errors=True)
            subprocess.run([self.capture, "--fps", str(FPS), "--seconds", str(seconds),
                            "--start", "%g" % start, folder], check=True, env=env,
                           stdout=subprocess.DEVNULL)
            x, y, w, h = area
            step = STEP if tuple(area) == CUBE else 1
            frames = []
            for name in sorted(os.listdir(folder)):
                if name.endswith(".png"):
                    picture = np.asarray(Image.open(folder + name).convert("RGB"))
                    frames.append(picture[y:y + h:step, x:x + w:step])
            shutil.rmtree(folder, ignore_errors=True)
            while len(self.stretches) >= self.KEPT:
                del self.stretches[next(iter(self.stretches))]
            self.stretches[key] = np.array(frames, dtype=np.uint8)
        return self.stretches[key]

    def close(self):
        shutil.rmtree(self.work, ignore_errors=True)


def match(pixels, frames, start, from_first=False):
    """The show time at which `frames` (from FIRST_FRAME_TIME + start on, 10 ms apart) look
    most like `pixels`, between frames by a parabola through the three nearest; and how
    clearly: the best mismatch over the median one (near 0 for a clear match). Failure when
    the best lies at either end of the stretch (the frame shows a time outside it), but for
    the first frame when `from_first`."""
    target = pixels.astype(np.int32)
    errors = np.array([float(np.mean((frame.astype(np.int32) - target) ** 2))
                       for frame in frames])
    best = int(np.argmin(errors))
    if best == 0 and from_first:
        return FIRST_FRAME_TIME + start, float(errors[0] / max(np.median(errors), 1e-9))
    if best == 0 or best == len(errors) - 1:
        raise Failure("the frame shows no time between %.2f and %.2f s of the show"
                      % (FIRST_FRAME_TIME + start, FIRST_FRAME_TIME + start
                         + (len(frames) - 1) / FPS))
    a, b, c = errors[best - 1:best + 2]
    curve = a - 2 * b + c
    fraction = 0.5 * (a - c) / curve if curve > 0 else 0.0
    clarity = float(b / max(np.median(errors), 1e-9))
    return FIRST_FRAME_TIME + start + (best + fraction) / FPS, clarity


def cube_time(references, pixels, near):
    """The show time of a frame of the main scene, its cube's area `pixels` (read with
    STEP), looked for within a second of `near` (seconds of show time), and how clearly."""
    start = max(2, math.floor(near - 1.0 - FIRST_FRAME_TIME))  # the cube shows from 1.7 s
    try:
        return match(pixels, references.frames(start, 3, CUBE), start)
    except Failure:
        raise Failure("the frame shows no time within a second of %.3f s of the show" % near)


def curtain_time(references, pixels):
    """How long the curtain has run in a frame of its first second, its CURTAIN column
    `pixels` (read whole), and how clearly: the curtain starts with the show's first frame,
    whatever that frame's time."""
    at, clarity = match(pixels, references.frames(0, 1.5, CURTAIN), 0, from_first=True)
    return at - FIRST_FRAME_TIME, clarity

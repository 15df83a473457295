#!/usr/bin/python3
"""The page's own figures in headless Chromium, one "name: value" line each: the time from
navigation to the page ready to start (its scene made, its title shown), cold in a new
profile and warm on reloading it; from the click to the show's first frame; the CPU time of
all of Chromium's processes a frame while the show runs, over `seconds` of its main scene;
and over the same frames the WebGL calls a frame and the bytes they hand WebGL a frame
(buffers, textures, uniforms), each by kind. The page plays its music to a private null
sink meanwhile, as a user's would to a sound server.

  page_figures.py SITE_DIR ROUNDS SECONDS
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))
import page_driver  # noqa: E402
import page_sound  # noqa: E402

# Marks, on the page's own clock, the moment its prompt says it can start, the click and the
# show's first frame (the first animation frame after the click that finds it drawn), and
# counts its animation frames.
MARKS = """
window.bench = { ready_ms: 0, click_ms: 0, first_frame_ms: 0, frames: 0, calls: {}, bytes: {} };
// Every WebGL call the page makes, counted by name, with the bytes of the typed arrays it
// passes (a bufferData's vertices, a texImage2D's pixels, a uniform's values).
for (const name of Object.getOwnPropertyNames(WebGLRenderingContext.prototype)) {
  const d = Object.getOwnPropertyDescriptor(WebGLRenderingContext.prototype, name);
  if (!d || typeof d.value != 'function' || name == 'constructor') continue;
  const call = d.value;
  WebGLRenderingContext.prototype[name] = function (...args) {
    bench.calls[name] = (bench.calls[name] || 0) + 1;
    for (const a of args)
      if (a && ArrayBuffer.isView(a)) bench.bytes[name] = (bench.bytes[name] || 0) + a.byteLength;
    return call.apply(this, args);
  };
}
addEventListener('click', (e) => { bench.click_ms = e.timeStamp; }, true);
(function count() {
  bench.frames++;
  if (bench.click_ms && !bench.first_frame_ms && show_state().show_time > 0)
    bench.first_frame_ms = performance.now();
  requestAnimationFrame(count);
})();
// Watched from the document's start, not from DOMContentLoaded: a page whose compiled code the
// browser has kept may be ready before that event, and the change would go unseen.
new MutationObserver(() => {
  const prompt = document.getElementById('prompt');
  if (!bench.ready_ms && prompt && /start/.test(prompt.textContent))
    bench.ready_ms = performance.now();
}).observe(document, { childList: true, characterData: true, subtree: true });
"""
STEADY_FROM_S = 4.0  # the curtain is over after pi seconds


def clock_ticks():
    return os.sysconf("SC_CLK_TCK")


def tree_cpu_seconds(root):
    """User and system CPU time of `root` and all its descendants, in seconds."""
    parents, cpu = {}, {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        pid = int(name)
        parents[pid] = int(fields[1])
        cpu[pid] = int(fields[11]) + int(fields[12])
    total = 0
    for pid, ticks in cpu.items():
        p = pid
        while p > 1 and p != root:
            p = parents.get(p, 0)
        if p == root:
            total += ticks
    return total / clock_ticks()


def navigate_and_wait(browser, url):
    browser.send("Page.navigate", {"url": url})
    try:
        return browser.wait_for("window.bench && bench.ready_ms", "the page ready at " + url)
    except page_driver.Failure as e:
        # What the page said instead (a refusal such as "WebGL is not available") is the cause.
        said = browser.evaluate("(document.getElementById('prompt') || {}).textContent || ''")
        raise page_driver.Failure("%s; the page says: %s" % (e, said or "nothing")) from None


def one_round(url, server, seconds):
    browser = page_driver.Browser(env=server.env)
    try:
        browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": MARKS})
        browser.set_size(1024, 768)
        cold = navigate_and_wait(browser, url)
        warm = navigate_and_wait(browser, url)
        browser.click(512, 384)
        browser.wait_for("bench.first_frame_ms > 0", "the show's first frame")
        first = browser.evaluate("bench.first_frame_ms - bench.click_ms")
        browser.wait_for("show_state().show_time > %g" % STEADY_FROM_S, "the main scene")
        sample = "[bench.frames, Object.assign({}, bench.calls), Object.assign({}, bench.bytes)]"
        (frames0, calls0, bytes0), cpu0 = (browser.evaluate(sample),
                                           tree_cpu_seconds(browser.process.pid))
        time.sleep(seconds)
        (frames1, calls1, bytes1), cpu1 = (browser.evaluate(sample),
                                           tree_cpu_seconds(browser.process.pid))
        frames = frames1 - frames0
        if frames <= 0:
            raise page_driver.Failure("the page drew no frames in %g s" % seconds)
        cpu_ns = (cpu1 - cpu0) * 1e9 / frames
        fps = frames / seconds
        calls = {k: (calls1[k] - calls0.get(k, 0)) / frames for k in calls1
                 if calls1[k] != calls0.get(k, 0)}
        uploads = {k: (bytes1[k] - bytes0.get(k, 0)) / frames for k in bytes1
                   if bytes1[k] != bytes0.get(k, 0)}
        print("  round: ready %.0f ms cold, %.0f ms warm; click to first frame %.0f ms;"
              " %.2f ms CPU a frame at %.0f frames/s; %.1f WebGL calls and %.0f bytes a frame"
              % (cold, warm, first, cpu_ns / 1e6, fps, sum(calls.values()),
                 sum(uploads.values())))
        return cold, warm, first, cpu_ns, calls, uploads
    finally:
        browser.close()


def median_by_kind(rounds):
    """Each kind's median over the rounds, a round without it counting 0."""
    kinds = sorted(set().union(*rounds))
    return {k: statistics.median(r.get(k, 0) for r in rounds) for k in kinds}


def by_kind(figures, form):
    kinds = sorted(figures, key=lambda k: -figures[k])
    return ", ".join(("%s " + form) % (k, figures[k]) for k in kinds if figures[k]) or "none"


def main():
    site, rounds, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    http, url = page_driver.serve_site(site)
    server = page_sound.SoundServer()
    try:
        results = [one_round(url, server, seconds) for _ in range(rounds)]
    finally:
        server.close()
        http.shutdown()
    cold, warm, first, cpu = (statistics.median(r[i] for r in results) for i in range(4))
    calls, uploads = median_by_kind([r[4] for r in results]), median_by_kind([r[5] for r in results])
    print("  WebGL calls a frame: " + by_kind(calls, "%.1f"))
    print("  bytes handed to WebGL a frame: " + by_kind(uploads, "%.0f"))
    print("web_ready_cold_ms: %.1f" % cold)
    print("web_ready_warm_ms: %.1f" % warm)
    print("web_click_to_first_frame_ms: %.1f" % first)
    print("web_cpu_ns_per_frame: %.0f" % cpu)
    print("web_webgl_calls_per_frame: %.1f" % sum(calls.values()))
    print("web_upload_bytes_per_frame: %.0f" % sum(uploads.values()))


if __name__ == "__main__":
    try:
        main()
    except (page_driver.Failure, page_sound.Failure) as e:
        print("page_figures: %s" % e, file=sys.stderr)
        sys.exit(1)

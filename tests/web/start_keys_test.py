#!/usr/bin/python3
"""How a user starts, ends and switches the live page, one table of cases, in headless
Chromium playing to the rig's null sink: each case a page opened anew, what the user does,
and what the page must then show and play.

The overlay's click, a tap or a key starts the show and its music; a modifier alone does
not, nor does the double-click whose first click started the show enter full screen; F11
and a double-click on the running show enter and leave full screen, and Escape in full
screen only leaves it; Escape outside ends the show, its picture standing still and the
sink silent, and the next key starts it again; on a phone (touch, no fine pointer) the
overlay says the gestures and not the keys, a tap starts, a double tap enters no full
screen, two fingers do, and touching and holding ends; a click or Escape while the page
loads throws nothing, and the click starts the show once the page is ready; the page opened
as a file says it must be served, and how; without WebGL it says so, and no keys.

  start_keys_test.py SITE_DIR
"""
import functools
import http.server
import os
import sys
import threading
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import page_driver  # noqa: E402
import page_sound  # noqa: E402
from harness import Failure  # noqa: E402
from page_sound import RATE  # noqa: E402

PHONE = (412, 915, 3)  # CSS pixels and devicePixelRatio of a common phone
LOAD_DELAY_S = 3.0  # the slow server holds the .wasm this long
MODIFIERS = [("Shift", "ShiftLeft", 16), ("Control", "ControlLeft", 17),
             ("Alt", "AltLeft", 18), ("Tab", "Tab", 9)]


def state(browser):
    return browser.evaluate("show_state()")


def settle(browser, frames=10):
    """Lets the page draw some frames (and handle what was just done)."""
    browser.evaluate("animation_frames(%d)" % frames)


def wait_running(browser, what):
    browser.wait_for("show_state().running && show_state().show_time > 0.2", what)


def music_heard(sound, since, what):
    """Some music recorded from frame `since` on."""
    sound.recording.wait_for_music(0.5, what, since=since)


def silent_after(browser, sound, what):
    """The sink plays nothing from a quarter of a second after now for most of a second."""
    start = sound.recording.frames()
    while sound.recording.frames() < start + RATE:
        settle(browser, 5)
    heard = sound.recording.samples()[start + RATE // 4:start + RATE]
    loud = float(np.abs(heard).max()) if len(heard) else 0.0
    if loud != 0.0:
        raise Failure("%s: music still plays (peak %g)" % (what, loud))


def expect(condition, fault):
    if not condition:
        raise Failure(fault)


def case_click(browser, sound, url):
    browser.open(url)
    s = state(browser)
    expect(s["overlay"] and not s["running"], "the overlay is not offered before the start")
    expect(s["keys"] and not s["touch"], "a desktop's overlay says %s" % (
        "the gestures" if s["touch"] else "no keys"))
    since = sound.recording.frames()
    browser.click(512, 384)
    wait_running(browser, "the show after a click")
    music_heard(sound, since, "music after a click")
    expect(not state(browser)["overlay"], "the overlay stays over the running show")
    return "the show and its music; the overlay said the keys"


def case_modifiers(browser, sound, url):
    browser.open(url)
    for key, code, key_code in MODIFIERS:
        browser.key(key, code, key_code)
    settle(browser)
    s = state(browser)
    expect(not s["running"] and s["overlay"], "a modifier alone started the show")
    browser.key("Enter", "Enter", 13)
    wait_running(browser, "the show after Enter")
    return "Shift, Control, Alt and Tab alone started nothing; Enter then did"


def case_double_click_start(browser, sound, url):
    browser.open(url)
    browser.click(512, 384, count=2)
    wait_running(browser, "the show after a double-click")
    settle(browser)
    expect(not state(browser)["full_screen"], "the starting double-click entered full screen")
    return "started, not in full screen"


def case_full_screen(browser, sound, url):
    browser.open(url)
    browser.click(512, 384)
    wait_running(browser, "the show")
    for how, act in (("F11", lambda: browser.key("F11", "F11", 122)),
                     ("a double-click", lambda: browser.click(512, 384, count=2))):
        for want in ("true", "false"):
            act()
            browser.wait_for("show_state().full_screen == %s" % want,
                             "full screen %s by %s" % ("on" if want == "true" else "off", how))
    # Escape in full screen is the browser's: it leaves full screen, the show goes on.
    browser.key("F11", "F11", 122)
    browser.wait_for("show_state().full_screen", "full screen again by F11")
    browser.key("Escape", "Escape", 27)
    browser.wait_for("!show_state().full_screen", "full screen left by Escape")
    settle(browser)
    expect(state(browser)["running"], "Escape in full screen ended the show")
    return "F11 and a double-click on and off; Escape in full screen left it, the show on"


def case_escape(browser, sound, url):
    browser.open(url)
    browser.click(512, 384)
    browser.wait_for("show_state().show_time > 2.0", "the main scene")
    browser.key("Escape", "Escape", 27)
    browser.wait_for("!show_state().running && show_state().overlay", "the end on Escape")
    stopped_at = state(browser)["show_time"]
    silent_after(browser, sound, "after Escape")
    expect(state(browser)["show_time"] == stopped_at, "the picture went on after Escape")
    since = sound.recording.frames()
    browser.key("Enter", "Enter", 13)
    wait_running(browser, "the show again after Enter")
    music_heard(sound, since, "music after the new start")
    expect(state(browser)["show_time"] < stopped_at, "the new start did not begin the show anew")
    return "picture still at %.2f s, the sink silent; Enter started it again" % stopped_at


def phone(browser):
    browser.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    browser.send("Emulation.setDeviceMetricsOverride",
                 {"width": PHONE[0], "height": PHONE[1], "deviceScaleFactor": PHONE[2],
                  "mobile": True})


def tap(browser, count=1):
    centre = [(PHONE[0] // 2, PHONE[1] // 2)]
    for _ in range(count):
        browser.touch("touchStart", centre)
        browser.touch("touchEnd", [])


def case_touch(browser, sound, url):
    phone(browser)
    browser.open(url)
    s = state(browser)
    expect(s["touch"] and not s["keys"], "a phone's overlay says %s" % (
        "the keys" if s["keys"] else "no gestures"))
    since = sound.recording.frames()
    tap(browser)
    wait_running(browser, "the show after a tap")
    music_heard(sound, since, "music after a tap")
    tap(browser, count=2)
    settle(browser)
    expect(not state(browser)["full_screen"], "a double tap entered full screen")
    centre = (PHONE[0] // 2, PHONE[1] // 2)
    two = [(centre[0] - 40, centre[1]), (centre[0] + 40, centre[1])]
    for want in ("true", "false"):
        browser.touch("touchStart", two)
        browser.touch("touchEnd", [])
        browser.wait_for("show_state().full_screen == %s" % want, "full screen %s by two"
                         " fingers" % ("on" if want == "true" else "off"))
    # Held until the page has ended the show, which it does while the finger is still down.
    browser.touch("touchStart", [centre])
    browser.wait_for("!show_state().running && show_state().overlay", "the end on a long touch")
    browser.touch("touchEnd", [])
    silent_after(browser, sound, "after a long touch")
    return "the gestures said; a tap started, a double tap no full screen, two fingers did;" \
        " a long touch ended it"


def case_loading(browser, sound, url, slow_url):
    browser.open(slow_url, ready=False)
    browser.wait_for("typeof show_state == 'function'", "the page's script")
    expect(state(browser)["prompt"].startswith("Loading"), "the slow page is not loading")
    browser.key("Escape", "Escape", 27)
    browser.click(512, 384)
    expect(not state(browser)["ready"], "the page was ready before the click")
    wait_running(browser, "the show the click asked for while loading")
    return "Escape and a click while loading; the show started once ready"


def case_file(browser, sound, url):
    site = browser.site
    browser.open("file://" + os.path.join(site, "index.html"), ready=False)
    browser.wait_for("typeof show_state == 'function'", "the page's script")
    settle(browser, 30)
    said = state(browser)["prompt"]
    expect("tools/web/serve.sh" in said and "web server" in said,
           "the page opened as a file says %r" % said)
    return repr(said)


CASES = [
    ("a click", case_click),
    ("modifiers alone", case_modifiers),
    ("a double-click to start", case_double_click_start),
    ("full screen", case_full_screen),
    ("Escape", case_escape),
    ("a phone's touch", case_touch),
    ("while loading", case_loading),
    ("opened as a file", case_file),
]


class SlowHandler(http.server.SimpleHTTPRequestHandler):
    """The site, its .wasm held back LOAD_DELAY_S, as a slow network serves it."""

    def do_GET(self):
        if self.path.endswith(".wasm"):
            time.sleep(LOAD_DELAY_S)
        super().do_GET()

    def log_message(self, *args):
        pass


def no_webgl(site, url):
    """Without WebGL: the page says so, and says no keys."""
    browser = page_driver.Browser(extra_args=["--disable-webgl"])
    try:
        browser.open(url, ready=False)
        browser.wait_for("typeof show_state == 'function' && /WebGL/.test(show_state().prompt)",
                         "the page's word on WebGL")
        s = state(browser)
        expect(not s["keys"] and not s["touch"], "without WebGL the overlay still says how")
        return repr(s["prompt"])
    finally:
        browser.close()


def main():
    site = os.path.abspath(sys.argv[1])
    faults = []
    server, url = page_driver.serve_site(site)
    slow = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(SlowHandler, directory=site))
    threading.Thread(target=slow.serve_forever, daemon=True).start()
    slow_url = "http://127.0.0.1:%d/" % slow.server_address[1]
    sound = page_sound.SoundServer()
    sound.recording = sound.record()
    try:
        for name, case in CASES:
            browser = page_driver.Browser(env=sound.env)
            browser.site = site
            try:
                browser.set_size(1024, 768)
                args = (browser, sound, url, slow_url) if case is case_loading else \
                    (browser, sound, url)
                said = case(*args)
                errors = page_driver.page_errors(browser)
                if errors:
                    raise Failure("; ".join(errors))
                print("%-26s %s" % (name, said), flush=True)
            except Failure as failure:
                print("%-26s FAILED" % name, flush=True)
                faults.append("%s: %s" % (name, failure))
            finally:
                browser.close()
        try:
            said = no_webgl(site, url)
            print("%-26s %s" % ("without WebGL", said))
        except Failure as failure:
            faults.append("without WebGL: %s" % failure)
    finally:
        sound.recording.stop()
        sound.close()
        slow.shutdown()
        server.shutdown()
    return faults


if __name__ == "__main__":
    harness.run(main)

"""The page in a real headless Chromium, driven through the DevTools protocol.

A private HTTP server on 127.0.0.1 serves the built site (the wasm fetch needs HTTP, not
file://); Chromium runs headless with its own new profile, WebGL through ANGLE on SwiftShader,
and nothing of its own fetched from the network. Every wait has a deadline and names what it
waited for when it runs out.
"""
import base64
import functools
import http.server
import io
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

import websocket
from PIL import Image

from harness import Failure
from processes import end_process

DEADLINE = 60.0  # seconds for any one wait; generous for a machine whose cores are all busy


def serve_site(site):
    """A threaded HTTP server for the folder `site` on a free port of 127.0.0.1; its URL."""
    handler = functools.partial(QuietHandler, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def chromium_command(profile):
    command = [
        shutil.which("chromium") or "/usr/bin/chromium",
        "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
        "--user-data-dir=" + profile, "--remote-debugging-port=0",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--no-first-run", "--disable-quic", "--no-default-browser-check",
        # The page's sound starts from the tests' own click, as from a user's.
        "--autoplay-policy=user-gesture-required",
        "about:blank",
    ]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")  # Chromium refuses to run as root with its sandbox
    return command


class Browser:
    """One Chromium and the DevTools session of its first tab; `prefix` goes before its
    command (taskset...)."""

    name = "Chromium"

    def __init__(self, extra_args=(), env=None, prefix=()):
        self.profile = tempfile.mkdtemp(prefix="demo-web-chromium-")
        command = chromium_command(self.profile)
        command[1:1] = list(extra_args)
        command[0:0] = list(prefix)
        self.log = open(os.path.join(self.profile, "chromium.log"), "wb")
        # Given a DISPLAY, headless Chromium still opens it, and where that X server has gone
        # (a stale DISPLAY, a desktop a script has taken down) the page gets no WebGL and
        # says "WebGL is not available". Drawing through SwiftShader needs no display.
        env = dict(os.environ if env is None else env)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        self.process = subprocess.Popen(command, stdout=self.log, stderr=subprocess.STDOUT,
                                        env=env)
        port = self._devtools_port()
        tabs = self._wait(lambda: self._page_tabs(port), "Chromium's first tab")
        self.ws = websocket.create_connection(tabs[0]["webSocketDebuggerUrl"],
                                              suppress_origin=True, timeout=DEADLINE)
        self.next_id = 0
        self.events = []
        self.send("Page.enable")
        self.send("Runtime.enable")

    def _wait(self, probe, what, deadline=DEADLINE):
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            if self.process.poll() is not None:
                raise Failure("Chromium ended (status %d) while waiting for %s"
                              % (self.process.returncode, what))
            value = probe()
            if value:
                return value
            time.sleep(0.05)
        raise Failure("no %s within %g s" % (what, deadline))

    def _devtools_port(self):
        path = os.path.join(self.profile, "DevToolsActivePort")

        def port():
            try:
                with open(path) as f:
                    first = f.readline().strip()
                return int(first) if first else None
            except (OSError, ValueError):
                return None
        return self._wait(port, "DevTools port")

    def _page_tabs(self, port):
        import urllib.request
        try:
            with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port, timeout=5) as r:
                return [t for t in json.load(r) if t.get("type") == "page"]
        except OSError:
            return None

    def send(self, method, params=None):
        self.next_id += 1
        my_id = self.next_id
        self.ws.send(json.dumps({"id": my_id, "method": method, "params": params or {}}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == my_id:
                if "error" in message:
                    raise Failure("%s: %s" % (method, message["error"].get("message")))
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True, "userGesture": False})
        if "exceptionDetails" in result:
            raise Failure("page: %s: %s" % (expression,
                                            result["exceptionDetails"].get("text", "")))
        return result["result"].get("value")

    def wait_for(self, expression, what, deadline=DEADLINE):
        return self._wait(lambda: self.evaluate(expression), what, deadline)

    def set_size(self, width, height, scale=1):
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": scale,
                   "mobile": False, "screenWidth": width, "screenHeight": height})

    def open(self, url, ready=True):
        self.send("Page.navigate", {"url": url})
        if ready:
            self.wait_for("typeof show_state == 'function' && show_state().ready",
                          "page ready at " + url)

    def add_script(self, source):
        """Runs `source` in every page opened from now on, before the page's own scripts."""
        self.send("Page.addScriptToEvaluateOnNewDocument", {"source": source})

    def hide_tab(self):
        """Opens a tab of its own in front of the page's, which the page sees hidden."""
        self.hiding = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.wait_for("document.visibilityState == 'hidden'", "the page hidden")

    def show_tab(self):
        self.send("Page.bringToFront")
        self.send("Target.closeTarget", {"targetId": self.hiding})
        self.wait_for("document.visibilityState == 'visible'", "the page shown again")

    def touch(self, kind, points):
        """A touch event: kind touchStart, touchMove or touchEnd, at `points` [(x, y)...]."""
        self.send("Input.dispatchTouchEvent",
                  {"type": kind, "touchPoints": [{"x": x, "y": y, "id": n}
                                                 for n, (x, y) in enumerate(points)]})

    def screenshot(self):
        data = self.send("Page.captureScreenshot", {"format": "png", "fromSurface": True})
        return Image.open(io.BytesIO(base64.b64decode(data["data"]))).convert("RGB")

    def key(self, key, code, key_code):
        for kind in ("rawKeyDown", "keyUp"):
            self.send("Input.dispatchKeyEvent",
                      {"type": kind, "key": key, "code": code,
                       "windowsVirtualKeyCode": key_code, "nativeVirtualKeyCode": key_code})

    def click(self, x, y, count=1):
        for n in range(1, count + 1):
            for kind in ("mousePressed", "mouseReleased"):
                self.send("Input.dispatchMouseEvent",
                          {"type": kind, "x": x, "y": y, "button": "left", "clickCount": n})

    def close(self):
        try:
            self.ws.close()
        except OSError:
            pass
        end_process(self.process)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


def page_errors(browser):
    """What the page threw (a trap in the wasm ends the show's frame loop) or printed to its
    console: the show prints nothing, in the browser as natively."""
    faults = []
    for event in browser.events:
        if event.get("method") == "Runtime.exceptionThrown":
            details = event["params"]["exceptionDetails"]
            faults.append("the page threw: %s %s" % (
                details.get("text", ""),
                str(details.get("exception", {}).get("description", ""))[:200]))
        elif event.get("method") == "Runtime.consoleAPICalled":
            words = [str(a.get("value", a.get("description", "")))
                     for a in event["params"].get("args", [])]
            faults.append("the page printed: %s" % " ".join(words)[:200])
    return faults

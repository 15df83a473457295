"""The page in a real headless Firefox (Debian's firefox-esr), driven through WebDriver BiDi,
the remote protocol Firefox itself serves on a websocket (no Marionette client or driver
program is needed, only websocket-client). Its own new profile, nothing fetched from the
network; a click given through BiDi's input actions is a user's click to the page, so the
page's sound starts as a user starts it, under Firefox's own autoplay rules. Every wait has
a deadline and names what it waited for when it runs out.
"""
import base64
import io
import json
import os
import re
import shutil
import subprocess
import tempfile
import time

import websocket
from PIL import Image

from harness import Failure
from processes import end_process

DEADLINE = 120.0  # seconds for any one wait: Firefox drawing through Mesa, loaded, is slow
EVALUATION_DEADLINE = 20.0  # for one evaluation, asked again when it goes unanswered

# Quiet and offline: no first-run pages, updates, telemetry or remote settings.
PREFERENCES = """\
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("app.update.disabledForTesting", true);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("services.settings.server", "http://127.0.0.1:9/");
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("remote.prefs.recommended", true);
"""


class Firefox:
    """One Firefox and the BiDi session of its first tab; `prefix` goes before its command
    (taskset...)."""

    name = "Firefox"

    def __init__(self, env=None, prefix=()):
        self.profile = tempfile.mkdtemp(prefix="demo-web-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            f.write(PREFERENCES)
        self.log_path = os.path.join(self.profile, "firefox.log")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(
            list(prefix) + [shutil.which("firefox-esr") or "/usr/bin/firefox-esr", "--no-remote",
             "--profile", self.profile, "--remote-debugging-port", "0", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT, env=env)
        url = self._wait(self._bidi_url, "Firefox's WebDriver BiDi address")
        self.ws = websocket.create_connection(url + "/session", suppress_origin=True,
                                              timeout=DEADLINE)
        self.next_id = 0
        self.stalls = 0
        self.send("session.new", {"capabilities": {}})
        tree = self.send("browsingContext.getTree", {})
        self.context = tree["contexts"][0]["context"]

    def _wait(self, probe, what, deadline=DEADLINE):
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            if self.process.poll() is not None:
                raise Failure("Firefox ended (status %d) while waiting for %s"
                              % (self.process.returncode, what))
            try:
                value = probe()
            except websocket.WebSocketTimeoutException:
                # Now and then Firefox leaves an evaluation after the click unanswered; the
                # next one is answered.
                self.stalls += 1
                continue
            if value:
                return value
            time.sleep(0.05)
        raise Failure("no %s within %g s (%d evaluations unanswered)"
                      % (what, deadline, self.stalls))

    def _bidi_url(self):
        self.log.flush()
        with open(self.log_path, "rb") as f:
            found = re.search(rb"WebDriver BiDi listening on (ws://[0-9.:]+)", f.read())
        return found.group(1).decode() if found else None

    def send(self, method, params, timeout=DEADLINE):
        self.next_id += 1
        my_id = self.next_id
        self.ws.settimeout(timeout)
        self.ws.send(json.dumps({"id": my_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == my_id:
                if message.get("type") == "error":
                    raise Failure("%s: %s: %s" % (method, message.get("error"),
                                                  message.get("message")))
                return message.get("result", {})

    def evaluate(self, expression):
        result = self.send("script.evaluate", {
            "expression": "JSON.stringify(%s)" % expression, "awaitPromise": True,
            "target": {"context": self.context}}, timeout=EVALUATION_DEADLINE)
        if result.get("type") == "exception":
            raise Failure("page: %s: %s" % (expression,
                                            result["exceptionDetails"].get("text", "")))
        value = result["result"]
        return json.loads(value["value"]) if value.get("type") == "string" else None

    def wait_for(self, expression, what, deadline=DEADLINE):
        return self._wait(lambda: self.evaluate(expression), what, deadline)

    def set_size(self, width, height):
        self.send("browsingContext.setViewport",
                  {"context": self.context, "viewport": {"width": width, "height": height}})

    def open(self, url, ready=True):
        self.send("browsingContext.navigate", {"context": self.context, "url": url,
                                               "wait": "complete"})
        if ready:
            self.wait_for("typeof show_state == 'function' && show_state().ready",
                          "page ready at " + url)

    def add_script(self, source):
        """Runs `source` in every page opened from now on, before the page's own scripts."""
        self.send("script.addPreloadScript", {"functionDeclaration": "() => {%s}" % source})

    def hide_tab(self):
        """Opens a tab of its own in front of the page's, which the page sees hidden."""
        self.hiding = self.send("browsingContext.create", {"type": "tab"})["context"]
        self.send("browsingContext.activate", {"context": self.hiding})
        self.wait_for("document.visibilityState == 'hidden'", "the page hidden")

    def show_tab(self):
        self.send("browsingContext.activate", {"context": self.context})
        self.send("browsingContext.close", {"context": self.hiding})
        self.wait_for("document.visibilityState == 'visible'", "the page shown again")

    def key(self, key, code=None, key_code=None):
        """A key pressed and let go: `key` as the page's event.key names it."""
        value = {"Escape": "\ue00c", "Enter": "\ue007", "F11": "\ue03b"}.get(key, key)
        self.send("input.performActions", {"context": self.context, "actions": [{
            "type": "key", "id": "keyboard",
            "actions": [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]}]})

    def click(self, x, y):
        self.send("input.performActions", {"context": self.context, "actions": [{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": x, "y": y},
                        {"type": "pointerDown", "button": 0},
                        {"type": "pointerUp", "button": 0}]}]})

    def screenshot(self):
        data = self.send("browsingContext.captureScreenshot", {"context": self.context})
        return Image.open(io.BytesIO(base64.b64decode(data["data"]))).convert("RGB")

    def close(self):
        try:
            self.send("session.end", {})
            self.ws.close()
        except (OSError, Failure, websocket.WebSocketException):
            pass
        end_process(self.process)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

#!/usr/bin/python3
"""page_picture.py [OUT.png]: the README's picture of the page (docs/web-page.png), made again
from the built site (tools/web/build.sh) in headless Chromium: on the left the page as it
opens, its title and the click-to-start overlay over the canvas; on the right the show
running, 5.875 s in (the frame drawn at the same time as in the frames test).
"""
import os
import sys

from PIL import Image

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "tests", "web"))
import page_driver  # noqa: E402

FRAME = 23  # 0.125 + 23 / 4 s
FPS = 4
HALF = (512, 384)
GAP = 8


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(TOP, "docs", "web-page.png")
    site = os.path.join(TOP, "build", "web", "site")
    if not os.path.isfile(os.path.join(site, "index.html")):
        sys.exit("page_picture.py: no page in %s; run tools/web/build.sh first" % site)
    server, url = page_driver.serve_site(site)
    browser = page_driver.Browser()
    try:
        browser.set_size(1024, 768)
        browser.open(url)
        opened = browser.screenshot()
        browser.open(url + "?frames=%d" % FPS)
        for _ in range(FRAME + 1):
            browser.evaluate("draw_test_frame()")
        running = browser.screenshot()
    finally:
        browser.close()
        server.shutdown()
    picture = Image.new("RGB", (2 * HALF[0] + GAP, HALF[1]), (255, 255, 255))
    picture.paste(opened.resize(HALF, Image.LANCZOS), (0, 0))
    picture.paste(running.resize(HALF, Image.LANCZOS), (HALF[0] + GAP, 0))
    picture.save(out, optimize=True)
    print(out)


if __name__ == "__main__":
    try:
        main()
    except page_driver.Failure as failure:
        sys.exit("page_picture.py: %s" % failure)

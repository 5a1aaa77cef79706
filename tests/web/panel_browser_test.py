#!/usr/bin/python3
"""The simulator's panel in a real headless browser, end to end.

Starts zibyop-sim with its web panel on a free loopback port, opens the page in Debian's
chromium through chromium-driver, and checks what a person would: the live screen is the
simulator's own, pixel for pixel; SET shows the menu; holding key 1 opens the memory table;
typing 7.1 MHz moves the band box to 40 m; keying a carrier moves the forward needle; frames
follow a changing screen at 10 a second or more; F12 shuts the station down and the page says
so. Prints the latency from a realized frame to the page having drawn it.

Every wait is bounded; the simulator and the browser are ended whatever happens.
"""

import argparse
import base64
import io
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

from PIL import Image, ImageChops
from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

BAND_BOX = (266, 279, 400, 303)       # the band name between the status box outlines
FORWARD_METER = (25, 65, 395, 272)    # the forward meter's face and needle
TABLE_HEADER = (40, 80, 760, 106)     # the memory table's column titles
KEY_BAR = (0, 420, 800, 480)          # the six soft-key boxes
MENU_ROW = (3, 312, 15, 338)          # left of the current menu row's text: its grey band
MENU_GREY = (80, 80, 80)
KEY_GREY = (40, 40, 40)


class Failure(Exception):
    pass


def wait_until(what, predicate, timeout=20.0, every=0.1):
    """predicate() until it is true; a Failure naming what did not happen after timeout."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        last = predicate()
        if last:
            return last
        time.sleep(every)
    raise Failure("timed out after %.0f s waiting for: %s" % (timeout, what))


class Simulator:
    """zibyop-sim with its web panel; its standard error is kept for the failure message."""

    def __init__(self, program, seconds, root):
        self.lines = []
        self.process = subprocess.Popen(
            [program, "--web", "127.0.0.1:0", "--for", str(seconds), "--root", root],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            text=True, errors="replace")
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stderr:
            self.lines.append(line.rstrip("\n"))

    def line_after(self, prefix, timeout=20):
        def found():
            return next((l[len(prefix):] for l in list(self.lines) if l.startswith(prefix)), None)
        return wait_until("the simulator to print " + repr(prefix), found, timeout)

    def tail(self, count=40):
        return "\n".join(self.lines[-count:])

    def end(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)


def open_browser():
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1400,1010", "--force-device-scale-factor=1"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(30)
    driver.set_script_timeout(30)
    return driver


class Page:
    def __init__(self, driver, url):
        self.driver = driver
        self.url = url
        driver.get(url)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def screen(self):
        data = self.js("return document.getElementById('screen').toDataURL('image/png');")
        return Image.open(io.BytesIO(base64.b64decode(data.split(",", 1)[1]))).convert("RGB")

    def frame_size(self):
        """Width and height of the picture the server sends, as the browser decodes it."""
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "fetch('/screen.png').then(r => r.blob()).then(createImageBitmap)"
            ".then(b => done([b.width, b.height]), e => done(String(e)));")

    def button(self, css):
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def key(self, n, hold=0.25):
        """Pointer down on panel button n, held for hold seconds (a tap as a finger gives it,
        longer than the debounce), then up."""
        chain = ActionChains(self.driver).click_and_hold(self.button('.key[data-key="%d"]' % n))
        if hold > 0:
            chain = chain.pause(hold)
        chain.release().perform()

    def typed_key(self, n, hold=0.25):
        """Key n of the computer's keyboard down for hold seconds, then up."""
        # The keys go to the page itself, not to a field; a click could press something.
        self.js("if (document.activeElement) document.activeElement.blur();")
        ActionChains(self.driver).key_down(str(n)).pause(hold).key_up(str(n)).perform()

    def post_status(self, url):
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "fetch(arguments[0], {method: 'POST'}).then(r => done(r.status), e => done(0));", url)


def crop(image, box):
    return image.crop(box)


def same(a, b):
    return ImageChops.difference(a, b).getbbox() is None


def differing_pixels(a, b):
    difference = ImageChops.difference(a, b).convert("L")
    return sum(1 for value in difference.getdata() if value > 24)


def check_screen_matches(page, sandbox):
    """The page's canvas equals the simulator's own picture of its screen (tmp/panel.png, which
    it writes itself twice a second when the screen changed)."""
    own_path = os.path.join(sandbox, "tmp", "panel.png")

    def matches():
        try:
            own = Image.open(own_path).convert("RGB")
        except (OSError, ValueError):
            return False
        return own.size == (800, 480) and same(page.screen(), own)

    wait_until("the page's screen to equal the simulator's " + own_path, matches, 20, 0.25)


def main_screen_shown(page):
    image = page.screen()
    return image.getpixel((5, 440)) == KEY_GREY and image.getpixel((8, 325)) != MENU_GREY


def stable_crop(page, box, differs_from=None, timeout=20):
    """The region once it has stayed the same for half a second (and differs from the
    picture given)."""
    state = {"last": None, "since": 0.0}

    def settled():
        now = crop(page.screen(), box)
        if differs_from is not None and same(now, differs_from):
            state["last"] = None
            return None
        if state["last"] is None or not same(now, state["last"]):
            state["last"], state["since"] = now, time.monotonic()
            return None
        return now if time.monotonic() - state["since"] >= 0.5 else None

    return wait_until("the region %s to settle" % (box,), settled, timeout)


def reference_table_header(shot, folder):
    path = os.path.join(folder, "table-reference.png")
    subprocess.run([shot, "--out", path, "--screen", "table"], check=True, timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return crop(Image.open(path).convert("RGB"), TABLE_HEADER)


def measure_frames(page, seconds):
    """Frames the page drew against frames the simulator realized over a window."""
    before = page.js("return [window.zibPanel.frames, window.zibPanel.shownFrame];")
    time.sleep(seconds)
    after = page.js("return [window.zibPanel.frames, window.zibPanel.shownFrame];")
    return (after[0] - before[0]) / seconds, (after[1] - before[1]) / seconds


def save_screenshot(driver, path):
    """The whole page as a small PNG: a few dozen colours are enough for a README."""
    picture = Image.open(io.BytesIO(driver.get_screenshot_as_png())).convert("RGB")
    picture.quantize(colors=64, method=Image.Quantize.MEDIANCUT).save(path, optimize=True)


def run(args):
    os.makedirs(args.out, exist_ok=True)
    # A fresh sandbox of its own each run, kept beside the test's pictures for a look after.
    root = os.path.join(args.out, "sandbox")
    shutil.rmtree(root, ignore_errors=True)
    sim = Simulator(args.sim, 240, root)
    driver = None
    try:
        first = wait_until("the simulator's first line", lambda: sim.lines[:1], 20)[0]
        if not first.startswith("zibyop-sim: panel at http://127.0.0.1:"):
            raise Failure("the first line does not give the page's address: " + first)
        url = first.split(" at ", 1)[1]
        sandbox = sim.line_after("zibyop-sim: sandbox ")
        table_header = reference_table_header(args.shot, args.out)

        driver = open_browser()
        page = Page(driver, url)
        wait_until("the first frame on the page", lambda: page.js("return window.zibPanel.frames") > 0)
        canvas = page.js("const c = document.getElementById('screen'); return [c.width, c.height];")
        if canvas != [800, 480] or page.frame_size() != [800, 480]:
            raise Failure("the screen is not 800 x 480: canvas %s, frame %s" % (canvas, page.frame_size()))
        wait_until("the main screen after the start picture", lambda: main_screen_shown(page), 40)
        check_screen_matches(page, sandbox)
        print("screen: 800 x 480, equal to the simulator's own")

        page.key(5)  # SET
        wait_until("the menu after SET", lambda: page.screen().getpixel((8, 325)) == MENU_GREY, 10)
        page.key(1)
        wait_until("the main screen again after BACK", lambda: main_screen_shown(page), 10)
        page.typed_key(5)  # the same from the computer's keyboard
        wait_until("the menu after the typed 5", lambda: page.screen().getpixel((8, 325)) == MENU_GREY, 10)
        page.typed_key(1)
        wait_until("the main screen again after the typed 1", lambda: main_screen_shown(page), 10)
        print("keys: SET shows the menu, from the button and from the keyboard")

        page.key(1, hold=1.2)
        wait_until("the memory table after holding key 1",
                   lambda: same(crop(page.screen(), TABLE_HEADER), table_header), 10)
        page.key(1)
        wait_until("the main screen after leaving the memory table", lambda: main_screen_shown(page), 10)
        print("keys: holding key 1 opens the memory table")

        band20 = stable_crop(page, BAND_BOX)
        page.button("#tune-mhz").send_keys("7.1")
        page.button('#tune-form button[type="submit"]').click()
        band40 = stable_crop(page, BAND_BOX, differs_from=band20)
        if page.js("return window.zibPanel.readings.trx.freqA") != 7100000:
            raise Failure("the transceiver did not take 7.1 MHz from the page")
        # The same box as the station draws it for 7.1 MHz reached another way: VFO B stands
        # there, VFO A goes back to 20 m first.
        driver.find_element(By.XPATH, "//div[@id='bands']/button[text()='20m']").click()
        wait_until("the band box back on 20 m", lambda: same(crop(page.screen(), BAND_BOX), band20))
        page.button('[data-trx="vfo=B"]').click()
        wait_until("the band box of VFO B at 7.1 MHz to equal the typed one",
                   lambda: same(crop(page.screen(), BAND_BOX), band40))
        page.button('[data-trx="vfo=A"]').click()
        wait_until("the band box back on 20 m", lambda: same(crop(page.screen(), BAND_BOX), band20))
        print("station: typing 7.1 MHz moves the band box to the 40 m box")

        meter_idle = stable_crop(page, FORWARD_METER)
        page.button("#carrier-w").clear()
        page.button("#carrier-w").send_keys("3")
        page.button('#carrier-form button[type="submit"]').click()
        wait_until("the forward reading to rise", lambda: page.js(
            "const r = window.zibPanel.readings; return r && r.amp.forward > 10;"), 10)
        wait_until("the forward needle to move",
                   lambda: differing_pixels(crop(page.screen(), FORWARD_METER), meter_idle) > 150, 10)
        shown, realized = measure_frames(page, 3)
        if args.screenshot:
            save_screenshot(driver, args.screenshot)
        page.button("#unkey").click()
        wait_until("the forward needle back at rest",
                   lambda: differing_pixels(crop(page.screen(), FORWARD_METER), meter_idle) < 40, 10)
        print("station: keying a carrier moves the forward needle")
        print("frames while transmitting: %.1f/s realized, %.1f/s shown" % (realized, shown))
        # A sanitizer build encodes and serves several times slower: there the page must still
        # follow the screen, not be a picture a second.
        share = 0.3 if args.sanitized else 0.8
        if shown < min(10.0, realized) * share:
            raise Failure("the page drew %.1f frames/s of %.1f realized" % (shown, realized))

        latencies = page.js("return window.zibPanel.latencies.slice(1);")
        if latencies:
            ordered = sorted(latencies)
            p95 = ordered[min(len(ordered) - 1, int(0.95 * len(ordered)))]
            print("latency realized frame -> page: median %.1f ms, p95 %.1f ms over %d frames"
                  % (statistics.median(ordered), p95, len(ordered)))

        status = page.post_status("/console?key=F12")
        if status != 204:
            raise Failure("F12 was not taken: HTTP %s" % status)
        wait_until("the page to say the station has shut down", lambda: page.js(
            "return !document.getElementById('banner').hidden && window.zibPanel.stopped;"), 20)
        banner = page.button("#banner").text
        if "shut down" not in banner:
            raise Failure("the page's message is " + repr(banner))
        code = sim.process.wait(20)
        if code != 0:
            raise Failure("the simulator ended with status %d after F12" % code)
        print("console: F12 shuts the station down and the page says so")
    except Failure as failure:
        raise Failure("%s\n--- the simulator's last lines:\n%s" % (failure, sim.tail())) from None
    finally:
        if driver is not None:
            driver.quit()
        sim.end()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--shot", required=True, help="zibyop-panel-shot, for reference pictures")
    parser.add_argument("--out", required=True, help="folder for the test's pictures")
    parser.add_argument("--screenshot", help="save a picture of the whole page here")
    parser.add_argument("--sanitized", action="store_true", help="the simulator is a sanitizer build")
    args = parser.parse_args()
    try:
        run(args)
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The browser panel's cost and delay: figures, not a test.

Runs the simulator with its web panel on a free loopback port and measures, over quiet
windows of the same run:

- the simulator's CPU share (user + system time of the whole process, as a share of one core)
  with nobody watching, and with the page open in headless chromium while the screen stands
  still; the share of its web threads (named sim-web...) is shown apart;
- with the page open while a carrier is keyed (the screen changes many times a second): the
  frames the page drew per second, and the delay from each frame's realization in the
  simulator to the page having drawn it (median and 95th percentile).

    cmake --build build -j6 --target zibyop-sim
    /usr/bin/python3 bench/web.py --sim build/sim/zibyop-sim [--window 30]
"""

import argparse
import os
import statistics
import subprocess
import threading
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid, only_web=False):
    """User + system seconds of the process, or of its threads named sim-web..."""
    if not only_web:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICKS
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                text = f.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        if name.startswith("sim-web"):
            fields = text.rsplit(")", 1)[1].split()
            total += (int(fields[11]) + int(fields[12])) / TICKS
    return total


def share(pid, seconds):
    start, start_web, t0 = cpu_seconds(pid), cpu_seconds(pid, True), time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - t0
    return ((cpu_seconds(pid) - start) / elapsed * 100,
            (cpu_seconds(pid, True) - start_web) / elapsed * 100)


def post(url):
    urllib.request.urlopen(urllib.request.Request(url, data=b"", method="POST"), timeout=10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--window", type=float, default=30)
    parser.add_argument("--warmup", type=float, default=15)
    args = parser.parse_args()

    sim = subprocess.Popen([args.sim, "--web", "127.0.0.1:0"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                           errors="replace")
    url = sim.stderr.readline().strip().split(" at ", 1)[1]
    threading.Thread(target=lambda: [None for _ in sim.stderr], daemon=True).start()
    driver = None
    try:
        time.sleep(args.warmup)
        total, web = share(sim.pid, args.window)
        print("nobody watching:        simulator %5.2f %% of a core, web threads %5.3f %%" % (total, web))

        options = Options()
        options.binary_location = "/usr/bin/chromium"
        for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"):
            options.add_argument(a)
        driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        driver.get(url)
        time.sleep(5)
        frames0 = driver.execute_script("return window.zibPanel.frames")
        total, web = share(sim.pid, args.window)
        frames = driver.execute_script("return window.zibPanel.frames") - frames0
        print("page open, screen idle: simulator %5.2f %% of a core, web threads %5.3f %%, "
              "%.2f frames/s drawn" % (total, web, frames / args.window))

        post(url + "control?peer=amp&action=carrier%3D3")
        time.sleep(2)
        driver.execute_script("window.zibPanel.latencies = [];")
        frames0, count0 = driver.execute_script("return [window.zibPanel.frames, window.zibPanel.shownFrame]")
        total, web = share(sim.pid, args.window)
        frames, count = driver.execute_script("return [window.zibPanel.frames, window.zibPanel.shownFrame]")
        latencies = sorted(driver.execute_script("return window.zibPanel.latencies"))
        post(url + "control?peer=amp&action=carrier%3D0")
        print("page open, transmitting: simulator %5.2f %% of a core, web threads %5.3f %%, "
              "%.1f frames/s drawn of %.1f realized"
              % (total, web, (frames - frames0) / args.window, (count - count0) / args.window))
        if latencies:
            p95 = latencies[min(len(latencies) - 1, int(0.95 * len(latencies)))]
            print("realized frame -> page drew it: median %.1f ms, p95 %.1f ms, max %.1f ms "
                  "over %d frames" % (statistics.median(latencies), p95, latencies[-1], len(latencies)))
    finally:
        if driver is not None:
            driver.quit()
        sim.terminate()
        sim.wait(20)


if __name__ == "__main__":
    main()

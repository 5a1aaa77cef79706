#!/usr/bin/env python3
"""The simulator at rest: what each thread costs, and how fast the amplifier link polls.

One run of zibyop-sim on a fresh sandbox, in three phases:
  1. warm-up (start-up, the first polls);
  2. a quiet window: per thread CPU share (utime + stime from /proc/<pid>/task/<tid>/stat),
     wake-ups per second (voluntary_ctxt_switches from .../status), RSS of the process
     sampled through the window, and the amplifier link's polls per second;
  3. a traced window: system calls per second per thread, counted from `strace -f -qq` of
     the running process (strace slows every system call, so it runs after the quiet window
     and none of the other figures come from it).

The amplifier link's polls per second are counted by the simulated controller, which prints
"amp sim: ST; FM; polled N times" about every 2 s. At rest the link alternates "ST;" and
"FM;", and the station pauses 10 ms after a status reply and 20 ms after a frequency reply,
so the pauses alone allow 2 exchanges per 30 ms: 66.7 polls/s. The ratio to that bound is
what the link loses in waiting for the reply and handing it over.
"""
import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

PAUSES_ONLY_BOUND = 2 / 0.030  # polls per second
CLK_TCK = os.sysconf("SC_CLK_TCK")
# Threads of the simulator itself; every other thread (main included: it runs the station's
# main routine) is the station's.
SIM_THREAD_PREFIX = "sim-"


def thread_sample(pid):
    """{tid: (comm, cpu_ticks, voluntary, involuntary)} of every live thread."""
    out = {}
    task = f"/proc/{pid}/task"
    for tid in os.listdir(task):
        try:
            with open(f"{task}/{tid}/stat") as f:
                stat = f.read()
            with open(f"{task}/{tid}/status") as f:
                status = f.read()
        except OSError:
            continue  # ended between listing and reading
        comm = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        ticks = int(fields[11]) + int(fields[12])  # utime + stime
        vol = int(re.search(r"voluntary_ctxt_switches:\s+(\d+)", status).group(1))
        invol = int(re.search(r"nonvoluntary_ctxt_switches:\s+(\d+)", status).group(1))
        out[int(tid)] = (comm, ticks, vol, invol)
    return out


def process_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    fields = stat[stat.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


class PollCounter:
    """Reads the simulator's stderr; keeps (time, N) of each poll summary line."""

    LINE = re.compile(r"amp sim: ST; FM; polled (\d+) times")

    def __init__(self, stream):
        self.summaries = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for raw in stream:
            m = self.LINE.search(raw.decode(errors="replace"))
            if m:
                with self.lock:
                    self.summaries.append((time.monotonic(), int(m.group(1))))

    def rate(self, start, end):
        with self.lock:
            inside = [s for s in self.summaries if start <= s[0] <= end]
        if len(inside) < 2:
            return None
        # Each line counts the polls since the line before it.
        polls = sum(n for _, n in inside[1:])
        return polls / (inside[-1][0] - inside[0][0])


def syscalls_per_thread(pid, seconds):
    """{tid: system calls} over a traced window, or None without strace."""
    if shutil.which("strace") is None:
        return None
    with tempfile.NamedTemporaryFile(prefix="zib-strace-", suffix=".txt", delete=False) as f:
        trace = f.name
    proc = subprocess.Popen(["strace", "-f", "-qq", "-o", trace, "-p", str(pid)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)  # strace attaches to each thread
    with open(trace) as f:
        f.seek(0, os.SEEK_END)
        start_offset = f.tell()
    time.sleep(seconds)
    with open(trace) as f:
        f.seek(start_offset)
        counts = collections.Counter()
        for line in f:
            head = line.split(None, 1)
            if not head or not head[0].isdigit():
                continue
            # A call that blocks is written twice ("<unfinished ...>", "<... resumed>").
            if "resumed>" in line:
                continue
            counts[int(head[0])] += 1
    proc.terminate()
    proc.wait()
    os.unlink(trace)
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--sim", default="build/sim/zibyop-sim", help="the simulator binary")
    parser.add_argument("--warmup", type=float, default=15, help="seconds before measuring")
    parser.add_argument("--window", type=float, default=60, help="seconds of the quiet window")
    parser.add_argument("--trace", type=float, default=10, help="seconds of the traced window")
    parser.add_argument("--sim-threads", type=int, default=0,
                        help="for a build whose threads carry no names: the first N threads "
                             "after main are the simulator's (its peers start before the station)")
    args = parser.parse_args()

    root = tempfile.mkdtemp(prefix="zib-bench-")
    total = int(args.warmup + args.window + args.trace + 10)
    sim = subprocess.Popen([args.sim, "--root", root, "--for", str(total)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    polls = PollCounter(sim.stderr)
    try:
        time.sleep(args.warmup)
        t0 = time.monotonic()
        before = thread_sample(sim.pid)
        proc0 = process_ticks(sim.pid)
        rss = [(0.0, rss_kb(sim.pid))]
        step = max(args.window / 10, 1)
        while time.monotonic() - t0 < args.window:
            time.sleep(min(step, args.window - (time.monotonic() - t0)))
            rss.append((time.monotonic() - t0, rss_kb(sim.pid)))
        after = thread_sample(sim.pid)
        proc1 = process_ticks(sim.pid)
        t1 = time.monotonic()
        rate = polls.rate(t0, t1)
        calls = syscalls_per_thread(sim.pid, args.trace)
    finally:
        sim.terminate()
        try:
            sim.wait(timeout=10)
        except subprocess.TimeoutExpired:
            sim.kill()
        shutil.rmtree(root, ignore_errors=True)

    span = t1 - t0
    print(f"zibyop-sim at rest: {span:.1f} s quiet window after {args.warmup:.0f} s, "
          f"{args.trace:.0f} s traced window")
    print(f"{'tid':>8} {'thread':<16} {'CPU %':>7} {'wake/s':>8} {'invol/s':>8} {'sysc/s':>8}")
    station_cpu = 0.0
    rows = []
    unnamed_sim = set(sorted(t for t in after if t != sim.pid)[:args.sim_threads])
    own_comm = after[sim.pid][0] if sim.pid in after else ""
    for tid, (comm, ticks, vol, invol) in sorted(after.items()):
        # A thread started inside the window is counted from its start.
        _, ticks0, vol0, invol0 = before.get(tid, (comm, 0, 0, 0))
        cpu = 100.0 * (ticks - ticks0) / CLK_TCK / span
        sysc = "-" if calls is None else f"{calls.get(tid, 0) / args.trace:.0f}"
        if tid in unnamed_sim:
            comm = "(sim) " + comm
        rows.append((tid, comm, cpu, (vol - vol0) / span, (invol - invol0) / span, sysc))
        simulators = tid in unnamed_sim or (comm.startswith(SIM_THREAD_PREFIX) and comm != own_comm)
        if not simulators:
            station_cpu += cpu
    for tid, comm, cpu, wake, invol, sysc in rows:
        mark = "" if tid != sim.pid else "  (main: the station's main routine)"
        if tid not in before:
            mark += "  (started in the window)"
        print(f"{tid:>8} {comm:<16} {cpu:7.2f} {wake:8.1f} {invol:8.1f} {sysc:>8}{mark}")
    print(f"station threads (all but the simulator's): {station_cpu:.2f} % of a core")
    print(f"simulator process as a whole: {100.0 * (proc1 - proc0) / CLK_TCK / span:.2f} % of a core")
    print("RSS kB over the window: " + " ".join(f"{kb}" for _, kb in rss) +
          f" (change {rss[-1][1] - rss[0][1]:+d} kB)")
    if rate is None:
        print("amplifier link: no poll summaries seen")
    else:
        print(f"amplifier link: {rate:.1f} polls/s, pauses-only bound {PAUSES_ONLY_BOUND:.1f}/s, "
              f"ratio {rate / PAUSES_ONLY_BOUND:.3f}")
    if calls is None:
        print("system calls: strace not found, not measured")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Instructions per refresh pass, counted by callgrind, for both forms of the pass.

For each view, runs refresh_bench twice under valgrind --tool=callgrind: once with the pass
that restores and shows only what it drew (with the glyph cache) and once with the whole
frame (whole background copy, every text rendered afresh, whole frame shown). Only the
passes themselves are counted (--toggle-collect on MeasuredPass), after the warm-up, and the
readings move on every pass as on a transmitting unit. Prints the instructions per pass of
each form and their ratio.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile


def instructions(bench, form, view, passes):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        subprocess.run(
            ["valgrind", "--tool=callgrind", "--toggle-collect=*MeasuredPass*",
             f"--callgrind-out-file={out}", bench, "--passes", str(passes), "--form", form,
             "--view", str(view)],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out) as f:
            for line in f:
                m = re.match(r"(?:summary|totals):\s+(\d+)", line)
                if m:
                    return int(m.group(1)) / passes
    raise RuntimeError("no instruction total in the callgrind output")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", default="build/bench/refresh_bench")
    parser.add_argument("--passes", type=int, default=50)
    parser.add_argument("--views", default="1,2,4")
    args = parser.parse_args()
    print(f"{'view':>4} {'changed parts':>14} {'whole frame':>12} {'ratio':>6}")
    for view in [int(v) for v in args.views.split(",")]:
        changed = instructions(args.bench, "changed", view, args.passes)
        whole = instructions(args.bench, "whole", view, args.passes)
        print(f"{view:>4} {changed:>14,.0f} {whole:>12,.0f} {changed / whole:>6.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

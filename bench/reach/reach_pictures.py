#!/usr/bin/env python3
"""Draws one load of the reach study: the SWR over C and L of each network as a heat map, with
the readings the search as given took and those the refinement added.

    build/bench/reach/zibyop-reach --picture INDEX --out /tmp/load
    python3 bench/reach/reach_pictures.py /tmp/load picture.png
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.colors import LogNorm  # noqa: E402

SIZE = 512
NETWORKS = {1: "capacitor first", 2: "inductor first"}


def read_path(name):
    rows = np.loadtxt(name, skiprows=1, ndmin=2)
    return rows if rows.size else np.zeros((0, 4))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    prefix, out = sys.argv[1], sys.argv[2]
    grid = np.fromfile(prefix + "-grid.f32", dtype=np.float32).reshape(2, SIZE, SIZE)
    given = read_path(prefix + "-given.txt")
    refined = read_path(prefix + "-refined.txt")
    with open(prefix + "-title.txt") as f:
        title = f.read().strip()
    # The refinement's run repeats the search's readings first; what it adds comes after them.
    added = refined[len(given):]

    fig, axes = plt.subplots(1, 2, figsize=(10, 4.8), constrained_layout=True)
    norm = LogNorm(vmin=1.0, vmax=100.0)
    edges = np.arange(SIZE + 1) - 0.5
    for ax, (mode, name) in zip(axes, NETWORKS.items()):
        swr = grid[mode - 1]
        image = ax.pcolormesh(edges, edges, swr, cmap="viridis_r", norm=norm, shading="flat",
                              rasterized=True)
        if swr.min() < 2.0:
            ax.contour(np.arange(SIZE), np.arange(SIZE), swr, levels=[1.5, 2.0],
                       colors=["white", "0.75"], linewidths=0.8)
        best = np.unravel_index(np.argmin(swr), swr.shape)
        for path, style, color, label in ((given, "o-", "white", "search as given"),
                                          (added, "s-", "orange", "refinement")):
            mine = path[path[:, 2] == mode] if len(path) else path
            if len(mine):
                ax.plot(mine[:, 0], mine[:, 1], style, markersize=2.5, linewidth=0.7,
                        color=color, label=f"{label}: {len(mine)} readings")
        ax.plot(best[1], best[0], marker="*", color="red", markersize=12, linestyle="none",
                label=f"best of this network: SWR {swr[best]:.2f}")
        # C and L matter most near 0 on the high bands: a scale that is linear up to 8 and
        # logarithmic above shows both ends.
        for axis in (ax.set_xscale, ax.set_yscale):
            axis("symlog", linthresh=8, linscale=0.6)
        ax.set_xlim(-0.5, SIZE - 0.5)
        ax.set_ylim(-0.5, SIZE - 0.5)
        ax.set_title(f"{name} network")
        ax.set_xlabel("C step (10 pF)")
        ax.set_ylabel("L step (0.05 µH)")
        ax.legend(loc="lower right", fontsize=7, framealpha=0.7)
    fig.colorbar(image, ax=axes, label="SWR (white line 1.5, grey 2.0)", shrink=0.9)
    fig.suptitle(title, fontsize=10)
    fig.savefig(out, dpi=72)


if __name__ == "__main__":
    main()

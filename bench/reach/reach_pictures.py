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

    fig, axes = plt.subplots(1, 2, figsize=(10, 4.6), constrained_layout=True)
    norm = LogNorm(vmin=1.0, vmax=100.0)
    for ax, (mode, name) in zip(axes, NETWORKS.items()):
        swr = grid[mode - 1]
        image = ax.imshow(swr, origin="lower", cmap="viridis_r", norm=norm, aspect="auto",
                          interpolation="nearest")
        ax.contour(swr, levels=[1.5, 2.0], colors=["white", "0.8"], linewidths=0.8)
        best = np.unravel_index(np.argmin(swr), swr.shape)
        ax.plot(best[1], best[0], marker="*", color="red", markersize=12, linestyle="none",
                label=f"best of the grid, SWR {swr[best]:.2f}")
        for path, style, label in ((given, "o-", "search as given"),
                                   (added, "s-", "refinement")):
            mine = path[path[:, 2] == mode] if len(path) else path
            if len(mine):
                ax.plot(mine[:, 0], mine[:, 1], style, markersize=2.5, linewidth=0.7,
                        color="white" if label == "search as given" else "orange",
                        label=f"{label} ({len(mine)} readings)")
        for path, color in ((given, "white"), (refined, "orange")):
            if len(path) and path[-1, 2] == mode:
                pass
        ax.set_title(f"{name} network")
        ax.set_xlabel("C step (10 pF)")
        ax.set_ylabel("L step (0.05 µH)")
        ax.legend(loc="upper right", fontsize=7, framealpha=0.6)
    fig.colorbar(image, ax=axes, label="SWR", shrink=0.9)
    end_given = given[-1, 3] if len(given) else float("nan")
    end_refined = refined[-1, 3] if len(refined) else float("nan")
    fig.suptitle(f"{title}: search as given ends at SWR {end_given:.2f}, "
                 f"with the refinement {end_refined:.2f}", fontsize=10)
    fig.savefig(out, dpi=80)


if __name__ == "__main__":
    main()

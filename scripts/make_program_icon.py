#!/usr/bin/env python3
"""Draws the program's icon (a circuit with a speed trace across it) in the sizes of the desktop's
hicolor theme into the folder given:
    python3 scripts/make_program_icon.py packaging/icons
writes hicolor/<n>x<n>/apps/pellwick.png for each size."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from iconkit import png, render  # noqa: E402

SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]
BACKGROUND = (28, 52, 86, 255)
TRACK = (235, 238, 242, 255)
TRACE = (230, 60, 40, 255)


def icon(u, v):
    # A rounded square.
    r = 0.18
    dx = max(abs(u - 0.5) - (0.5 - r), 0.0)
    dy = max(abs(v - 0.5) - (0.5 - r), 0.0)
    if dx * dx + dy * dy > r * r * 0.98:
        return None
    # The speed trace: a wave across the lower half, drawn over the track.
    wave = 0.66 - 0.12 * math.sin((u - 0.08) * 2.2 * math.pi) * (0.6 + 0.4 * u)
    if 0.1 < u < 0.9 and abs(v - wave) < 0.035:
        return TRACE
    # The circuit: a band round a squeezed ellipse with a kink on one side.
    x, y = (u - 0.5) / 0.36, (v - 0.44) / 0.26
    y += 0.25 * math.exp(-((x - 0.35) ** 2) / 0.05)
    d = math.hypot(x, y)
    if abs(d - 1.0) < 0.12:
        return TRACK
    return BACKGROUND


def main():
    out = sys.argv[1]
    for size in SIZES:
        folder = os.path.join(out, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        png(os.path.join(folder, "pellwick.png"), render(size, icon, samples=4 if size <= 64 else 2), size)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the track management window's toolbar icons (16 and 32 pixel PNG files) from simple shapes:
python3 make_tracks_icons.py. Its window icon (track16/32) is the main window's own, copied."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "scripts"))
from iconkit import Canvas, png  # noqa: E402

INK = (60, 60, 60, 255)
BLUE = (40, 110, 200, 255)
GREEN = (50, 150, 70, 255)
ORANGE = (220, 130, 30, 255)


def save(c):
    # A floppy disk: body, label and shutter.
    for y in range(2, 15):
        c.line(2, y, 14, y, BLUE)
    for y in range(3, 7):
        c.line(4.5, y, 11.5, y, (235, 235, 235, 255))
    for y in range(10, 14):
        c.line(5.5, y, 10.5, y, INK)


def load(c):
    # An open folder with an arrow coming out of it.
    for y in range(8, 15):
        c.line(1.5, y, 14.5, y, ORANGE)
    c.line(1.5, 7, 6, 7, ORANGE)
    c.line(8, 1.5, 8, 9, BLUE, 1.5)
    c.line(8, 1.5, 5, 4.5, BLUE, 1.5)
    c.line(8, 1.5, 11, 4.5, BLUE, 1.5)


def milestone(c):
    # A marker post with a flag.
    c.line(4, 2, 4, 14.5, INK, 1.5)
    for y in range(2, 8):
        c.line(5, y, 13 - (y - 2) * 0.5, y, GREEN)
    c.line(2, 14.5, 7, 14.5, INK, 1.5)


ICONS = {"save": save, "load": load, "milestone": milestone}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, draw in ICONS.items():
        for size in (16, 32):
            canvas = Canvas(size)
            draw(canvas)
            png(os.path.join(here, "%s%d.png" % (name, size)), canvas.px, size)

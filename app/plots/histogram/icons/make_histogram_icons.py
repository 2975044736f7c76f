#!/usr/bin/env python3
"""Draws the histogram toolbar icons (16 and 32 pixel PNG files) from simple shapes."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "scripts"))
from iconkit import Canvas, png  # noqa: E402

INK = (40, 40, 40, 255)
BLUE = (40, 110, 200, 255)
GREEN = (60, 150, 70, 255)






def bars(c, heights, colour):
    for i, h in enumerate(heights):
        x = 2 + i * 3
        for xx in (x, x + 1):
            c.line(xx, 14, xx, 14 - h, colour)


def histogram(c):
    bars(c, (4, 9, 12, 7), BLUE)


def one_per_lap(c):
    for i, h in enumerate((2, 4, 5, 3)):
        x = 2 + i * 3
        for xx in (x, x + 1):
            c.line(xx, 6, xx, 6 - h, BLUE)
            c.line(xx, 14, xx, 14 - h - 1, GREEN)


ICONS = {
    "histogram": histogram,
    "onehistogramperlap": one_per_lap,
}

if __name__ == "__main__":
    for name, draw in ICONS.items():
        for size in (16, 32):
            canvas = Canvas(size)
            draw(canvas)
            png("%s%d.png" % (name, size), canvas.px, size)
    with open("histogramicons.qrc", "w") as qrc:
        qrc.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/">\n')
        for name in ICONS:
            for size in (16, 32):
                qrc.write("    <file>%s%d.png</file>\n" % (name, size))
        qrc.write("</qresource>\n</RCC>\n")

#!/usr/bin/env python3
"""Draws the XY plot toolbar icons (16 and 32 pixel PNG files) from simple shapes."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "scripts"))
from iconkit import Canvas, png  # noqa: E402

INK = (40, 40, 40, 255)
BLUE = (40, 110, 200, 255)
GREEN = (60, 150, 70, 255)




YELLOW = (230, 180, 30, 255)


def fill(c, x0, y0, x1, y1, colour):
    y = y0
    while y <= y1:
        c.line(x0, y, x1, y, colour)
        y += 0.5


def darkgraph(c):
    fill(c, 1, 2, 15, 14, INK)
    c.line(2, 11, 6, 6, (120, 200, 255, 255), 1.2)
    c.line(6, 6, 9, 9, (120, 200, 255, 255), 1.2)
    c.line(9, 9, 14, 4, (120, 200, 255, 255), 1.2)


def lightning(c):
    c.line(10, 1, 5, 8, YELLOW, 1.5)
    c.line(5, 8, 11, 8, YELLOW, 1.5)
    c.line(11, 8, 6, 15, YELLOW, 1.5)


def arrow(c, left):
    if left:
        c.line(11, 3, 5, 8, INK, 2)
        c.line(5, 8, 11, 13, INK, 2)
    else:
        c.line(5, 3, 11, 8, INK, 2)
        c.line(11, 8, 5, 13, INK, 2)


def channels(c):
    for y, colour in ((4, BLUE), (8, GREEN), (12, INK)):
        c.line(2, y, 14, y, colour, 1.5)


ICONS = {
    "darkgraph": darkgraph,
    "lightning": lightning,
    "prev": lambda c: arrow(c, True),
    "next": lambda c: arrow(c, False),
    "channels": channels,
}

if __name__ == "__main__":
    for name, draw in ICONS.items():
        for size in (16, 32):
            canvas = Canvas(size)
            draw(canvas)
            png("%s%d.png" % (name, size), canvas.px, size)
    with open("xyicons.qrc", "w") as qrc:
        qrc.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/">\n')
        for name in ICONS:
            for size in (16, 32):
                qrc.write("    <file>%s%d.png</file>\n" % (name, size))
        qrc.write("</qresource>\n</RCC>\n")

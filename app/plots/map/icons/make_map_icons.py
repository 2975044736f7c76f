#!/usr/bin/env python3
"""Draws the track-map toolbar icons (16 and 32 pixel PNG files) from simple shapes."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "scripts"))
from iconkit import Canvas, png  # noqa: E402

INK = (40, 40, 40, 255)
BLUE = (40, 110, 200, 255)
GREEN = (60, 150, 70, 255)




def grid(c):
    for v in (2, 6, 10, 14):
        c.line(v, 1, v, 15, INK)
        c.line(1, v, 15, v, INK)


def aerial(c):
    for y in range(2, 14):
        c.line(2, y, 14, y, GREEN if (y // 3) % 2 else BLUE)
    c.line(3, 12, 8, 4, INK)
    c.line(8, 4, 13, 12, INK)


def select(c):
    for x in range(2, 14, 3):
        c.line(x, 3, x + 1, 3, INK)
        c.line(x, 13, x + 1, 13, INK)
    for y in range(3, 14, 3):
        c.line(2, y, 2, y + 1, INK)
        c.line(14, y, 14, y + 1, INK)


def lens(c, sign):
    c.circle(6.5, 6.5, 4.5, INK)
    c.line(10, 10, 14.5, 14.5, INK, 2)
    c.line(4.5, 6.5, 8.5, 6.5, BLUE)
    if sign == "+":
        c.line(6.5, 4.5, 6.5, 8.5, BLUE)
    elif sign == "1":
        c.line(6.5, 4.5, 6.5, 8.5, BLUE)
        c.line(4.5, 6.5, 8.5, 6.5, (0, 0, 0, 0))
        c.line(6.5, 4.5, 5.5, 5.5, BLUE)


def rotate(c, direction):
    c.circle(8, 8, 5.5, INK, 30, 330)
    if direction == "left":
        c.line(12.8, 5.2, 13.5, 1.5, BLUE, 1.5)
        c.line(12.8, 5.2, 9.5, 4.5, BLUE, 1.5)
    else:
        c.line(12.8, 10.8, 13.5, 14.5, BLUE, 1.5)
        c.line(12.8, 10.8, 9.5, 11.5, BLUE, 1.5)


def rotate_zero(c):
    c.circle(8, 8, 5.5, INK)
    c.line(8, 2, 8, 8, BLUE, 1.5)


ICONS = {
    "grid": grid,
    "aerialMap": aerial,
    "select": select,
    "zoomin": lambda c: lens(c, "+"),
    "zoomout": lambda c: lens(c, "-"),
    "zoomone": lambda c: lens(c, "1"),
    "rotateleft": lambda c: rotate(c, "left"),
    "rotateright": lambda c: rotate(c, "right"),
    "rotatezero": rotate_zero,
}

if __name__ == "__main__":
    for name, draw in ICONS.items():
        for size in (16, 32):
            canvas = Canvas(size)
            draw(canvas)
            png("%s%d.png" % (name, size), canvas.px, size)
    with open("mapicons.qrc", "w") as qrc:
        qrc.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/">\n')
        for name in ICONS:
            for size in (16, 32):
                qrc.write("    <file>%s%d.png</file>\n" % (name, size))
        qrc.write("</qresource>\n</RCC>\n")

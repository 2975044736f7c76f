#!/usr/bin/env python3
"""Draws the graphs toolbar and menu icons (16 and 32 pixel PNG files) from simple shapes."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "scripts"))
from iconkit import Canvas, png  # noqa: E402

INK = (40, 40, 40, 255)
BLUE = (40, 110, 200, 255)
GREEN = (60, 150, 70, 255)




RED = (200, 50, 50, 255)


def darkgraph(c):
    for y in range(2, 15):
        c.line(1, y, 15, y, INK)
    c.line(2, 11, 6, 6, GREEN)
    c.line(6, 6, 10, 9, GREEN)
    c.line(10, 9, 14, 3, GREEN)


def cursor_values(c):
    c.line(8, 1, 8, 15, INK)
    c.box(9.5, 3, 14.5, 7, BLUE)
    c.box(1.5, 9, 6.5, 13, BLUE)


def non_zero_origin(c):
    c.line(2, 14, 14, 14, INK)
    c.line(2, 2, 2, 14, INK)
    c.circle(5, 11, 2, BLUE)
    c.line(6, 10, 14, 3, GREEN)


def delta(c):
    c.line(8, 2, 2, 14, INK, 1.5)
    c.line(8, 2, 14, 14, INK, 1.5)
    c.line(2, 14, 14, 14, INK, 1.5)


def stretch(c):
    c.line(1, 8, 15, 8, INK)
    c.line(1, 8, 4, 5, BLUE)
    c.line(1, 8, 4, 11, BLUE)
    c.line(15, 8, 12, 5, BLUE)
    c.line(15, 8, 12, 11, BLUE)


def timemode(c):
    c.circle(8, 8, 6, INK)
    c.line(8, 8, 8, 3.5, BLUE)
    c.line(8, 8, 11, 9.5, BLUE)


def splittime(c):
    c.line(2, 12, 14, 12, INK)
    for x in (2, 7, 14):
        c.line(x, 4, x, 14, RED)


def zoomselect(c):
    lens(c, "+")
    c.box(1, 1, 12, 12, BLUE)


def arrow(c, left):
    if left:
        c.line(11, 2, 4, 8, INK, 2)
        c.line(4, 8, 11, 14, INK, 2)
    else:
        c.line(5, 2, 12, 8, INK, 2)
        c.line(12, 8, 5, 14, INK, 2)


def channels(c):
    for y, colour in ((4, RED), (8, GREEN), (12, BLUE)):
        c.line(2, y, 14, y, colour, 1.5)


def export(c):
    c.box(2, 6, 14, 14, INK)
    c.line(8, 1, 8, 10, BLUE, 1.5)
    c.line(8, 1, 5, 4, BLUE, 1.5)
    c.line(8, 1, 11, 4, BLUE, 1.5)


def lens(c, sign):
    c.circle(6.5, 6.5, 4.5, INK)
    c.line(10, 10, 14.5, 14.5, INK, 2)
    c.line(4.5, 6.5, 8.5, 6.5, BLUE)
    if sign == "+":
        c.line(6.5, 4.5, 6.5, 8.5, BLUE)


ICONS = {
    "darkgraph": darkgraph,
    "cursorValues": cursor_values,
    "nonZeroOrigin": non_zero_origin,
    "delta": delta,
    "stretch": stretch,
    "timemode": timemode,
    "splittime": splittime,
    "zoomselect": zoomselect,
    "prev": lambda c: arrow(c, True),
    "next": lambda c: arrow(c, False),
    "channels": channels,
    "export": export,
    # The channel button's own icon.
    "prioritychannels": channels,
}

SHARED_WITH_MAP = ["grid", "select", "zoomin", "zoomout", "zoomone"]

if __name__ == "__main__":
    for name, draw in ICONS.items():
        for size in (16, 32):
            canvas = Canvas(size)
            draw(canvas)
            png("%s%d.png" % (name, size), canvas.px, size)
    with open("graphsicons.qrc", "w") as qrc:
        qrc.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/">\n')
        for name in ICONS:
            for size in (16, 32):
                qrc.write("    <file>%s%d.png</file>\n" % (name, size))
        # The map's icons of the same names, for a program linked without the map's resources.
        for name in SHARED_WITH_MAP:
            for size in (16, 32):
                qrc.write('    <file alias="%s%d.png">../../map/icons/%s%d.png</file>\n' % (name, size, name, size))
        qrc.write("</qresource>\n</RCC>\n")

#!/usr/bin/env python3
"""Draws the logger setup windows' icons and their resource file into the folder given:
    python3 scripts/make_setup_icons.py app/setup/icons
"disconnect", "splitter", "bandwidth" and "joystick" come in 16 and 32 pixels; "dramo.png" (the
logger), "measuretire16.png" (the wheel circumference button) and "next.png" are single sizes."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from iconkit import Canvas, png  # noqa: E402

INK = (50, 50, 55, 255)
GREY = (120, 120, 130, 255)
RED = (200, 45, 45, 255)
BLUE = (40, 110, 200, 255)
GREEN = (40, 150, 70, 255)


def disconnect(c):
    # A plug and a socket apart.
    c.line(1, 8, 5, 8, GREY, 1.5)
    c.box(5, 5, 7, 11, GREY)
    c.line(9, 6, 11, 6, GREY, 1.2)
    c.line(9, 10, 11, 10, GREY, 1.2)
    c.box(11, 5, 13, 11, GREY)
    c.line(13, 8, 15, 8, GREY, 1.5)


def splitter(c):
    # One cable dividing into two.
    c.line(1, 8, 7, 8, INK, 1.5)
    c.line(7, 8, 13, 3, INK, 1.5)
    c.line(7, 8, 13, 13, INK, 1.5)
    c.circle(13.5, 3, 1.3, BLUE)
    c.circle(13.5, 13, 1.3, BLUE)


def bandwidth(c):
    # A rev counter: an arc with a needle.
    c.circle(8, 10, 6.5, INK, 0, 180, 1.3)
    c.line(8, 10, 12.5, 5, RED, 1.4)
    c.circle(8, 10, 1, INK)


def joystick(c):
    # Three axes of the inertial sensor.
    c.line(8, 9, 8, 1.5, RED, 1.4)
    c.line(8, 9, 14.5, 13, GREEN, 1.4)
    c.line(8, 9, 1.5, 13, BLUE, 1.4)


def dramo(c):
    # The logger: a screen in a case.
    c.box(2, 3, 14, 13, INK)
    c.box(4, 5, 12, 9, BLUE)
    c.line(5, 11, 7, 11, GREY)
    c.line(9, 11, 11, 11, GREY)


def measuretire(c):
    c.circle(8, 8, 6.5, INK, 0, 360, 1.5)
    c.circle(8, 8, 2.5, GREY)
    c.line(1.5, 15, 14.5, 15, RED, 1.0)


def next_arrow(c):
    c.line(3, 8, 12, 8, INK, 1.6)
    c.line(12, 8, 8.5, 4.5, INK, 1.6)
    c.line(12, 8, 8.5, 11.5, INK, 1.6)


NAMED = {"disconnect": disconnect, "splitter": splitter, "bandwidth": bandwidth, "joystick": joystick}
SINGLE = {"dramo.png": (dramo, 32), "measuretire16.png": (measuretire, 16), "next.png": (next_arrow, 16)}


def main(folder):
    files = []
    for name, draw in NAMED.items():
        for size in (16, 32):
            canvas = Canvas(size)
            draw(canvas)
            files.append("%s%d.png" % (name, size))
            png(os.path.join(folder, files[-1]), canvas.px, size)
    for name, (draw, size) in SINGLE.items():
        canvas = Canvas(size)
        draw(canvas)
        files.append(name)
        png(os.path.join(folder, name), canvas.px, size)
    with open(os.path.join(folder, "setupicons.qrc"), "w") as qrc:
        qrc.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/">\n')
        for name in files:
            qrc.write("    <file>%s</file>\n" % name)
        qrc.write("</qresource>\n</RCC>\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "app", "setup", "icons"))

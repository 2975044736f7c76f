#!/usr/bin/env python3
"""Draws the video players' icons and their resource file into the folder given:
    python3 scripts/make_video_icons.py app/video/icons
Named icons ("configure", "warning", "blank", "sound", "sound_mute", "simpleplay", "simplepause")
come in 16 and 32 pixels; the play/pause symbol over the picture (play.png, pause.png) is drawn
large, since it is shown up to 100 pixels; the jump buttons (backward1-3, forward1-3) are 16
pixels high and as wide as their arrows need."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from iconkit import Canvas, png  # noqa: E402

INK = (50, 50, 55, 255)
GREY = (110, 110, 120, 255)
WHITE = (255, 255, 255, 235)
SHADE = (0, 0, 0, 110)
YELLOW = (240, 190, 30, 255)
RED = (210, 40, 40, 255)


def configure(c):
    # A gear: eight teeth round a ring.
    for i in range(8):
        a = math.radians(i * 45)
        x, y = math.cos(a), math.sin(a)
        c.polygon([(8 + 4.5 * x - 1.3 * y, 8 + 4.5 * y + 1.3 * x), (8 + 7 * x - 1.1 * y, 8 + 7 * y + 1.1 * x),
                   (8 + 7 * x + 1.1 * y, 8 + 7 * y - 1.1 * x), (8 + 4.5 * x + 1.3 * y, 8 + 4.5 * y - 1.3 * x)], GREY)
    ring = [(8 + 5 * math.cos(math.radians(a)), 8 + 5 * math.sin(math.radians(a))) for a in range(0, 360, 15)]
    c.polygon(ring, GREY)
    hole = [(8 + 2 * math.cos(math.radians(a)), 8 + 2 * math.sin(math.radians(a))) for a in range(0, 360, 20)]
    c.polygon(hole, (255, 255, 255, 255))


def warning(c):
    c.polygon([(8, 1), (15.5, 14.5), (0.5, 14.5)], YELLOW)
    c.polygon([(7.2, 5), (8.8, 5), (8.4, 10), (7.6, 10)], INK)
    c.polygon([(7.2, 11.3), (8.8, 11.3), (8.8, 12.9), (7.2, 12.9)], INK)


def speaker(c):
    c.polygon([(1.5, 6), (4.5, 6), (8.5, 2.5), (8.5, 13.5), (4.5, 10), (1.5, 10)], INK)


def sound(c):
    speaker(c)
    c.circle(8.5, 8, 3, INK, -50, 50, 1.2)
    c.circle(8.5, 8, 5.8, INK, -55, 55, 1.2)


def sound_mute(c):
    speaker(c)
    c.line(10.5, 5.5, 15, 10.5, RED, 1.6)
    c.line(10.5, 10.5, 15, 5.5, RED, 1.6)


def play_symbol(c):
    c.polygon([(3.2, 1.7), (14.6, 8), (3.2, 14.3)], SHADE)
    c.polygon([(4, 2.5), (13.8, 8), (4, 13.5)], WHITE)


def pause_symbol(c):
    for x in (3, 9.5):
        c.polygon([(x - 0.6, 2), (x + 4.1, 2), (x + 4.1, 14.4), (x - 0.6, 14.4)], SHADE)
        c.polygon([(x, 2.6), (x + 3.5, 2.6), (x + 3.5, 13.8), (x, 13.8)], WHITE)


def simpleplay(c):
    c.polygon([(4, 2.5), (13.5, 8), (4, 13.5)], INK)


def simplepause(c):
    for x in (3.5, 9.5):
        c.polygon([(x, 2.5), (x + 3, 2.5), (x + 3, 13.5), (x, 13.5)], INK)


def arrows(count, forward):
    """`count` arrow heads, 6 units apart, pointing forward (right) or backward (left)."""
    def draw(c):
        for i in range(count):
            left = 1.5 + 6 * i
            if forward:
                c.polygon([(left, 3), (left + 7, 8), (left, 13)], INK)
            else:
                c.polygon([(left + 7, 3), (left, 8), (left + 7, 13)], INK)
    return draw


def blank(c):
    pass


NAMED = {
    "configure": configure,
    "warning": warning,
    "blank": blank,
    "sound": sound,
    "sound_mute": sound_mute,
    "simpleplay": simpleplay,
    "simplepause": simplepause,
}
# Single files: name -> (drawing, height, width)
SINGLE = {"play": (play_symbol, 128, 128), "pause": (pause_symbol, 128, 128)}
for n, width in ((1, 16), (2, 25), (3, 31)):
    SINGLE["forward%d" % n] = (arrows(n, True), 16, width)
    SINGLE["backward%d" % n] = (arrows(n, False), 16, width)


def main(folder):
    files = []
    for name, draw in NAMED.items():
        for size in (16, 32):
            canvas = Canvas(size)
            draw(canvas)
            files.append("%s%d.png" % (name, size))
            png(os.path.join(folder, files[-1]), canvas.px, size)
    for name, (draw, height, width) in SINGLE.items():
        canvas = Canvas(height, width)
        draw(canvas)
        files.append("%s.png" % name)
        png(os.path.join(folder, files[-1]), canvas.px, width, height)
    with open(os.path.join(folder, "videoicons.qrc"), "w") as qrc:
        qrc.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/">\n')
        for name in files:
            qrc.write("    <file>%s</file>\n" % name)
        qrc.write("</qresource>\n</RCC>\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "app", "video", "icons"))

#!/usr/bin/env python3
"""Draws the track-map toolbar icons (16 and 32 pixel PNG files) from simple shapes."""
import math
import struct
import zlib

INK = (40, 40, 40, 255)
BLUE = (40, 110, 200, 255)
GREEN = (60, 150, 70, 255)


def png(path, pixels, size):
    raw = b"".join(b"\x00" + b"".join(bytes(pixels[y][x]) for x in range(size)) for y in range(size))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                  + chunk(b"IEND", b""))


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def dot(self, x, y, colour):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = colour

    def line(self, x0, y0, x1, y1, colour, width=1.0):
        s = self.size / 16.0
        x0, y0, x1, y1 = x0 * s, y0 * s, x1 * s, y1 * s
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        r = width * s / 2
        for i in range(steps + 1):
            x = x0 + (x1 - x0) * i / steps
            y = y0 + (y1 - y0) * i / steps
            for dy in range(-int(r), int(r) + 1):
                for dx in range(-int(r), int(r) + 1):
                    self.dot(x + dx, y + dy, colour)

    def circle(self, cx, cy, radius, colour, start=0, end=360, width=1.0):
        points = [(cx + radius * math.cos(math.radians(a)), cy - radius * math.sin(math.radians(a)))
                  for a in range(start, end + 1, 10)]
        for (a, b), (c, d) in zip(points, points[1:]):
            self.line(a, b, c, d, colour, width)

    def box(self, x0, y0, x1, y1, colour):
        self.line(x0, y0, x1, y0, colour)
        self.line(x1, y0, x1, y1, colour)
        self.line(x1, y1, x0, y1, colour)
        self.line(x0, y1, x0, y0, colour)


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

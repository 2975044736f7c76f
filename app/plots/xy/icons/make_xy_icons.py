#!/usr/bin/env python3
"""Draws the XY plot toolbar icons (16 and 32 pixel PNG files) from simple shapes."""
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

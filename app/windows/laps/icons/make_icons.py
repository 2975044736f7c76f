#!/usr/bin/env python3
"""Writes the small PNG icons of the lap panel, the export menu and the export dialog.

Each icon is a simple drawing on a transparent square: a filled shape in one colour, so that
entries stay told apart until drawn artwork replaces them. Run it in this folder.
"""
import math
import struct
import zlib


def png(name, size, pixel):
    rows = b""
    for y in range(size):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(size))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(name, "wb") as out:
        out.write(data)


CLEAR = (0, 0, 0, 0)


def shape(kind, colour):
    r, g, b = colour
    on = (r, g, b, 255)

    def pixel(x, y, n=16):
        c = (n - 1) / 2
        dx, dy = x - c, y - c
        inside = {
            "disc": math.hypot(dx, dy) <= 6.5,
            "square": abs(dx) <= 5.5 and abs(dy) <= 5.5,
            "cross": abs(abs(dx) - abs(dy)) <= 1.2 and abs(dx) <= 6,
            "plus": (abs(dx) <= 1.2 or abs(dy) <= 1.2) and abs(dx) <= 6.5 and abs(dy) <= 6.5,
            "right": dx >= -5 and abs(dy) <= (5 - dx) * 0.9 and dx <= 5,
            "left": dx <= 5 and abs(dy) <= (5 + dx) * 0.9 and dx >= -5,
            "up": dy >= -6 and abs(dx) <= (6 + dy) * 0.6 and dy <= 6,
            "ring": 4.0 <= math.hypot(dx, dy) <= 6.5,
            "check": abs(dy - (abs(dx + 2) - 2)) <= 1.4 and -5 <= dx <= 6,
        }[kind]
        return on if inside else CLEAR

    return pixel


ICONS = {
    "export16.png": ("right", (40, 110, 190)),
    "exportinterpolate16.png": ("ring", (40, 110, 190)),
    "jyx16.png": ("square", (200, 60, 40)),
    "googleearth16.png": ("disc", (40, 150, 80)),
    "dashware16.png": ("square", (60, 60, 60)),
    "racerender16.png": ("disc", (200, 120, 20)),
    "shown16.png": ("disc", (60, 140, 220)),
    "hidden16.png": ("ring", (120, 120, 120)),
    "upload16.png": ("up", (40, 110, 190)),
    "exportlap16.png": ("right", (40, 150, 80)),
    "exportrun16.png": ("right", (200, 120, 20)),
    "lapcolors16.png": ("square", (220, 60, 160)),
    "right16.png": ("right", (80, 80, 80)),
    "left16.png": ("left", (80, 80, 80)),
    "editrun16.png": ("square", (40, 110, 190)),
    "cancel16.png": ("cross", (190, 40, 40)),
    "add16.png": ("plus", (40, 150, 80)),
    "lapselection_add16.png": ("plus", (40, 110, 190)),
    "checkedAll16.png": ("check", (40, 150, 80)),
    "checkedNone16.png": ("square", (150, 150, 150)),
}

for file_name, (kind, colour) in ICONS.items():
    png(file_name, 16, shape(kind, colour))
big = shape("square", (40, 110, 190))
png("lapselection32.png", 32, lambda x, y: big(x // 2, y // 2))

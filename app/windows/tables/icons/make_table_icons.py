#!/usr/bin/env python3
"""Writes the small toolbar and menu icons of the analysis tables (16 and 32 pixels).

Each icon is a simple shape drawn on a transparent square; run this script in its folder to
write the PNG files that tableicons.qrc lists.
"""
import struct
import zlib


def png(size, pixel):
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            row.extend(pixel(x / size, y / size))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


CLEAR = (0, 0, 0, 0)


def colour(rgb):
    return tuple(rgb) + (255,)


def bars(heights, rgb):
    def pixel(x, y):
        index = int(x * len(heights))
        inset = (x * len(heights)) % 1.0
        if 0.15 < inset < 0.85 and y > 1.0 - heights[index]:
            return colour(rgb)
        return CLEAR
    return pixel


def arrow(left, rgb):
    def pixel(x, y):
        u = 1.0 - x if left else x
        if 0.1 < y < 0.9 and abs(x - 0.5) < 0.06:
            return colour((90, 90, 90))
        if u > 0.55 and abs(y - 0.5) < (u - 0.55) * 0.9 + 0.05 and u < 0.95:
            return colour(rgb)
        if 0.05 < u < 0.6 and abs(y - 0.5) < 0.08:
            return colour(rgb)
        return CLEAR
    return pixel


def eye(open_eye):
    def pixel(x, y):
        dx, dy = x - 0.5, (y - 0.5) * 2.0
        outline = dx * dx + dy * dy * 0.12
        if open_eye and (x - 0.5) ** 2 + (y - 0.5) ** 2 < 0.018:
            return colour((30, 30, 30))
        if 0.09 < outline < 0.16:
            return colour((60, 60, 60))
        if not open_eye and abs((y - 0.5) - (x - 0.5)) < 0.06:
            return colour((200, 40, 40))
        return CLEAR
    return pixel


def clock(error):
    def pixel(x, y):
        r2 = (x - 0.5) ** 2 + (y - 0.5) ** 2
        if 0.14 < r2 < 0.2:
            return colour((200, 40, 40) if error else (60, 60, 60))
        if abs(x - 0.5) < 0.05 and 0.2 < y < 0.52:
            return colour((30, 30, 30))
        if abs(y - 0.5) < 0.05 and 0.45 < x < 0.72:
            return colour((30, 30, 30))
        return CLEAR
    return pixel


def table(rgb):
    def pixel(x, y):
        if 0.08 < x < 0.92 and 0.12 < y < 0.88:
            if int(x * 16) % 5 == 1 or int(y * 16) % 4 == 2:
                return colour((70, 70, 70))
            return colour(rgb)
        return CLEAR
    return pixel


def list_lines():
    def pixel(x, y):
        band = int(y * 5)
        if band % 2 == 1 or not (0.1 < x < 0.9):
            return CLEAR
        shade = (40 + 40 * band, 110, 200 - 30 * band)
        return colour(shade)
    return pixel


ICONS = {
    "min": bars([0.9, 0.6, 0.25], (200, 50, 50)),
    "avg": bars([0.5, 0.55, 0.5], (60, 90, 200)),
    "max": bars([0.25, 0.6, 0.9], (40, 160, 40)),
    "mergeLeft": arrow(True, (40, 120, 200)),
    "mergeRight": arrow(False, (40, 120, 200)),
    "shown": eye(True),
    "hidden": eye(False),
    "timererror": clock(True),
    "splittime": clock(False),
    "minmax": table((230, 240, 200)),
    "currentValues": table((220, 230, 250)),
    "prioritychannels": list_lines(),
}

if __name__ == "__main__":
    for name, pixel in ICONS.items():
        for size in (16, 32):
            with open("%s%d.png" % (name, size), "wb") as out:
                out.write(png(size, pixel))

"""Small drawing kit for the toolbar icon scripts: a canvas of RGBA pixels in a 16-unit grid
(scaled to the icon's size) and a PNG writer, with no library beyond Python's own."""
import math
import struct
import zlib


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


def render(size, colour_at, samples=4):
    """Pixels of an icon whose colour at each point (u, v) in [0, 1) x [0, 1) is colour_at(u, v),
    an RGBA tuple (None for transparent); each pixel averages samples x samples points, so edges
    come out smooth."""
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            r = g = b = a = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((x + (sx + 0.5) / samples) / size, (y + (sy + 0.5) / samples) / size)
                    if c:
                        weight = c[3] / 255.0
                        r += c[0] * weight
                        g += c[1] * weight
                        b += c[2] * weight
                        a += weight
            n = samples * samples
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((int(round(r / a)), int(round(g / a)), int(round(b / a)), int(round(255 * a / n))))
        pixels.append(row)
    return pixels

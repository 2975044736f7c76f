"""Small drawing kit for the toolbar icon scripts: a canvas of RGBA pixels in a 16-unit grid
(scaled to the icon's size) and a PNG writer, with no library beyond Python's own."""
import math
import struct
import zlib


def png(path, pixels, size, height=None):
    """Writes the pixels (rows of RGBA tuples) as a PNG file `size` wide and `height` (default:
    `size`) high."""
    width = size
    height = size if height is None else height
    raw = b"".join(b"\x00" + b"".join(bytes(pixels[y][x]) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                  + chunk(b"IEND", b""))


class Canvas:
    """`size` pixels high and, unless `width` is given, as wide; the 16-unit grid spans the height
    (a wider canvas has more units across)."""

    def __init__(self, size, width=None):
        self.size = size
        self.width = size if width is None else width
        self.px = [[(0, 0, 0, 0)] * self.width for _ in range(size)]

    def dot(self, x, y, colour):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.width and 0 <= y < self.size:
            self.px[y][x] = colour

    def polygon(self, points, colour):
        """Fills the polygon (grid units), edges smoothed by its coverage of each pixel."""
        s = self.size / 16.0
        pts = [(x * s, y * s) for x, y in points]
        n = 4

        def inside(px, py):
            hit = False
            for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
                if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
                    hit = not hit
            return hit

        for y in range(self.size):
            for x in range(self.width):
                covered = sum(inside(x + (i + 0.5) / n, y + (j + 0.5) / n) for i in range(n) for j in range(n))
                if covered:
                    self.blend(x, y, colour, covered / float(n * n))

    def blend(self, x, y, colour, coverage):
        r, g, b, a = colour
        under = self.px[y][x]
        alpha = a / 255.0 * coverage
        out_alpha = alpha + under[3] / 255.0 * (1 - alpha)
        if out_alpha <= 0:
            return
        mix = [(c * alpha + u * under[3] / 255.0 * (1 - alpha)) / out_alpha for c, u in zip((r, g, b), under[:3])]
        self.px[y][x] = tuple(int(round(v)) for v in mix) + (int(round(out_alpha * 255)),)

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

#!/usr/bin/env python3
"""Writes the driver icons into resources/DriverIcons (or the folder given), each as a pair of
PNG files <name>16.png and <name>32.png:

  People   helmeted heads drawn here;
  Smileys  the face-* emotes of Debian's tango-icon-theme, copied (the name without "face-");
  Flags    the 16 x 11 flags of Debian's famfamfam-flag-png, centred on 16 x 16 and doubled
           for the 32 pixel file.

Both packages are in the public domain (scripts/install-deps.sh installs them). Only Python's
own library is used.

  python3 scripts/make_driver_icons.py [resources/DriverIcons]
"""
import math
import os
import shutil
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from iconkit import png, render  # noqa: E402

TANGO = "/usr/share/icons/Tango"
FLAGS = "/usr/share/flags/countries/16x11"
NOT_FLAGS = {"fam"}  # the icon set's own logo


def read_png(path):
    """RGBA rows of an 8-bit, non-interlaced RGB or RGBA PNG file."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s: not a PNG file" % path)
    pos, idat = 8, b""
    width = height = colour_type = None
    while pos < len(data):
        length = struct.unpack(">I", data[pos:pos + 4])[0]
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour_type not in (2, 6) or interlace:
                raise ValueError("%s: unsupported PNG layout" % path)
        elif kind == b"IDAT":
            idat += body
    channels = 4 if colour_type == 6 else 3
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            up_left = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else up_left)) & 255
        rows.append([tuple(line[x * channels:x * channels + channels]) + ((255,) if channels == 3 else ())
                     for x in range(width)])
        previous = line
    return rows


def flag(path):
    """The flag centred on a transparent 16 x 16 square (cut to it when larger), and doubled."""
    rows = read_png(path)
    small = [[(0, 0, 0, 0)] * 16 for _ in range(16)]
    top, left = (16 - len(rows)) // 2, (16 - len(rows[0])) // 2
    for y, row in enumerate(rows):
        for x, pixel in enumerate(row):
            if 0 <= y + top < 16 and 0 <= x + left < 16:
                small[y + top][x + left] = pixel
    large = [[small[y // 2][x // 2] for x in range(32)] for y in range(32)]
    return small, large


# People: helmets in racing colours; (shell, stripe or None, visor, skin, suit).
SKINS = [(241, 200, 165), (224, 172, 125), (198, 134, 90), (141, 85, 54), (95, 60, 40)]
PEOPLE = [
    ("red", (210, 40, 35), None, (40, 60, 90), 0, (40, 40, 45)),
    ("red-white", (210, 40, 35), (245, 245, 245), (40, 60, 90), 2, (245, 245, 245)),
    ("blue", (35, 90, 200), None, (30, 30, 40), 1, (30, 50, 120)),
    ("blue-yellow", (35, 90, 200), (250, 205, 40), (30, 30, 40), 3, (250, 205, 40)),
    ("yellow", (250, 205, 40), None, (60, 40, 20), 2, (40, 40, 45)),
    ("yellow-black", (250, 205, 40), (30, 30, 30), (60, 40, 20), 4, (30, 30, 30)),
    ("green", (40, 150, 70), None, (20, 50, 40), 0, (25, 80, 40)),
    ("green-white", (40, 150, 70), (245, 245, 245), (20, 50, 40), 1, (245, 245, 245)),
    ("orange", (245, 130, 30), None, (40, 40, 60), 3, (60, 60, 70)),
    ("orange-blue", (245, 130, 30), (35, 90, 200), (40, 40, 60), 4, (35, 90, 200)),
    ("white", (240, 240, 240), None, (40, 60, 90), 1, (200, 30, 30)),
    ("white-red", (240, 240, 240), (210, 40, 35), (40, 60, 90), 0, (210, 40, 35)),
    ("black", (45, 45, 50), None, (150, 110, 30), 2, (45, 45, 50)),
    ("black-orange", (45, 45, 50), (245, 130, 30), (150, 110, 30), 3, (245, 130, 30)),
    ("purple", (120, 60, 170), None, (30, 30, 40), 4, (60, 30, 90)),
    ("silver-teal", (190, 195, 205), (20, 150, 150), (30, 40, 50), 2, (20, 150, 150)),
]


def shade(colour, amount):
    """Lighter for a positive amount, darker for a negative one (-1 to 1)."""
    if amount >= 0:
        return tuple(int(c + (255 - c) * amount) for c in colour)
    return tuple(int(c * (1 + amount)) for c in colour)


def helmet(shell, stripe, visor, skin, suit):
    cx, cy, radius = 0.5, 0.45, 0.39

    def at(u, v):
        # Shoulders of the race suit below the helmet.
        if v > 0.8 and abs(u - 0.5) < 0.2 + (v - 0.8) * 1.6:
            return shade(suit, -0.25 * (v - 0.8) / 0.2) + (255,)
        d = math.hypot(u - cx, (v - cy) * 1.05)
        if d > radius or v > 0.86:
            return None
        if d > radius - 0.035 or v > 0.83:
            return shade(shell, -0.45) + (255,)
        # The face through the open visor, with eyes and a nose line.
        face = ((u - 0.55) / 0.27) ** 2 + ((v - 0.55) / 0.14) ** 2
        if face <= 1.0:
            for ex in (0.46, 0.64):
                if math.hypot(u - ex, v - 0.53) < 0.033:
                    return (35, 30, 30, 255)
            return shade(skin, -0.15 * (v - 0.45) / 0.25) + (255,)
        if face <= 1.35:
            return shade(shell, -0.55) + (255,)
        # The raised visor above the opening.
        if 0.3 < v < 0.41 and 0.2 < u < 0.86:
            return shade(visor, 0.25 * (0.41 - v) / 0.11) + (255,)
        colour = shell
        if stripe and abs(u - 0.42 - (v - 0.45) * 0.2) < 0.06 and v < 0.4:
            colour = stripe
        light = 0.35 * max(0.0, 1.0 - math.hypot(u - 0.35, v - 0.22) / 0.35)
        dark = -0.25 * max(0.0, (d - 0.2) / (radius - 0.2))
        return shade(colour, light + dark) + (255,)
    return at


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "resources", "DriverIcons")
    for folder in ("People", "Smileys", "Flags"):
        target = os.path.join(root, folder)
        if os.path.isdir(target):
            shutil.rmtree(target)
        os.makedirs(target)

    for name, shell, stripe, visor, skin, suit in PEOPLE:
        for size in (16, 32):
            png(os.path.join(root, "People", "%s%d.png" % (name, size)),
                render(size, helmet(shell, stripe, visor, SKINS[skin], suit)), size)

    emotes = sorted(f[:-4] for f in os.listdir(os.path.join(TANGO, "32x32", "emotes"))
                    if f.startswith("face-") and f.endswith(".png"))
    for emote in emotes:
        for size in (16, 32):
            shutil.copyfile(os.path.join(TANGO, "%dx%d" % (size, size), "emotes", emote + ".png"),
                            os.path.join(root, "Smileys", "%s%d.png" % (emote[len("face-"):], size)))

    for file in sorted(os.listdir(FLAGS)):
        code = file[:-4]
        if not file.endswith(".png") or code in NOT_FLAGS:
            continue
        small, large = flag(os.path.join(FLAGS, file))
        png(os.path.join(root, "Flags", "%s16.png" % code), small, 16)
        png(os.path.join(root, "Flags", "%s32.png" % code), large, 32)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the library dialogs' small icons (16 and 32 pixel PNG files) into this folder: the
bullets of the Dramo channel list and the tabs of the setup editor."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "scripts"))
from iconkit import png, render  # noqa: E402


def bullet(colour, rim):
    def at(u, v):
        d = math.hypot(u - 0.5, v - 0.5)
        if d > 0.3:
            return None
        if d > 0.24:
            return rim
        shine = max(0.0, 1.0 - math.hypot(u - 0.42, v - 0.42) / 0.2)
        return tuple(int(c + (255 - c) * 0.6 * shine) for c in colour[:3]) + (255,)
    return at


def tire(u, v):
    d = math.hypot(u - 0.5, v - 0.5)
    if d > 0.46:
        return None
    if d > 0.3:
        angle = math.atan2(v - 0.5, u - 0.5)
        tread = math.sin(angle * 12) > 0.4 and d > 0.4
        return (70, 70, 70, 255) if tread else (35, 35, 35, 255)
    if d > 0.14:
        return (175, 180, 190, 255)
    return (90, 95, 105, 255)


def aero(u, v):
    # A wing profile with two air streams above it.
    x = u - 0.1
    if 0 <= x <= 0.8:
        t = x / 0.8
        thickness = 0.22 * (1.4 * math.sqrt(t) - t - 0.4 * t * t)
        centre = 0.62 - 0.08 * math.sin(math.pi * t)
        if abs(v - centre) <= max(thickness, 0.0):
            return (50, 100, 180, 255)
    for base in (0.22, 0.36):
        if 0.08 <= u <= 0.92 and abs(v - (base - 0.05 * math.sin(math.pi * (u - 0.08) / 0.84))) < 0.035:
            return (120, 170, 220, 255)
    return None


def custom(u, v):
    # A sheet with lines of entries.
    if not (0.2 <= u <= 0.8 and 0.08 <= v <= 0.92):
        return None
    if u < 0.24 or u > 0.76 or v < 0.12 or v > 0.88:
        return (110, 110, 120, 255)
    for line in (0.28, 0.44, 0.6, 0.76):
        if abs(v - line) < 0.035 and 0.3 <= u <= 0.7:
            return (70, 130, 70, 255)
    return (250, 250, 245, 255)


ICONS = {
    "bullet_red": bullet((215, 45, 35), (140, 20, 15, 255)),
    "bullet_green": bullet((60, 175, 60), (25, 110, 30, 255)),
    "tire": tire,
    "aero": aero,
    "custom": custom,
}

for name, colour_at in ICONS.items():
    for size in (16, 32):
        png(os.path.join(HERE, "%s%d.png" % (name, size)), render(size, colour_at), size)

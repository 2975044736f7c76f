#!/usr/bin/env python3
"""Draws the sharing windows' small icons (16 and 32 pixel PNG files) into this folder: a team
(three heads) and envelopes (an invitation)."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
from iconkit import png, render  # noqa: E402


def person(cx, top, scale, colour):
    def at(u, v):
        if math.hypot(u - cx, v - (top + 0.12 * scale)) <= 0.11 * scale:
            return colour
        dy = v - (top + 0.42 * scale)
        if 0 <= dy <= 0.3 * scale and abs(u - cx) <= 0.2 * scale * (0.55 + dy / (0.3 * scale) * 0.45):
            return colour
        return None
    return at


def team(u, v):
    hit = None
    for figure in (person(0.26, 0.18, 0.8, (110, 140, 190, 255)), person(0.74, 0.18, 0.8, (110, 140, 190, 255)),
                   person(0.5, 0.24, 0.95, (40, 80, 150, 255))):
        c = figure(u, v)
        if c:
            hit = c
    return hit


def envelope(x0, y0, x1, y1, paper, rim):
    def at(u, v):
        if not (x0 <= u <= x1 and y0 <= v <= y1):
            return None
        if u - x0 < 0.04 or x1 - u < 0.04 or v - y0 < 0.04 or y1 - v < 0.04:
            return rim
        # the flap: two lines from the upper corners to the middle
        mx = (x0 + x1) / 2
        t = abs(u - mx) / ((x1 - x0) / 2)
        flap = y0 + (1 - t) * (y1 - y0) * 0.55
        if abs(v - flap) < 0.035:
            return rim
        return paper
    return at


BACK = envelope(0.22, 0.12, 0.95, 0.62, (235, 235, 225, 255), (120, 110, 90, 255))
FRONT = envelope(0.05, 0.38, 0.78, 0.88, (250, 248, 240, 255), (90, 80, 60, 255))


def envelopes(u, v):
    return FRONT(u, v) or BACK(u, v)


ICONS = {"team": team, "envelopes": envelopes}

for name, colour_at in ICONS.items():
    for size in (16, 32):
        png(os.path.join(HERE, "%s%d.png" % (name, size)), render(size, colour_at), size)

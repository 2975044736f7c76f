#!/usr/bin/env python3
"""Draws the icons of the import window's buttons (PNG files, into this folder): the red cross of
"Ignore session" (16 x 16), the row of new sessions of "Import all" and "Import new only"
(64 x 16) and the session with an arrow of "Import run" (32 x 16)."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "scripts"))
from iconkit import Canvas, png  # noqa: E402

RED = (200, 40, 40, 255)
GREEN = (40, 150, 60, 255)
INK = (70, 70, 80, 255)
GOLD = (230, 170, 20, 255)


def cross(c):
    c.line(3, 3, 13, 13, RED, 2.5)
    c.line(13, 3, 3, 13, RED, 2.5)


def session(c):
    # A page with a green plus on it.
    c.box(3, 2, 12, 14, INK)
    c.line(8, 5, 8, 11, GREEN, 2)
    c.line(5, 8, 11, 8, GREEN, 2)


def new_session(c):
    session(c)
    c.line(12, 1, 15, 4, GOLD, 1.5)
    c.line(15, 1, 12, 4, GOLD, 1.5)


def arrow(c):
    c.line(2, 8, 13, 8, GREEN, 2)
    c.line(13, 8, 9, 4, GREEN, 2)
    c.line(13, 8, 9, 12, GREEN, 2)


def strip(path, draws):
    """Square 16 x 16 drawings side by side in one PNG file."""
    canvases = []
    for draw in draws:
        canvas = Canvas(16)
        draw(canvas)
        canvases.append(canvas)
    rows = [sum((list(canvas.px[y]) for canvas in canvases), []) for y in range(16)]
    png(os.path.join(HERE, path), rows, 16 * len(draws), 16)


if __name__ == "__main__":
    strip("cross16.png", [cross])
    strip("addall.png", [session] * 4)
    strip("addallnew.png", [new_session] * 4)
    strip("importNext.png", [session, arrow])

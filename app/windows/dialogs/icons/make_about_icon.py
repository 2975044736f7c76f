#!/usr/bin/env python3
"""Draws the program's icon of the About dialog (jyx128.png, 128 x 128, into this folder): a
circuit in blue with the start/finish line in red."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "scripts"))
from iconkit import Canvas, png  # noqa: E402

BLUE = (40, 110, 200, 255)
RED = (200, 40, 40, 255)

if __name__ == "__main__":
    canvas = Canvas(128)
    canvas.circle(8, 8, 6, BLUE, width=1.5)
    canvas.line(8, 11.5, 8, 15.5, RED, 1.2)
    png(os.path.join(HERE, "jyx128.png"), canvas.px, 128)

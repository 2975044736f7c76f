#!/usr/bin/env python3
"""Writes wait.gif: a looping 15 x 15 busy indicator (a dark dot circling on a light ring)."""
import math
import struct
import sys

SIZE = 15
FRAMES = 8
PALETTE = [(255, 255, 255), (200, 200, 200), (90, 90, 90), (0, 0, 0)]  # 0 is transparent


def frame_pixels(step):
    pixels = []
    centre = (SIZE - 1) / 2
    angle = 2 * math.pi * step / FRAMES
    dot = (centre + 5 * math.cos(angle), centre + 5 * math.sin(angle))
    for y in range(SIZE):
        for x in range(SIZE):
            r = math.hypot(x - centre, y - centre)
            if math.hypot(x - dot[0], y - dot[1]) <= 2.0:
                pixels.append(2)
            elif 4.0 <= r <= 6.0:
                pixels.append(1)
            else:
                pixels.append(0)
    return pixels


def lzw_uncompressed(pixels, min_code_size=2):
    """LZW data that only uses literal codes, with a clear code often enough to keep 3-bit codes."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    codes = [clear]
    since_clear = 0
    for p in pixels:
        if since_clear == 2:  # 6 + 2 literals would grow the code size to 4 bits
            codes.append(clear)
            since_clear = 0
        codes.append(p)
        since_clear += 1
    codes.append(end)
    out, acc, bits = bytearray(), 0, 0
    for c in codes:
        acc |= c << bits
        bits += min_code_size + 1
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray([min_code_size])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\x00")


def main(path):
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", SIZE, SIZE, 0xF1, 0, 0)  # global table of 4 colours
    for colour in PALETTE:
        data += bytes(colour)
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for step in range(FRAMES):
        data += b"\x21\xF9\x04\x09" + struct.pack("<H", 8) + b"\x00\x00"  # 80 ms, transparent 0
        data += b"\x2C" + struct.pack("<HHHH", 0, 0, SIZE, SIZE) + b"\x00"
        data += lzw_uncompressed(frame_pixels(step))
    data += b"\x3B"
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "wait.gif")

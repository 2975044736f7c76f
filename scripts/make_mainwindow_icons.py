#!/usr/bin/env python3
# Draws the main window's flat icons into the folder given: python3 make_mainwindow_icons.py app/windows/main/icons
import struct, zlib, math, os, sys
out = sys.argv[1]
def png(path, size, pix):
    raw = b''.join(b'\x00' + bytes(sum((pix(x, y, size) for x in range(size)), ())) for y in range(size))
    def chunk(t, d):
        c = struct.pack('>I', len(d)) + t + d
        return c + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) \
        + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)
T = (0, 0, 0, 0)
def shape(color, test):
    def pix(x, y, s):
        u, v = (x + 0.5) / s, (y + 0.5) / s
        return color + (255,) if test(u, v) else T
    return pix
def ring(u, v, r0=0.28, r1=0.42):
    d = math.hypot(u - 0.5, v - 0.5); return r0 < d < r1
icons = {
    'settings': shape((90, 90, 100), lambda u, v: ring(u, v, 0.15, 0.42) and not (abs(u-0.5) < 0.08 or abs(v-0.5) < 0.08) or ring(u, v, 0.15, 0.3)),
    'graphs': shape((40, 110, 200), lambda u, v: abs(v - (0.5 - 0.3 * math.sin(u * 6.28))) < 0.07 or (u < 0.1) or (v > 0.9)),
    'track': shape((60, 60, 60), lambda u, v: ring(u, v, 0.3, 0.42)),
    'driver': shape((200, 80, 40), lambda u, v: math.hypot(u-0.5, v-0.3) < 0.2 or (v > 0.6 and abs(u-0.5) < 0.35)),
    'vehicle': shape((180, 30, 30), lambda u, v: (0.35 < v < 0.65 and 0.1 < u < 0.9) or math.hypot(u-0.28, v-0.7) < 0.12 or math.hypot(u-0.72, v-0.7) < 0.12),
    'channels': shape((30, 140, 70), lambda u, v: any(abs(v - c) < 0.06 and 0.1 < u < 0.9 for c in (0.25, 0.5, 0.75))),
    'toolbar': shape((100, 100, 120), lambda u, v: 0.1 < v < 0.35 and 0.05 < u < 0.95),
    'histogram': shape((120, 60, 180), lambda u, v: any(lo < u < lo + 0.16 and v > h for lo, h in ((0.08, 0.6), (0.3, 0.3), (0.52, 0.15), (0.74, 0.5)))),
    'xy': shape((20, 150, 160), lambda u, v: u < 0.1 or v > 0.9 or math.hypot(u-0.4, v-0.4) < 0.08 or math.hypot(u-0.7, v-0.3) < 0.08 or math.hypot(u-0.55, v-0.65) < 0.08),
    'add': shape((40, 160, 60), lambda u, v: (abs(u-0.5) < 0.1 and 0.1 < v < 0.9) or (abs(v-0.5) < 0.1 and 0.1 < u < 0.9)),
    'color': shape((230, 150, 20), lambda u, v: math.hypot(u-0.5, v-0.5) < 0.4),
    'comments': shape((70, 120, 200), lambda u, v: (0.15 < v < 0.65 and 0.08 < u < 0.92) or (0.6 < v < 0.9 and 0.25 < u < 0.25 + (0.9 - v))),
    'map': shape((50, 130, 50), lambda u, v: ring(u, v, 0.2, 0.35) or (abs(u-0.5) < 0.06 and v > 0.7)),
    'video': shape((60, 60, 70), lambda u, v: (0.25 < v < 0.75 and 0.08 < u < 0.65) or (0.65 < u < 0.92 and abs(v-0.5) < (u - 0.6))),
}
for name, pix in icons.items():
    for s in ((32,) if name == 'add' else (16, 32)):
        png(os.path.join(out, '%s%d.png' % (name, s)), s, pix)

#!/usr/bin/env python3
"""Writes the Dramo setup files the setup tests read, byte by byte from the file layouts
(big-endian numbers, Latin-1 texts), independently of the program's own writer.

Every file holds distinct values in every field, zero reserved bytes and zero padding after each
text, so that reading and saving it again must give back the same bytes.
Run from this folder: python3 make_setup_files.py
"""
import struct


def u8(v):
    return struct.pack('>B', v)


def s8(v):
    return struct.pack('>b', v)


def u16(v):
    return struct.pack('>H', v)


def s16(v):
    return struct.pack('>h', v)


def u32(v):
    return struct.pack('>I', v)


def s32(v):
    return struct.pack('>i', v)


def s64(v):
    return struct.pack('>q', v)


def text(s, width):
    data = s.encode('latin-1')
    assert len(data) <= width
    return data + b'\0' * (width - len(data))


def header(magic, version):
    return magic + s32(version)


def write(name, data):
    with open(name, 'wb') as f:
        f.write(data)


# LocalSetup.bin at version 14: the 420-byte record.
local = b''.join([
    u32(74565), u32(3600), u32(7),                   # 0 TotalLaps, TotalTime, PacmanScore
    b''.join(u32(v) for v in [1, 2, 3, 4, 5]),       # 12 TireWearCounter
    b''.join(u32(v) for v in [10, 20, 30, 40, 50]),  # 32 EngineTimer
    u32(2), u32(7), u32(1234),                       # 52 VerMajor, VerMinor, VerBuild
    b''.join(s32(v) for v in [-1, 2, -300, 4, 5, 6]),  # 64 GearRatio
    u16(600), u16(1800), u16(820),                   # 88 ScreenSaverTime, PowerOffTime, WheelSize
    u16(125), u16(30), u16(840),                     # 94 BatteryWarning 12.5, BacklightOffTime, RunInTime
    u16(7040), u16(15000), u16(18000), u16(300),     # 100 RunInTemp 55.0, RunInRPM, RPMShift, RPMDelta
    u16(6000), u16(16000), u16(6400), u16(7680),     # 108 RPMBarMin, RPMBarMax, TempBarMin, TempBarMax
    u16(0x1234), u16(0x5678), u16(4321), s16(-3),    # 116 SoundFileDate, SoundFileTime, Password, RTC
    bytes([30, 6, 1, 2, 1, 1, 3, 5, 10, 4, 1, 2, 4, 1, 1, 3,  # 124 AudioVolume … TireWearNumberInUse
           1, 2, 2, 0, 1, 50, 1, 1, 2, 0, 6]),              # 140 ClockType … RunInTempChannel
    bytes([5, 6, 4, 7, 6, 5, 135, 135, 6, 5, 135, 135, 1, 2, 3, 4, 5, 6, 7, 8]),  # 151 DispValues
    text('deu', 3), s8(-2),                          # 171 LanguageInUse, LCDContrast
    text('ABCDEFGHIJKLMNOPQRSTUVWXYZ012345', 32),    # 175 KartNameType: 32 bytes, no zero
    text('Zo\u00eb \u00c6r\u00f8', 32),              # 207 DriverName (Latin-1)
    text('S0042.dat', 64),                           # 239 LastLapFile
    u8(0),                                           # 303 reserved
    u32(4) + u32(12000) + u32(15000) + u32(1) + u8(2) + b'\0' * 3,  # 304 WarningLEDs
    (u32(135) + u32(0) + u32(0) + u32(0) + u8(1) + b'\0' * 3) * 4,
    u32(7), u32(8), u32(9),                          # 404 AnalyzeChannels
    u8(2), u8(1), b'\0\0',                           # 416 DispAnalyseMode, AutoTrackSelect
])
assert len(local) == 420
write('LocalSetup_v14.bin', header(b'DLse', 14) + local)
# Version 13 used byte 417 for something else, which reading clears: zero here.
write('LocalSetup_v13.bin', header(b'DLse', 13) + local[:417] + b'\0' * 3)
write('LocalSetup_v12.bin', header(b'DLse', 12) + local[:416])
write('LocalSetup_v11.bin', header(b'DLse', 11) + local[:404])


def gps(points):
    slots = [(0, 0)] * 8
    for i, p in points.items():
        slots[i] = p
    return b''.join(s64(lat) + s64(lon) for lat, lon in slots)


# GlobalSetup.bin at version 16: split receiver IR (2), start/finish receiver Magnet (0); slot 1
# of the GPS split points empty.
name16 = text('Circuit de l\'\u00cele', 32)
global16 = b''.join([
    u8(3), u8(2), u8(2), u8(0), u8(3), name16, b'\0' * 3,
    b''.join(u32(v) for v in [250000, 500000, 70000, 0, 0, 0, 0, 0]),
    u16(5), b'\0\0',
    gps({0: (515000000, -1234567), 2: (515001000, -1235000)}),
])
assert len(global16) == 204
write('GlobalSetup_v16.bin', header(b'DGse', 16) + global16)

# Versions 12, 14 and 15: one receiver (Loop), 16-bit wheel splits.
global15 = b''.join([
    u8(3), u8(2), u8(0), u8(1), u8(2), text('Kart Arena', 32), u8(0),
    b''.join(u16(v) for v in [300, 1500, 0, 0, 0, 0, 0, 0]),
    u16(4),
    gps({0: (483000000, 110000000)}),
])
assert len(global15) == 184
write('GlobalSetup_v15.bin', header(b'DGse', 15) + global15)
write('GlobalSetup_v14.bin', header(b'DGse', 14) + global15)
write('GlobalSetup_v12.bin', header(b'DGse', 12) + global15)
# Version 13: version 12 and the analyze channels 4, 5 and 6 (which a save writes again).
write('GlobalSetup_v13.bin', header(b'DGse', 13) + global15 + u32(4) + u32(5) + u32(6))
# Version 11: no GPS split points.
write('GlobalSetup_v11.bin', header(b'DGse', 11) + global15[:56])


# Tracks.bin: two records and 100 bytes that make no whole record.
def track(name, magnets, delay, split, start, split_number, wheel, ir_delay, points):
    return b''.join([
        text(name, 33), u8(magnets), u8(delay), u8(split), u8(start), u8(split_number), b'\0\0',
        b''.join(u32(v) for v in wheel), u16(ir_delay), b'\0\0', gps(points),
    ])


tracks = [
    track('Alpha Ring', 2, 1, 3, 2, 2, [250000, 1200500, 0, 0, 0, 0, 0, 0], 2,
          {0: (500000000, 60000000), 1: (500010000, 60010000)}),
    track('Bergring', 1, 0, 0, 0, 0, [0] * 8, 1, {}),
]
assert all(len(t) == 204 for t in tracks)
write('Tracks.bin', header(b'TRCK', 1) + b''.join(tracks) + b'\xab' * 100)

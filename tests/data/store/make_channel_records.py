#!/usr/bin/env python3
"""Writes the channel package records used by test_SqliteChannel, byte by byte from the record
layout (Qt data stream version 17, big-endian), independently of the program's own writer.

Each file holds one record as the package stores it: the int32 row id first (consumed by the
package reader), then the fields that a package of that version carries.
Run from this folder: python3 make_channel_records.py
"""
import struct


def i32(v):
    return struct.pack('>i', v)


def f64(v):
    return struct.pack('>d', v)


def qstring(s):
    if s is None:
        return struct.pack('>I', 0xFFFFFFFF)
    data = s.encode('utf-16-be')
    return struct.pack('>I', len(data)) + data


def v_int(v):  # QVariant of type int (2)
    return struct.pack('>IbI', 2, 0, v & 0xFFFFFFFF)


def v_uint(v):  # QVariant of type uint (3)
    return struct.pack('>IbI', 3, 0, v)


def v_string(s):  # QVariant of type QString (10)
    return struct.pack('>Ib', 10, 0) + qstring(s)


def v_invalid():  # an invalid QVariant: type 0, null flag set
    return struct.pack('>Ib', 0, 1)


def write(name, parts):
    with open(name, 'wb') as f:
        f.write(b''.join(parts))


# Version 7: a unit text instead of the two units, no smoothing, device ids up to Racepak.
write('channel_v7.bin', [
    i32(11), qstring('Oil Temp'), qstring('OilT'),
    qstring('C'),                                  # old unit text, dropped
    v_string('averaging'), v_uint(0xFF112233), v_int(7), v_string('prec(1)'),
    i32(12), i32(3), i32(-1), i32(5),              # Dramo, Harvel, retired, AiM (a CSV id)
    i32(7),                                        # Racepak
])

# Version 23: retired type 61, units of different unit types, an AiM CSV id without a channel
# (so the XRK id decides), no MoTeC id yet.
write('channel_v23.bin', [
    i32(12), qstring('Coolant'), qstring('Cool'),
    v_int(1), v_int(4),                            # unit Celsius, display unit bar
    v_string('no'), v_invalid(), v_int(61), v_string(''),
    f64(250.0),                                    # smoothing
    i32(136), i32(0), i32(-1), i32(50),            # Dramo none, Harvel none, retired, AiM CSV 50
    i32(9), i32(33), i32(44), i32(55),             # Racepak, Torvix, PE, Bosch CSV
    i32(66), i32(77),                              # RaceLogic VBO, AutoSportLabs
    i32(3),                                        # AiM XRK index 3
])

# Version 25: the brake pressure rename, MoTeC as a hardware id.
write('channel_v25.bin', [
    i32(13), qstring('Brake Fluid Pressure'), qstring('BrkP'),
    v_int(4), v_int(6),                            # bar, psi
    v_string('marks'), v_uint(0xFF0000FF), v_int(37), v_string('prec(2)'),
    f64(0.0),
    i32(136), i32(0), i32(-1), i32(21),
    i32(0), i32(0), i32(0), i32(0),
    i32(0), i32(0),
    i32(1),                                        # MoTeC hardware id 1
])

# Version 30: type 61 is no longer corrected; MoTeC still a hardware id; Traqmate, ApexPro, iRacing.
write('channel_v30.bin', [
    i32(14), qstring('Old'), qstring('O'),
    v_invalid(), v_invalid(),
    v_string('averaging'), v_invalid(), v_int(61), v_string('temp(1)'),
    f64(100.0),
    i32(20), i32(21), i32(-1), i32(22),
    i32(23), i32(24), i32(25), i32(26),
    i32(27), i32(28),
    i32(1),                                        # MoTeC hardware id 1
    i32(29), i32(30), i32(31),                     # Traqmate, ApexPro, iRacing
])

# Version 35: CMS lap timer and Race Technology ids, no display bounds yet.
write('channel_v35.bin', [
    i32(15), qstring('Speed'), qstring('Spd'),
    v_int(16), v_int(17),                          # km/h, mph
    v_string('averaging'), v_uint(0xFF00FF00), v_int(1), v_string('prec(0)'),
    f64(50.0),
    i32(136), i32(0), i32(-1), i32(0),
    i32(0), i32(0), i32(0), i32(0),
    i32(0), i32(0),
    i32(2),                                        # MoTeC id (no longer converted)
    i32(0), i32(0), i32(0),
    i32(41), i32(42),                              # CMS lap timer, Race Technology
])

# Version 39, as the program writes it: every field, every device id.
write('channel_v39.bin', [
    i32(16), qstring('Lateral G'), qstring('LatG'),
    v_int(1), v_int(2),                            # Celsius, Fahrenheit
    v_string('no'), v_uint(0xFF336699), v_int(30), v_string('prec(3)'),
    f64(125.5),
    i32(101), i32(102), i32(-1), i32(103),         # Dramo, Harvel, retired, AiM
    i32(104), i32(105), i32(106), i32(107),        # Racepak, Torvix, PE, Bosch CSV
    i32(108), i32(109),                            # RaceLogic VBO, AutoSportLabs
    i32(110), i32(111), i32(112), i32(113),        # MoTeC, Traqmate, ApexPro, iRacing
    i32(114), i32(115),                            # CMS lap timer, Race Technology
    f64(-1.5), f64(2.5),                           # display bounds
    i32(116), i32(117),                            # generic text, Assetto Corsa
])

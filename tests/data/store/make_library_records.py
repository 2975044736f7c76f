#!/usr/bin/env python3
"""Writes the track, driver, vehicle and track layout package records used by
test_SqliteLibraryRows and test_SqliteTrackLayout, byte by
byte from the record layouts (Qt data stream version 17, big-endian), independently of the
program's own writer.

Each file holds one record as the package stores it: the int32 row id first (consumed by the
package reader), then the fields that a package of that version carries.
Run from this folder: python3 make_library_records.py
"""
import struct


def i32(v):
    return struct.pack('>i', v)


def i16(v):
    return struct.pack('>h', v)


def f64(v):
    return struct.pack('>d', v)


def boolean(v):
    return struct.pack('>B', 1 if v else 0)


def qstring(s):
    if s is None:
        return struct.pack('>I', 0xFFFFFFFF)
    data = s.encode('utf-16-be')
    return struct.pack('>I', len(data)) + data


def v_longlong(v):  # QVariant of type qlonglong (4)
    return struct.pack('>Ibq', 4, 0, v)


def v_null_longlong():  # a null qlonglong QVariant: the null flag set, the value still written
    return struct.pack('>Ibq', 4, 1, 0)


def v_string(s):  # QVariant of type QString (10)
    return struct.pack('>Ib', 10, 0) + qstring(s)


def location(lat, lon):  # magic 0x102D, version 1, latitude, longitude: 20 bytes
    return i16(0x102D) + i16(1) + f64(lat) + f64(lon)


def write(name, parts):
    with open(name, 'wb') as f:
        f.write(b''.join(parts))


CREATED = 1500000000000   # 2017-07-14T02:40:00Z
UPDATED = 1600000000123   # 2020-09-13T12:26:40.123Z

# Track, version 39: name, created, updated, official, location, country code.
write('track_v39.bin', [
    i32(3), qstring('Circuit de Spa'), v_longlong(CREATED), v_longlong(UPDATED),
    boolean(True), location(50.4372, 5.9714), v_string('BE'),
])

# Driver, version 14: name and icon only.
write('driver_v14.bin', [i32(4), qstring('Ana'), qstring('People/ana')])

# Driver, version 39: with both time stamps.
write('driver_v39.bin', [
    i32(5), qstring('Bruno'), qstring('Smileys/grin'), v_longlong(CREATED), v_longlong(UPDATED),
])

# Vehicle, version 14: the name only.
write('vehicle_v14.bin', [i32(6), qstring('Kart 125')])

# Vehicle, version 39: the name and both time stamps, no creation time stored.
write('vehicle_v39.bin', [i32(7), qstring('Rotax'), v_null_longlong(), v_longlong(UPDATED)])


# ---- Track layouts ----------------------------------------------------------------------
# The record starts with the track id and the layout id (both consumed by the package reader).

def locations(points):
    return struct.pack('>I', len(points)) + b''.join(location(a, b) for a, b in points)


def i64(v):
    return struct.pack('>q', v)


def v_uint(v):  # QVariant of type uint (3)
    return struct.pack('>IbI', 3, 0, v)


def v_bytes(data):  # QVariant of type QByteArray (12)
    return struct.pack('>IbI', 12, 0, len(data)) + data


def double_list_blob(values):  # magic 0x5A716393, version 1, count, doubles
    return struct.pack('>iiI', 0x5A716393, 1, len(values)) + b''.join(f64(v) for v in values)


SPLITS = [(50.1, 5.1), (50.2, 5.2)]
SHAPE = [(50.1, 5.1), (50.15, 5.15), (50.2, 5.2)]

# Version 39: every field; split receiver 3 beside start/finish receiver 2.
write('layout_v39.bin', [
    i32(3), i32(9), qstring('Grand Prix'), locations(SPLITS), locations(SHAPE),
    v_uint(2),                                    # type Car
    i32(4), i32(250),                             # magnets, magnet delay
    i32(2), i32(2),                               # split receiver, start/finish receiver (GPS)
    i64(5000000), i64(7000000),                   # IR and loop delays, ns
    v_bytes(double_list_blob([400.5, 1200.25])),  # distance split points
    v_longlong(CREATED), v_longlong(UPDATED),
    boolean(True),                                # official
    f64(90.0),                                    # display rotation
    i32(2),                                       # simulator platform
    qstring('ext-77'),                            # third-party id
    f64(12.5),                                    # starting point angle
])

# Version 5: the timing fields appear; the split receiver is read but taken as 0.
write('layout_v5.bin', [
    i32(3), i32(10), qstring('Club'), locations(SPLITS), locations([]),
    v_uint(1), i32(2), i32(100), i32(4), i32(1), i64(3000000), i64(4000000),
    v_bytes(double_list_blob([]))
])

# Version 4: name and the two lists only.
write('layout_v4.bin', [i32(3), i32(11), qstring('Old'), locations([(1.5, 2.5)]), locations([])])

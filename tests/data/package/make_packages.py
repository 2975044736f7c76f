#!/usr/bin/env python3
"""Writes the session package and track file fixtures of tests/core/import/package, byte by byte
from the record layout (Qt data stream version 17, big-endian), independently of the program's
own writer. Every record writer below follows its field table and takes the version, so a field
appears exactly from the version that introduced it.

Run from this folder: python3 make_packages.py
"""
import struct

SECOND = 1000000000
MAGIC = 'JyxBinaryFile'
TRACK_MAGIC = 'JyxBinaryTrackFile'


def i32(v):
    return struct.pack('>i', v)


def u32(v):
    return struct.pack('>I', v)


def i64(v):
    return struct.pack('>q', v)


def f64(v):
    return struct.pack('>d', v)


def boolean(v):
    return b'\x01' if v else b'\x00'


def qstring(s):
    if s is None:
        return u32(0xFFFFFFFF)
    data = s.encode('utf-16-be')
    return u32(len(data)) + data


def v_int(v):
    return u32(2) + b'\x00' + i32(v)


def v_uint(v):
    return u32(3) + b'\x00' + u32(v)


def v_string(s):
    return u32(10) + b'\x00' + qstring(s)


def v_invalid():
    return u32(0) + b'\x01'


def v_datetime(ms):
    return u32(4) + b'\x00' + i64(ms)


def v_null_bytes():
    return u32(12) + b'\x01' + u32(0xFFFFFFFF)


def v_map(entries):  # QVariantMap: count, then key text and value variant
    out = u32(8) + b'\x00' + u32(len(entries))
    for key, value in entries:
        out += qstring(key) + value
    return out


def location(lat, lon):
    return struct.pack('>hh', 0x102D, 1) + f64(lat) + f64(lon)


def locations(points):
    return i32(len(points)) + b''.join(location(*p) for p in points)


def samples(points):
    return u32(len(points)) + b''.join(i64(t) + f64(x) for t, x in points)


CREATED = 1500000000000
UPDATED = 1550000000000
START = 1600000000000


def channel(v, cid, name, short, ctype, aim=0):
    out = i32(cid) + qstring(name) + qstring(short)
    if v >= 8:
        out += v_int(1) + v_int(1)          # Celsius, Celsius
    else:
        out += qstring('C')
    out += v_string('averaging') + v_uint(0xFF112233) + v_int(ctype) + v_string('prec(1)')
    if v >= 13:
        out += f64(0.0)
    if v >= 3:
        out += i32(136) + i32(0) + i32(-1) + i32(aim)
    if v >= 6:
        out += i32(0)
    if v >= 10:
        out += i32(0)
    if v >= 12:
        out += i32(0)
    if v >= 14:
        out += i32(0)
    if 15 <= v <= 21:
        out += v_invalid() + v_invalid()
    if v >= 17:
        out += i32(0)
    if v >= 18:
        out += i32(0)
    if 20 <= v <= 23:
        out += i32(0)
    for since in (25, 28, 29, 30, 34, 35):
        if v >= since:
            out += i32(-1 if since == 25 else 0)
    if v >= 36:
        out += f64(0.0) + f64(100.0)
    if v >= 38:
        out += i32(0)
    if v >= 39:
        out += i32(-1)
    return out


def driver(v, did, name):
    out = i32(did) + qstring(name) + qstring('')
    if v >= 15:
        out += v_datetime(CREATED) + v_datetime(UPDATED)
    return out


def vehicle(v, vid, name):
    out = i32(vid) + qstring(name)
    if v >= 15:
        out += v_datetime(CREATED) + v_datetime(UPDATED)
    return out


def layout_fields(v, name, splits):
    """Fields 3 onward of the track-layout record."""
    out = qstring(name) + locations(splits) + locations([])
    if v >= 5:
        out += v_uint(1) + i32(1) + i32(0) + i32(2) + i32(2) + i64(SECOND) + i64(SECOND) + v_null_bytes()
    if v >= 15:
        out += v_datetime(CREATED) + v_datetime(UPDATED)
    if v >= 16:
        out += boolean(True)
    if v >= 26:
        out += f64(0.0)
    if v >= 32:
        out += i32(0)
    if v >= 33:
        out += qstring('')
    if v >= 37:
        out += f64(0.0)
    return out


def track(v, tid, name, splits, country=None):
    if v >= 23:
        return (i32(tid) + qstring(name) + v_datetime(CREATED) + v_datetime(UPDATED) + boolean(True)
                + location(*splits[0]) + v_string(country))
    out = i32(tid) + layout_fields(v, name, splits)
    if v >= 21:
        out += v_string(country)
    return out


def layout(v, tid, lid, name, splits):
    return i32(tid) + i32(lid) + layout_fields(v, name, splits)


def run(v, rid, place, name, series=(), videos=(), parser_type=6, driver_id=-1, vehicle_id=-1):
    out = i32(rid) + i32(driver_id) + i32(place) + i32(vehicle_id) + v_datetime(START) + qstring(name)
    out += i32(1) + qstring('sample')
    if v >= 2:
        out += i32(len(series))
        for cid, points in series:
            out += i32(cid) + samples(points)
            if v >= 15:
                out += v_datetime(CREATED) + v_datetime(UPDATED)
    if v >= 5:
        out += boolean(False) + v_null_bytes()
    if v >= 7:
        out += qstring('notes')
    if v >= 9:
        out += i32(len(videos))
        for path, angle, props in videos:
            out += qstring(path) + qstring(angle) + i64(60 * SECOND) + i64(-2 * SECOND)
            if v >= 19:
                out += v_uint(1) + v_map(props) + v_datetime(CREATED) + v_datetime(UPDATED)
    if v >= 10:
        out += qstring('0' * 64)
    if v >= 11:
        out += v_uint(parser_type)
    if v >= 15:
        out += v_datetime(CREATED) + v_datetime(UPDATED)
    if v >= 27:
        out += v_uint(2)
    return out


def lap(v, rid, splits, block=None):
    out = i32(rid) + i32(len(splits)) + b''.join(i64(s) for s in splits)
    out += v_int(0) + boolean(True) + boolean(False) + i32(0)
    if v == 1:
        block = block or []
        out += i32(len(block))
        for cid, points in block:
            out += i32(cid) + i32(len(points)) + b''.join(i64(t) + f64(x) for t, x in points)
    if 15 <= v <= 21:
        out += v_invalid() + v_invalid()
    return out


def package(v, channels=(), drivers=(), vehicles=(), tracks=(), layouts=(), runs=(), laps=()):
    out = qstring(MAGIC) + i32(v)
    sections = [channels, drivers, vehicles, tracks]
    if v >= 23:
        sections.append(layouts)
    sections += [runs, laps]
    for records in sections:
        out += i32(len(records)) + b''.join(records)
    return out


def write(name, data):
    with open(name, 'wb') as f:
        f.write(data)


SPLITS = [(50.0, 7.0), (50.001, 7.002)]

# Version 1: the laps carry the data. Channel 1 (water temperature) stops 5 s before the first
# lap ends, so the second lap's samples start at that lap's end; channel 2 (distance, reset each
# lap) ends 0.5 s before it, so its samples follow on from its last sample and value.
write('package_v1.jyx', package(1,
    channels=[channel(1, 1, 'Water', 'Wat', 30), channel(1, 2, 'Distance', 'Dist', 1)],
    tracks=[track(1, 5, 'Old Ring', SPLITS)],
    runs=[run(1, 9, 5, 'First')],
    laps=[
        lap(1, 9, [10 * SECOND], [(1, [(0, 50.0), (5 * SECOND, 55.0)]),
                                   (2, [(0, 0.0), (9500000000, 950.0)])]),
        lap(1, 9, [10 * SECOND], [(1, [(0, 60.0), (SECOND, 61.0)]),
                                   (2, [(0, 0.0), (SECOND, 100.0)])]),
    ]))

# Version 18: videos without quality, properties or times; no layout section.
write('package_v18.jyx', package(18,
    channels=[channel(18, 1, 'Water', 'Wat', 30)],
    tracks=[track(18, 5, 'Old Ring', SPLITS)],
    runs=[run(18, 9, 5, 'Videos', series=[(1, [(0, 50.0), (SECOND, 51.0)])],
              videos=[('/Users/someone/Movies/onboard.mp4', 'Front', [])])],
    laps=[lap(18, 9, [20 * SECOND])]))

# Version 22: the track carries its only layout and a country; still no layout section.
write('package_v22.jyx', package(22,
    channels=[channel(22, 1, 'Water', 'Wat', 30)],
    drivers=[driver(22, 3, 'Ann')],
    vehicles=[vehicle(22, 4, 'Kart')],
    tracks=[track(22, 5, 'Old Ring', SPLITS, 'DE')],
    runs=[run(22, 9, 5, 'Twenty-two', series=[(1, [(0, 50.0)])], driver_id=3, vehicle_id=4)],
    laps=[lap(22, 9, [20 * SECOND])]))

# Version 25: retired type 61 reads as water temperature, brake pressure is renamed; the run
# has no visibility field.
write('package_v25.jyx', package(25,
    channels=[channel(25, 1, 'Water', 'Wat', 61), channel(25, 2, 'Brake Fluid Pressure', 'BrkP', 37)],
    tracks=[track(25, 5, 'Ring', SPLITS, 'DE')],
    layouts=[layout(25, 5, 6, 'Ring GP', SPLITS)],
    runs=[run(25, 9, 6, 'Twenty-five', series=[(1, [(0, 50.0)]), (2, [(0, 1.0)])])],
    laps=[lap(25, 9, [20 * SECOND])]))

# Version 26: type 61 no longer converts; the run still has no visibility field.
write('package_v26.jyx', package(26,
    channels=[channel(26, 1, 'Water', 'Wat', 61)],
    tracks=[track(26, 5, 'Ring', SPLITS, 'DE')],
    layouts=[layout(26, 5, 6, 'Ring GP', SPLITS)],
    runs=[run(26, 9, 6, 'Twenty-six', series=[(1, [(0, 50.0)])])],
    laps=[lap(26, 9, [20 * SECOND])]))

# Version 39: out-of-range split times, samples before time 0, a foreign video's cloud
# bookkeeping, and a second run from a parser type this build does not import.
FOREIGN = [('0', v_string('cloud-1')), ('16', v_int(1)), ('17', v_int(7)), ('24', v_int(3)),
           ('25', v_int(2)), ('19', v_string('kept'))]
write('package_v39.jyx', package(39,
    channels=[channel(39, 1, 'Water', 'Wat', 30)],
    tracks=[track(39, 5, 'Ring', SPLITS, 'DE')],
    layouts=[layout(39, 5, 6, 'Ring GP', SPLITS)],
    runs=[run(39, 9, 6, 'Current', series=[(1, [(-2 * SECOND, 1.0), (-1, 2.0), (0, 3.0), (SECOND, 4.0)])],
              videos=[('C:/Videos/cam.mp4', 'Front', FOREIGN)]),
          run(39, 10, 6, 'Simulator', series=[(1, [(0, 1.0)])], parser_type=25)],
    laps=[lap(39, 9, [30 * SECOND]),
          lap(39, 9, [-1, 0, 90000000000000]),
          lap(39, 10, [30 * SECOND])]))

# Damage: a channel count of 2^31 - 1 followed by 16 bytes; a lap of a run the file lacks.
write('package_huge_count.jyx', qstring(MAGIC) + i32(39) + i32(0x7FFFFFFF) + b'\x00' * 16)
write('package_lap_without_run.jyx', package(39, laps=[lap(39, 7, [SECOND])]))

# Damage inside records: a list value whose count asks for 2^31 - 1 entries, once as a channel's
# unit and once inside a video's properties.
HUGE_LIST = u32(11) + b'\x00' + u32(0x7FFFFFFF) + b'\x00' * 16
write('package_huge_variant.jyx', qstring(MAGIC) + i32(39) + i32(1) + i32(1) + qstring('Water') + qstring('Wat')
      + HUGE_LIST)
write('package_huge_property.jyx', package(39,
    channels=[channel(39, 1, 'Water', 'Wat', 30)],
    tracks=[track(39, 5, 'Ring', SPLITS, 'DE')],
    layouts=[layout(39, 5, 6, 'Ring GP', SPLITS)],
    runs=[run(39, 9, 6, 'Current', videos=[('/v/cam.mp4', 'Front', [('19', u32(9) + b'\x00' + u32(0x7FFFFFFF))])])],
    laps=[lap(39, 9, [30 * SECOND])]))

# A track file of version 22: one track entry in the single-layout form, nothing else.
write('track_v22.otrack', qstring(TRACK_MAGIC) + i32(22) + track(22, 5, 'Old Ring', SPLITS, None))

# A track file of version 39, field by field: one track (its own location and country, created and
# updated times) and one layout on it with a value of its own in every field.
V39_SPLITS = [(45.4561, 10.4802), (45.4571, 10.4815), (45.4566, 10.4830)]
V39_SHAPE = [(45.4560, 10.4800), (45.4575, 10.4812), (45.4568, 10.4835), (45.4560, 10.4800)]
V39_DISTANCES = [120.5, 640.25, 1010.0]


def v_bytes(data):
    return u32(12) + b'\x00' + u32(len(data)) + data


def double_list(values):
    return i32(0x5A716393) + i32(1) + u32(len(values)) + b''.join(f64(x) for x in values)


write('track_v39.otrack', qstring(TRACK_MAGIC) + i32(39)
      # track entries: id, name, created, updated, official, location, country
      + i32(1) + i32(1) + qstring('Lonato South') + v_datetime(CREATED) + v_datetime(UPDATED) + boolean(False)
      + location(45.4565, 10.4817) + v_string('IT')
      # layout entries: track id, id, name, split points, shape, type (kart), magnet count and
      # delay, split and start/finish receivers (both IR), IR and loop delays, distance split
      # points, created, updated, official, display rotation, simulator platform, external id,
      # starting point angle
      + i32(1) + i32(1) + i32(1) + qstring('Lonato South Club') + locations(V39_SPLITS) + locations(V39_SHAPE)
      + v_uint(1) + i32(3) + i32(2) + i32(3) + i32(3) + i64(750000000) + i64(1250000000)
      + v_bytes(double_list(V39_DISTANCES)) + v_datetime(CREATED + 1000) + v_datetime(UPDATED + 2000)
      + boolean(False) + f64(92.5) + i32(2) + qstring('ext-4711') + f64(-33.75))

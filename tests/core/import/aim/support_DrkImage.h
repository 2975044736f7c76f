#pragma once
// Writes byte images of AiM DRK logger files and of their GPK companions, field by field from
// the published record layouts (not through the reader's own structures), for the parser tests
// and the import benchmark. Header-only so that both can compile it.
//
// Decisions the layouts leave open, taken here:
// - Bytes that no field names are 0, except byte 3 of every DRK record (outside the checksum),
//   which is 0x20 so that a reader that sums it fails.
// - The IIX and RRX bodies are zero; the GPK's 16-byte gaps before and after the PROV record
//   are filled with 0xEE so that a reader that does not skip them fails.
// - A GPS point is given as WGS-84 latitude, longitude and ellipsoid height; the generator
//   turns it into ECEF with the exact ellipsoid (a = 6378137, e² = 0.00669437999014) and
//   stores its east/north/up offsets from the reference point in the local tangent frame of
//   the reference's own latitude and longitude (the transpose of the rotation readers apply).
// - The three velocity components are written as given (east, north, up in the tests; only
//   their length matters).
// We have no DRK/GPK pair from a real logger; these images are all the fixtures there are.

#include <QByteArray>
#include <QList>
#include <QVector>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace pellwick::test::drk {

inline void put8(QByteArray& record, int offset, quint8 value)
{
    record[offset] = char(value);
}
inline void put16(QByteArray& record, int offset, quint16 value)
{
    qToLittleEndian<quint16>(value, record.data() + offset);
}
inline void put32(QByteArray& record, int offset, quint32 value)
{
    qToLittleEndian<quint32>(value, record.data() + offset);
}
inline void putFloat(QByteArray& record, int offset, float value)
{
    quint32 raw;
    std::memcpy(&raw, &value, sizeof raw);
    put32(record, offset, raw);
}
inline void putDouble(QByteArray& record, int offset, double value)
{
    quint64 raw;
    std::memcpy(&raw, &value, sizeof raw);
    qToLittleEndian<quint64>(raw, record.data() + offset);
}
inline void putText(QByteArray& record, int offset, QByteArray const& text)
{
    std::memcpy(record.data() + offset, text.constData(), std::size_t(text.size()));
}

// The sum of the bytes from offset 6 to the end, modulo 65536.
inline quint16 checksum(QByteArray const& record)
{
    quint32 sum = 0;
    for (int i = 6; i < record.size(); ++i)
        sum += quint8(record.at(i));
    return quint16(sum);
}

// A zeroed DRK record of the size with its tag and byte 3; seal() writes the checksum.
inline QByteArray record(QByteArray const& tag, int size)
{
    QByteArray bytes(size, '\0');
    putText(bytes, 0, tag.left(3));
    put8(bytes, 3, 0x20);
    return bytes;
}
inline QByteArray& seal(QByteArray& bytes)
{
    put16(bytes, 4, checksum(bytes));
    return bytes;
}

struct Channel
{
    QByteArray name;
    QVector<qint16> samples;
    quint16 period = 5; // 10 ms
    qint16 conversion = 0; // raw value
    float gain = 1.0f;
    float offset = 0.0f;
    float low = 0.0f;
    float high = 0.0f;
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    quint8 invert = 0;
    QByteArray secondText;
    // The sample count written is the number of samples unless countGiven says otherwise.
    bool countGiven = false;
    qint32 count = 0;
};

struct Lap
{
    quint32 lapTimeMs = 0;
    qint32 keyLow = 0;
    qint16 keyHigh = 0;
    quint32 milliseconds = 0;
};

struct Session
{
    QByteArray dateText = "05-0A-09 14:03:07";
    QByteArray vehicle;
    QByteArray track;
    QByteArray driver;
    QByteArray name;
    QByteArray firstNote;
    QByteArray championship;
    QByteArray secondNote;
    QByteArray ppxTag = "PPX";
    QByteArray iixTag = "IIX";
    QList<Channel> channels;
    QList<Lap> laps;
    int rrxCount = 0;
};

inline QByteArray rdx(Session const& session)
{
    QByteArray bytes = record("RDX", 1056);
    putText(bytes, 32, "RDX");
    putText(bytes, 76, session.dateText);
    put16(bytes, 128, quint16(session.channels.size()));
    put16(bytes, 130, quint16(session.laps.size()));
    put16(bytes, 200, quint16(session.rrxCount));
    return seal(bytes);
}

inline QByteArray ppx(Session const& session)
{
    QByteArray bytes = record(session.ppxTag, 1056);
    putText(bytes, 32, session.vehicle);
    putText(bytes, 72, session.track);
    putText(bytes, 112, session.driver);
    putText(bytes, 152, session.name);
    putText(bytes, 192, session.firstNote);
    putText(bytes, 392, session.championship);
    putText(bytes, 688, session.secondNote);
    return seal(bytes);
}

inline QByteArray iix(Session const& session)
{
    QByteArray bytes = record(session.iixTag, 160);
    return seal(bytes);
}

inline QByteArray mmx(Channel const& channel)
{
    QByteArray bytes = record("MMX", 1056);
    putText(bytes, 32, channel.name);
    put16(bytes, 96, quint16(channel.conversion));
    put16(bytes, 102, channel.period);
    put32(bytes, 104, quint32(channel.countGiven ? channel.count : channel.samples.size()));
    putFloat(bytes, 108, channel.low);
    putFloat(bytes, 112, channel.high);
    putFloat(bytes, 124, channel.a);
    putFloat(bytes, 128, channel.b);
    putFloat(bytes, 132, channel.c);
    putFloat(bytes, 164, channel.gain);
    putFloat(bytes, 168, channel.offset);
    putText(bytes, 172, channel.secondText);
    put8(bytes, 808, channel.invert);
    return seal(bytes);
}

inline QByteArray ggx(Lap const& lap)
{
    QByteArray bytes = record("GGX", 288);
    put32(bytes, 32, lap.milliseconds);
    put32(bytes, 36, lap.lapTimeMs);
    put32(bytes, 48, quint32(lap.keyLow));
    put16(bytes, 115, quint16(lap.keyHigh));
    return seal(bytes);
}

inline QByteArray rrx()
{
    QByteArray bytes = record("RRX", 4128);
    return seal(bytes);
}

inline QByteArray sampleArray(QVector<qint16> const& samples)
{
    QByteArray bytes(samples.size() * 2, '\0');
    for (int i = 0; i < samples.size(); ++i)
        put16(bytes, i * 2, quint16(samples.at(i)));
    return bytes;
}

// The whole DRK file.
inline QByteArray drkImage(Session const& session)
{
    QByteArray file = rdx(session) + ppx(session) + iix(session);
    for (Channel const& channel : session.channels)
        file += mmx(channel);
    for (Lap const& lap : session.laps)
        file += ggx(lap);
    for (int i = 0; i < session.rrxCount; ++i)
        file += rrx();
    for (Channel const& channel : session.channels)
        file += sampleArray(channel.samples);
    return file;
}

// ---- GPK ----

constexpr double A = 6378137.0;
constexpr double E2 = 0.00669437999014;
constexpr double RADIANS = 0.017453292519943295;

struct Ecef
{
    double x, y, z;
};

inline Ecef toEcef(double latitudeDegrees, double longitudeDegrees, double height)
{
    double const phi = latitudeDegrees * RADIANS;
    double const lambda = longitudeDegrees * RADIANS;
    double const n = A / std::sqrt(1.0 - E2 * std::sin(phi) * std::sin(phi));
    return {(n + height) * std::cos(phi) * std::cos(lambda), (n + height) * std::cos(phi) * std::sin(lambda),
        (n * (1.0 - E2) + height) * std::sin(phi)};
}

struct GpsPoint
{
    double latitude; // degrees
    double longitude; // degrees
    double height; // metres above the ellipsoid
    quint32 milliseconds;
    double v1 = 0.0;
    double v2 = 0.0;
    double v3 = 0.0;
};

struct Reference
{
    double latitude;
    double longitude;
    double height;
};

inline QByteArray prov(Reference const& reference, qint32 count)
{
    QByteArray bytes(64, '\0');
    putText(bytes, 0, "PROV");
    put32(bytes, 10, quint32(count));
    Ecef const origin = toEcef(reference.latitude, reference.longitude, reference.height);
    putDouble(bytes, 14, origin.x);
    putDouble(bytes, 22, origin.y);
    putDouble(bytes, 30, origin.z);
    return bytes;
}

inline QByteArray psol(Reference const& reference, GpsPoint const& point)
{
    Ecef const origin = toEcef(reference.latitude, reference.longitude, reference.height);
    Ecef const at = toEcef(point.latitude, point.longitude, point.height);
    double const dx = at.x - origin.x;
    double const dy = at.y - origin.y;
    double const dz = at.z - origin.z;
    double const phi = reference.latitude * RADIANS;
    double const lambda = reference.longitude * RADIANS;
    double const east = -std::sin(lambda) * dx + std::cos(lambda) * dy;
    double const north
        = -std::sin(phi) * std::cos(lambda) * dx - std::sin(phi) * std::sin(lambda) * dy + std::cos(phi) * dz;
    double const up = std::cos(phi) * std::cos(lambda) * dx + std::cos(phi) * std::sin(lambda) * dy + std::sin(phi) * dz;

    QByteArray bytes(144, '\0');
    putText(bytes, 0, "PSOL");
    put32(bytes, 4, point.milliseconds);
    putDouble(bytes, 16, east);
    putDouble(bytes, 24, north);
    putDouble(bytes, 32, up);
    putDouble(bytes, 48, point.v1);
    putDouble(bytes, 56, point.v2);
    putDouble(bytes, 64, point.v3);
    return bytes;
}

// The whole GPK file; count is the number of solutions the PROV record states.
inline QByteArray gpkImage(Reference const& reference, QList<GpsPoint> const& points, qint32 count)
{
    QByteArray file(16, char(0xEE));
    file += prov(reference, count);
    file += QByteArray(16, char(0xEE));
    for (GpsPoint const& point : points)
        file += psol(reference, point);
    return file;
}
inline QByteArray gpkImage(Reference const& reference, QList<GpsPoint> const& points)
{
    return gpkImage(reference, points, qint32(points.size()));
}

} // namespace pellwick::test::drk

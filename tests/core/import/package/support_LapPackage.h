#pragma once
// Session packages of laps, written field by field from the record layouts (not through the
// system's writer): sessions without drivers or layouts, version-1 channels for the series that
// version-1 laps carry, and the lap records given, for the package tests and the lap records'
// benchmark. Header-only so that both can compile it. The pieces (the package up to its lap
// count, one lap record) are there for files whose records repeat: a test or benchmark writes
// the head, the count, and then a record or a sample over and over (support_GzipFiles.h).

#include "model/entities/Lap.h"
#include "model/entities/ModelTypes.h"
#include "model/foundation/JyxDataStream.h"
#include "model/values/Measurement.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QtEndian>

#include <cstring>

namespace pellwick::test {

// The samples of one channel that a version-1 lap record carries: the channel's id in the file and
// the samples, their times from the lap's start.
struct SeriesEntry
{
    qint32 channelId;
    QVector<Measurement> samples;
};

// One lap record: its session's id in the file, its split times (ns), whether it is hidden, its
// type and, in a version-1 package, its series.
struct LapEntry
{
    qint32 runId;
    QList<qint64> splits;
    bool hidden = false;
    Lap::Type type = Lap::NORMAL_LAP;
    QList<SeriesEntry> series = {};
};

// One session record: its id in the file and its name.
struct SessionEntry
{
    qint32 id;
    QString name;
};

// One channel record of a version-1 package (the fields that version has): its id in the file,
// its name and its type.
struct ChannelEntry
{
    qint32 id;
    QString name;
    int type = 0;
};

// The package of the given version up to its lap section's count: the channels (version 1 only),
// then the sessions (of parser type AiM CSV from version 11 on).
inline QByteArray lapPackageHead(
    int version, QList<SessionEntry> const& sessions, QList<ChannelEntry> const& channels = {})
{
    QByteArray bytes;
    JyxDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_6);
    stream << QStringLiteral("JyxBinaryFile") << qint32(version);
    stream << qint32(channels.size());
    for (ChannelEntry const& channel : channels) {
        // Id, name, short name, unit, averaging, colour, type, precision.
        stream << channel.id << channel.name << channel.name.left(3) << QStringLiteral("C")
               << QVariant(QStringLiteral("averaging")) << QVariant(uint(0xFF112233)) << QVariant(channel.type)
               << QVariant(QStringLiteral("prec(1)"));
    }
    // No drivers, vehicles, tracks nor (from version 23 on) layouts.
    stream << qint32(0) << qint32(0) << qint32(0);
    if (version >= 23)
        stream << qint32(0);
    QVariant const date(qint64(1600000000000LL));
    stream << qint32(sessions.size());
    for (SessionEntry const& session : sessions) {
        stream << session.id << qint32(-1) << qint32(-1) << qint32(-1) << date << session.name << qint32(0);
        if (version >= 2)
            stream << qint32(0);
        if (version >= 5)
            stream << false << QVariant();
        if (version >= 7)
            stream << QString();
        if (version >= 9)
            stream << qint32(0);
        if (version >= 10)
            stream << QString();
        if (version >= 11)
            stream << QVariant(uint(PARSER_TYPE_AIM_CSV));
        if (version >= 15)
            stream << date << date;
        if (version >= 27)
            stream << QVariant(uint(1));
    }
    return bytes;
}

// One lap record of the given version. A version-1 record carries its series (none: an empty
// block of series).
inline QByteArray lapRecord(int version, LapEntry const& lap)
{
    QByteArray bytes;
    JyxDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_6);
    stream << lap.runId << qint32(lap.splits.size());
    for (qint64 const split : lap.splits)
        stream << split;
    stream << QVariant(int(lap.type)) << true << lap.hidden << qint32(0);
    if (version == 1) {
        stream << qint32(lap.series.size());
        for (SeriesEntry const& series : lap.series) {
            stream << series.channelId << quint32(series.samples.size());
            for (Measurement const& sample : series.samples)
                stream << sample.time << sample.value;
        }
    }
    if (version >= 15 && version <= 21)
        stream << QVariant() << QVariant();
    return bytes;
}

// The package of the given version of the sessions and of the laps given in file order.
inline QByteArray lapPackage(int version, QList<LapEntry> const& laps,
    QList<SessionEntry> const& sessions = {{7, QStringLiteral("Long")}, {9, QStringLiteral("Short")}},
    QList<ChannelEntry> const& channels = {})
{
    QByteArray bytes = lapPackageHead(version, sessions, channels);
    QByteArray count(4, '\0');
    qToBigEndian<qint32>(laps.size(), count.data());
    bytes += count;
    for (LapEntry const& lap : laps)
        bytes += lapRecord(version, lap);
    return bytes;
}

// A count as the records write it (32 bits, big-endian).
inline QByteArray countBytes(quint32 count)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(count, bytes.data());
    return bytes;
}

// A sample as a series writes it.
inline QByteArray sampleBytes(Measurement const& sample)
{
    QByteArray bytes(16, '\0');
    qToBigEndian<qint64>(sample.time, bytes.data());
    qToBigEndian<double>(sample.value, bytes.data() + 8);
    return bytes;
}

// The bytes around the one sample of a series, `marker`, within `bytes`: those before the series'
// count, and those after the sample; empty when the marker is not there once, after its count of
// 1. So a series of any length can be written between them.
struct AroundSample
{
    QByteArray head;
    QByteArray tail;
};
inline AroundSample aroundSample(QByteArray const& bytes, Measurement const& marker)
{
    QByteArray const sample = sampleBytes(marker);
    int const at = bytes.indexOf(sample);
    if (at < 4 || bytes.indexOf(sample, at + 1) >= 0 || bytes.mid(at - 4, 4) != countBytes(1))
        return {};
    return {bytes.left(at - 4), bytes.mid(at + sample.size())};
}

} // namespace pellwick::test

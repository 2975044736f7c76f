#pragma once
// Session packages of laps, written field by field from the record layouts (not through the
// system's writer): sessions without series, drivers or layouts, and the lap records given, for
// the package tests and the lap records' benchmark. Header-only so that both can compile it.

#include "model/entities/Lap.h"
#include "model/entities/ModelTypes.h"
#include "model/foundation/JyxDataStream.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

namespace pellwick::test {

// One lap record: its session's id in the file, its split times (ns), whether it is hidden and
// its type.
struct LapEntry
{
    qint32 runId;
    QList<qint64> splits;
    bool hidden = false;
    Lap::Type type = Lap::NORMAL_LAP;
};

// One session record: its id in the file and its name.
struct SessionEntry
{
    qint32 id;
    QString name;
};

// The package of the given version of the sessions (of parser type AiM CSV) and of the laps
// given in file order. A version-1 lap carries an empty block of series.
inline QByteArray lapPackage(int version, QList<LapEntry> const& laps,
    QList<SessionEntry> const& sessions = {{7, QStringLiteral("Long")}, {9, QStringLiteral("Short")}})
{
    QByteArray bytes;
    JyxDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_6);
    stream << QStringLiteral("JyxBinaryFile") << qint32(version);
    // No channels, drivers, vehicles, tracks nor (from version 23 on) layouts.
    stream << qint32(0) << qint32(0) << qint32(0) << qint32(0);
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
    stream << qint32(laps.size());
    for (LapEntry const& lap : laps) {
        stream << lap.runId << qint32(lap.splits.size());
        for (qint64 const split : lap.splits)
            stream << split;
        stream << QVariant(int(lap.type)) << true << lap.hidden << qint32(0);
        if (version == 1)
            stream << qint32(0);
        if (version >= 15 && version <= 21)
            stream << QVariant() << QVariant();
    }
    return bytes;
}

} // namespace pellwick::test

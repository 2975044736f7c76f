#pragma once
// Small helpers shared by the library rows (tracks, drivers, vehicles, track layouts, videos):
// the name cut applied on every write and load, and the checks of their package records.
//
// A record reader checks the stream after every read and before it applies the value, so a
// damaged or short record ends in a DataException with a readable text and applies nothing it
// did not read completely. Values applied before the damage stay applied.

#include "model/foundation/Exception.h"

#include <QDataStream>
#include <QIODevice>
#include <QString>
#include <QVariant>

namespace SqliteRows {

// The longest name kept, in UTF-16 code units.
constexpr int MAX_NAME_LENGTH = 256;

inline QString cutName(QString const& name)
{
    return name.left(MAX_NAME_LENGTH);
}

// Throws DataException when the stream is not Ok: the device's error text, or, when the device
// has none worth showing, one that names the record ("The track record is damaged or incomplete.").
inline void checkRecord(QDataStream& stream, QString const& recordName)
{
    if (stream.status() == QDataStream::Ok)
        return;
    QString message = stream.device() ? stream.device()->errorString() : QString();
    if (message.isEmpty() || message == QLatin1String("Unknown error"))
        message = QStringLiteral("The %1 record is damaged or incomplete.").arg(recordName);
    throw DataException(message);
}

// Reads one value of type T and checks the stream before handing it out.
template <class T> T readChecked(QDataStream& stream, QString const& recordName)
{
    T value{};
    stream >> value;
    checkRecord(stream, recordName);
    return value;
}

} // namespace SqliteRows

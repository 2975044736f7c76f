#pragma once
// Small helpers shared by the library rows (tracks, drivers, vehicles, track layouts, videos):
// the name cut applied on every write and load, and the checks of their package records (also
// used by the run and lap records' series).
//
// A record reader checks the stream after every read and before it applies the value, so a
// damaged or short record ends in a DataException with a readable text and applies nothing it
// did not read completely. Values applied before the damage stay applied.

#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"
#include "model/values/Measurement.h"
#include "model/values/MeasurementOrder.h"
#include "store/engine/SqliteStore.h"

#include <QDataStream>
#include <QIODevice>
#include <QMetaType>
#include <QVariantMap>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace SqliteRows {

// The longest name kept, in UTF-16 code units.
constexpr int MAX_NAME_LENGTH = 256;

inline QString cutName(QString const& name)
{
    return name.left(MAX_NAME_LENGTH);
}

// Finishes a statement taken from the store's query cache when the reader leaves, also through
// an exception (a damaged column value): a shared statement left in the middle of its rows would
// hold the connection's tables, and a later schema change on the connection would be refused.
struct QueryFinisher
{
    SqliteStore::Query& query;
    ~QueryFinisher() { query.finish(); }
};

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

// Strings are read without Qt's up-front block for their length field (see
// JyxDataStream::readString): a damaged length fails as before, without a 2 MB allocation.
template <> inline QString readChecked<QString>(QDataStream& stream, QString const& recordName)
{
    QString value;
    JyxDataStream::readString(stream, value);
    checkRecord(stream, recordName);
    return value;
}

// Reads a variant of a record. Qt's own reader reserves room for a list's count before it reads
// a single element, so a damaged count could ask for gigabytes: only the kinds of value that
// records hold are taken (numbers, texts, byte arrays, times, and maps of them, whose entries
// are read one by one here); any other kind ends the record with a DataException.
inline QVariant readVariant(QDataStream& stream, QString const& recordName, int depth = 0)
{
    QIODevice* const device = stream.device();
    if (!device) {
        QVariant value;
        stream >> value;
        checkRecord(stream, recordName);
        return value;
    }
    QByteArray const head = device->peek(4);
    if (head.size() < 4) {
        stream.setStatus(QDataStream::ReadPastEnd);
        checkRecord(stream, recordName);
    }
    quint32 const type = (quint32(quint8(head[0])) << 24) | (quint32(quint8(head[1])) << 16)
        | (quint32(quint8(head[2])) << 8) | quint32(quint8(head[3]));
    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QUrl: {
        // A text, byte array or address whose length (after the type and the null flag) runs
        // past the data fails without the block Qt would allocate for it first.
        bool const counted = type == QMetaType::QString || type == QMetaType::QByteArray || type == QMetaType::QUrl;
        if (counted && JyxDataStream::lengthExceedsDevice(stream, 5)) {
            device->skip(device->bytesAvailable());
            stream.setStatus(QDataStream::ReadPastEnd);
            checkRecord(stream, recordName);
        }
        QVariant value;
        stream >> value;
        checkRecord(stream, recordName);
        return value;
    }
    case QMetaType::QVariantMap:
        if (depth < 4) {
            quint32 typeId = 0;
            qint8 isNull = 0;
            quint32 count = 0;
            stream >> typeId >> isNull >> count;
            checkRecord(stream, recordName);
            QVariantMap map;
            for (quint32 i = 0; i < count; ++i) {
                QString key;
                JyxDataStream::readString(stream, key);
                checkRecord(stream, recordName);
                map.insert(key, readVariant(stream, recordName, depth + 1));
            }
            return map;
        }
        break;
    default:
        break;
    }
    throw DataException(QStringLiteral("The %1 record holds a value of an unexpected kind (%2).").arg(recordName).arg(type));
}

// The bytes of the stream's device not read yet; -1 when the device cannot tell (a sequential one).
inline qint64 bytesLeft(QDataStream const& stream)
{
    QIODevice const* const device = stream.device();
    if (!device || device->isSequential())
        return -1;
    return device->size() - device->pos();
}

// Reads `total` bytes into `bytes` in pieces (a single read is limited to what an int can count,
// and one of 1 MiB at a time is enough); false when the stream ends before them.
inline bool readRawInPieces(QDataStream& stream, char* bytes, qint64 total)
{
    constexpr qint64 PIECE = qint64(1) << 20;
    for (qint64 done = 0; done < total;) {
        int const piece = int(std::min(total - done, PIECE));
        if (stream.readRawData(bytes + done, piece) != piece)
            return false;
        done += piece;
    }
    return true;
}

// Ends the record as short: the stream is marked read past its end and checkRecord throws.
[[noreturn]] inline void failShortRecord(QDataStream& stream, QString const& recordName)
{
    stream.setStatus(QDataStream::ReadPastEnd);
    checkRecord(stream, recordName);
    throw DataException(QStringLiteral("The %1 record is damaged or incomplete.").arg(recordName));
}

// Turns `count` samples read as raw big-endian bytes (time and value, 8 bytes each) into
// measurements in place, dropping those with a negative time when asked; returns how many were
// kept (at the front).
inline int decodeSamplesInPlace(Measurement* samples, int count, bool dropNegativeTimes)
{
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        char const* const at = reinterpret_cast<char const*>(samples + i);
        qint64 const time = qFromBigEndian<qint64>(at);
        quint64 const bits = qFromBigEndian<quint64>(at + 8);
        if (dropNegativeTimes && time < 0)
            continue;
        Measurement& out = samples[kept++];
        out.time = time;
        std::memcpy(&out.value, &bits, sizeof out.value);
    }
    return kept;
}

// Reads a series written as a Qt vector of measurements: a 32-bit count, then the time and value
// of each sample, big-endian, converted in place (those with a negative time dropped when asked).
// The count is not trusted: one the rest of the stream cannot hold ends the record before anything
// is allocated, and requireMemory(count), which throws to refuse, is asked before the samples are.
// On a device that cannot tell its size the samples are read block by block, nothing reserved
// beyond the block being read, and requireMemory is not asked: the caller checks what was read.
// A short series ends the record; nothing of it is handed out.
template <class RequireMemory>
QVector<Measurement> readSampleSeries(
    QDataStream& stream, QString const& recordName, bool dropNegativeTimes, RequireMemory&& requireMemory)
{
    constexpr int SAMPLE_SIZE = 16;
    constexpr quint32 SAMPLE_BLOCK = 65536;
    static_assert(sizeof(Measurement) == SAMPLE_SIZE, "samples are decoded where they were read");
    quint32 const count = readChecked<quint32>(stream, recordName);
    QVector<Measurement> values;
    if (count == 0)
        return values;
    qint64 const left = bytesLeft(stream);
    if (left >= 0) {
        if (qint64(count) * SAMPLE_SIZE > left || count > quint32(std::numeric_limits<int>::max() / SAMPLE_SIZE))
            failShortRecord(stream, recordName);
        requireMemory(qint64(count));
        values.resize(int(count));
        if (!readRawInPieces(stream, reinterpret_cast<char*>(values.data()), qint64(count) * SAMPLE_SIZE))
            failShortRecord(stream, recordName);
        values.resize(decodeSamplesInPlace(values.data(), values.size(), dropNegativeTimes));
        return values;
    }
    for (quint32 done = 0; done < count;) {
        int const n = int(std::min(count - done, SAMPLE_BLOCK));
        if (values.size() > std::numeric_limits<int>::max() / SAMPLE_SIZE - n)
            failShortRecord(stream, recordName);
        int const at = values.size();
        values.resize(at + n);
        if (stream.readRawData(reinterpret_cast<char*>(values.data() + at), n * SAMPLE_SIZE) != n * SAMPLE_SIZE)
            failShortRecord(stream, recordName);
        values.resize(at + decodeSamplesInPlace(values.data() + at, n, dropNegativeTimes));
        done += quint32(n);
    }
    return values;
}

// Puts the `count` samples at `samples` (which may lie off their alignment) in the order a
// stored series keeps, without repeated times, using the room of `alignedRoom` (the first
// aligned place at or after `samples`, room for the samples included): they are moved there,
// ordered, and moved back. Returns how many are kept.
inline int orderInPlace(char* samples, char* alignedRoom, int count)
{
    constexpr std::size_t SAMPLE_SIZE = sizeof(Measurement);
    if (alignedRoom != samples)
        std::memmove(alignedRoom, samples, std::size_t(count) * SAMPLE_SIZE);
    auto* const begin = reinterpret_cast<Measurement*>(alignedRoom);
    int const kept = int(sortWithoutEqualTimes(begin, begin + count) - begin);
    if (alignedRoom != samples)
        std::memmove(samples, alignedRoom, std::size_t(kept) * SAMPLE_SIZE);
    return kept;
}

template <> inline QVariant readChecked<QVariant>(QDataStream& stream, QString const& recordName)
{
    return readVariant(stream, recordName);
}

} // namespace SqliteRows

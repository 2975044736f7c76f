/*
 * Wraps QDataStream so that failed raw and byte-array reads throw DataException instead of leaving
 * a status to be polled. Each read goes to the device or the base class, then through checkStatus,
 * and only a complete one is added to m_bytesRead.
 */
#include "JyxDataStream.h"

#include "Exception.h"

#include <memory>

namespace {
// Shared by all constructors, so the encoding does not change with the Qt in use; another value
// could misread existing data.
int const STREAM_VERSION = 17;
} // namespace

JyxDataStream::JyxDataStream(QIODevice* device)
    : QDataStream(device)
{
    setVersion(STREAM_VERSION);
}

JyxDataStream::JyxDataStream(QByteArray* array, QIODevice::OpenMode mode)
    : QDataStream(array, mode)
{
    setVersion(STREAM_VERSION);
}

JyxDataStream::JyxDataStream(QByteArray const& array)
    : QDataStream(array)
{
    setVersion(STREAM_VERSION);
}

void JyxDataStream::checkStatus() const
{
    Status const current = status();
    if (current == Ok)
        return;
    // Code 1 sets running out of data apart from the other failures, which carry 0.
    if (current == ReadPastEnd)
        throw DataException(QStringLiteral("Read past the end of the stream"), 1);
    QString const deviceError = device() ? device()->errorString() : QString();
    throw DataException(
        QStringLiteral("Invalid stream status: %0. Device error: %1").arg(int(current)).arg(deviceError), 0);
}

int JyxDataStream::readRawData(char* buffer, int length)
{
    qint64 const got = (device() && length >= 0) ? device()->read(buffer, length) : -1;
    checkStatus();
    // A length of -5 needs the second test, as -1 is not less than -5. With 5 bytes left and 8
    // asked for, the 5 are consumed but not counted.
    if (got < length || length < 0) {
        setStatus(ReadPastEnd);
        throw DataException(QStringLiteral("Error reading data"), 0);
    }
    m_bytesRead += length;
    return length;
}

int JyxDataStream::skipRawData(int length)
{
    qint64 const skipped = (device() && length >= 0) ? device()->skip(length) : -1;
    checkStatus();
    if (skipped < length || length < 0) {
        setStatus(ReadPastEnd);
        throw DataException(QStringLiteral("Error skipping data"), 0);
    }
    m_bytesRead += length;
    return length;
}

JyxDataStream& JyxDataStream::operator>>(QByteArray& array)
{
    char* bytes = nullptr;
    uint length = 0;
    // readBytes grows its buffer step by step as data arrives, so a huge length field in front of
    // short data costs no huge allocation.
    readBytes(bytes, length);
    // Takes ownership before checkStatus can throw, so the buffer is freed on each path and array
    // keeps its old value on failure.
    std::unique_ptr<char[]> const owned(bytes);
    checkStatus();
    m_bytesRead += length;
    array = length == 0 ? QByteArray() : QByteArray(bytes, int(length));
    return *this;
}

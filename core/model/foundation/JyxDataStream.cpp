#include "model/foundation/JyxDataStream.h"

#include "model/foundation/Exception.h"

#include <limits>

namespace {
int const STREAM_VERSION = 17;
qint64 const BYTE_ARRAY_BLOCK = 1024 * 1024;
// The largest QByteArray that can be allocated, with room for its header.
qint64 const MAX_BYTE_ARRAY_SIZE = std::numeric_limits<int>::max() - 64;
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
    quint32 length = 0;
    QDataStream::operator>>(length);
    checkStatus();
    // A length beyond the bytes a random-access device still holds fails at once, as the first
    // short block would, without a block allocated for it.
    if (device() && !device()->isSequential() && qint64(length) > device()->bytesAvailable()) {
        device()->skip(device()->bytesAvailable());
        setStatus(ReadPastEnd);
        checkStatus();
    }
    QByteArray result;
    qint64 done = 0;
    while (done < length) {
        // The array grows block by block as the data arrives, so a huge length field in front of
        // short data costs no huge allocation.
        int const block = int(qMin<qint64>(BYTE_ARRAY_BLOCK, length - done));
        if (done + block > MAX_BYTE_ARRAY_SIZE) {
            setStatus(ReadCorruptData);
            throw DataException(QStringLiteral("Error reading data"), 0);
        }
        result.resize(int(done + block));
        QDataStream::readRawData(result.data() + done, block);
        checkStatus();
        done += block;
    }
    m_bytesRead += length;
    array = result;
    return *this;
}

#include "model/foundation/JyxDataStream.h"

#include "model/foundation/Exception.h"

#include <QString>
#include <QtEndian>

#include <limits>

namespace {
int const STREAM_VERSION = 17;

// The 32-bit length field `offset` bytes ahead on a random-access device, in the stream's byte
// order, without consuming anything; false when there is none.
bool peekLength(QDataStream& stream, int offset, quint32& length)
{
    QIODevice* const device = stream.device();
    if (!device || device->isSequential() || offset < 0)
        return false;
    char head[16];
    if (offset > int(sizeof(head)) - 4 || device->peek(head, offset + 4) < offset + 4)
        return false;
    length = stream.byteOrder() == QDataStream::BigEndian ? qFromBigEndian<quint32>(head + offset)
                                                         : qFromLittleEndian<quint32>(head + offset);
    return true;
}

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

JyxDataStream& JyxDataStream::operator>>(QString& text)
{
    readString(*this, text);
    return *this;
}

bool JyxDataStream::lengthExceedsDevice(QDataStream& stream, int offset)
{
    quint32 length = 0;
    return peekLength(stream, offset, length) && length != 0xFFFFFFFFu
        && qint64(length) > stream.device()->bytesAvailable() - offset - 4;
}

QDataStream& JyxDataStream::readString(QDataStream& stream, QString& text)
{
    // Stream version 1 wrote strings differently, and an odd length is Qt's ReadCorruptData:
    // both stay with Qt's operator.
    quint32 length = 0;
    if (stream.version() > 1 && peekLength(stream, 0, length) && !(length & 1u)
        && lengthExceedsDevice(stream, 0)) {
        QIODevice* const device = stream.device();
        device->skip(device->bytesAvailable());
        text = QString();
        stream.setStatus(ReadPastEnd);
        return stream;
    }
    return stream >> text;
}

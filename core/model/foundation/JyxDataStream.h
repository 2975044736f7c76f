#pragma once
// The binary reader and writer of the system: a QDataStream with the format version fixed at 17
// (big-endian unless the caller switches the byte order) whose reading operations below never
// return partial data. They either deliver every requested byte or throw DataException, so that
// readers never go on with garbage. Only the bytes delivered by these operations are counted;
// values read with the ordinary QDataStream operators are neither counted nor checked (call
// checkStatus() after them when needed).

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

class JyxDataStream : public QDataStream
{
public:
    explicit JyxDataStream(QIODevice* device);
    JyxDataStream(QByteArray* array, QIODevice::OpenMode mode);
    explicit JyxDataStream(QByteArray const& array);

    // Throws DataException when the status is not Ok: code 1 "Read past the end of the stream"
    // for ReadPastEnd, otherwise code 0 "Invalid stream status: <status>. Device error: <text>".
    void checkStatus() const;

    // Reads exactly length bytes or throws ("Error reading data", code 0); returns length.
    int readRawData(char* buffer, int length);
    // Skips exactly length bytes or throws ("Error skipping data", code 0); returns length.
    int skipRawData(int length);
    // Reads a 32-bit length and then that many bytes, replacing the array's contents. A length of
    // 0 gives a null array; every other length (0xFFFFFFFF too) is a count of bytes to read.
    // The ordinary operators return a QDataStream&: a byte array read after one of them in a
    // chain would use QDataStream's own operator, so read byte arrays in a statement of their own.
    JyxDataStream& operator>>(QByteArray& array);
    // Reads a string as QDataStream does (see readString below).
    JyxDataStream& operator>>(QString& text);
    using QDataStream::operator>>;

    // Reads a string as QDataStream's own operator does, on any QDataStream (record readers get
    // the stream as a QDataStream&), except that a length beyond the bytes a random-access device
    // still holds fails at once: the rest of the device is consumed, the text becomes null and
    // the status ReadPastEnd, as after Qt's first short block, but without a block of up to 2 MB
    // allocated for it. Like Qt's operator it only sets the status; it never throws.
    static QDataStream& readString(QDataStream& stream, QString& text);
    // True when a length field of a string or byte array found `offset` bytes ahead of the
    // stream's position (read in the stream's byte order) claims more bytes than the device
    // holds after it. False when the device is sequential, the length is not there yet, or it
    // is the null marker 0xFFFFFFFF.
    static bool lengthExceedsDevice(QDataStream& stream, int offset);

    // Payload bytes consumed through the three operations above.
    qint64 getBytesRead() const { return m_bytesRead; }

private:
    qint64 m_bytesRead = 0;
};

#pragma once
// Picture bytes for the tests of image decoding: real encodings made by Qt's own writers, and a
// PNG written by hand from its chunk layout that declares any size while holding no pixels.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QtEndian>

namespace pellwick::test {

// An 8 x 6 red picture encoded in the format ("PNG", "JPEG", "BMP", ...).
inline QByteArray encodedPicture(char const* format)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The CRC-32 a PNG chunk ends with (over its type and data).
inline quint32 pngCrc(QByteArray const& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char const c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray pngChunk(QByteArray const& type, QByteArray const& data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    chunk += type + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(pngCrc(type + data), crc.data());
    return chunk + crc;
}

// A PNG of a few dozen bytes whose header declares width x height 8-bit grey pixels.
inline QByteArray pngDeclaring(quint32 width, quint32 height)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bit depth; colour type 0 (grey), compression, filter and interlace 0
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + pngChunk("IEND", QByteArray());
}

} // namespace pellwick::test

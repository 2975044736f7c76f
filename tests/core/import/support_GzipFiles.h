#pragma once
// Gzip-compressed files for the readers' tests: a head, then one unit of bytes repeated, then a
// tail, streamed through zlib in blocks. A file of a few hundred KiB inflates to hundreds of MiB
// without the test ever holding them.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zlib.h>

#include <algorithm>

namespace pellwick::test {

// False when the file could not be written whole.
inline bool writeGzipRepeating(QString const& path, QByteArray const& head, QByteArray const& unit, qint64 repeats,
    QByteArray const& tail = QByteArray())
{
    gzFile file = gzopen(QFile::encodeName(path).constData(), "wb9");
    if (!file)
        return false;
    auto const put = [file](char const* bytes, int size) {
        return size == 0 || gzwrite(file, bytes, unsigned(size)) == size;
    };
    bool ok = put(head.constData(), head.size());
    int const perBlock = std::max(1, (1 << 20) / std::max(1, unit.size()));
    QByteArray const block = unit.repeated(perBlock);
    for (qint64 left = repeats; ok && left > 0; left -= perBlock)
        ok = put(block.constData(), int(std::min<qint64>(left, perBlock)) * unit.size());
    ok = ok && put(tail.constData(), tail.size());
    return gzclose(file) == Z_OK && ok;
}

// The head, then `zeros` zero bytes.
inline bool writeGzipZeros(QString const& path, QByteArray const& head, qint64 zeros)
{
    return writeGzipRepeating(path, head, QByteArray(1, '\0'), zeros);
}

// The same bytes uncompressed: the head, `zeros` zero bytes (a hole in the file, which takes no
// room on disk), then the tail. For files that must reach a parser whole: an import inflates a
// compressed file to no more than 64 times its size, and zeros compress a thousand times.
inline bool writeWithZeros(
    QString const& path, QByteArray const& head, qint64 zeros, QByteArray const& tail = QByteArray())
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(head) == head.size()
        && file.resize(head.size() + zeros) && file.seek(head.size() + zeros) && file.write(tail) == tail.size();
}

} // namespace pellwick::test

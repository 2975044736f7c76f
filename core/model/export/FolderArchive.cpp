#include "model/export/FolderArchive.h"

#include "model/foundation/JyxDataStream.h"

#include <QDebug>
#include <QFileInfo>
#include <QVector>

namespace {

constexpr qint32 ARCHIVE_MAGIC = qint32(0xC3D46FD5u);
constexpr qint32 ARCHIVE_VERSION = 1;
// zlib cannot expand data by more than about 1032 to 1; a size claim beyond that is damage.
constexpr qint64 MAX_INFLATE_RATIO = 1100;

struct ArchiveRecord
{
    QString path;
    QByteArray data;
};

// The record's path split into its folder names and file name; empty when the path is not a
// plain relative path ("/" first, no empty, "." or ".." component, no backslash, no control
// character).
QStringList safeComponents(QString const& path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.size() < 2)
        return {};
    QStringList const parts = path.mid(1).split(QLatin1Char('/'));
    for (QString const& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
        for (QChar const c : part) {
            if (c == QLatin1Char('\\') || c.unicode() < 0x20)
                return {};
        }
    }
    return parts;
}

// The uncompressed content of a record; false for data that is not an intact qCompress block.
bool inflateRecord(QByteArray const& data, QByteArray& content)
{
    if (data.size() < 4)
        return false;
    quint32 const expected = (quint32(uchar(data[0])) << 24) | (quint32(uchar(data[1])) << 16)
        | (quint32(uchar(data[2])) << 8) | quint32(uchar(data[3]));
    if (expected == 0) {
        // An empty file: qCompress writes the size alone, or the size and an empty zlib stream.
        if (data.size() == 4) {
            content.clear();
            return true;
        }
    }
    if (data.size() == 4 || qint64(expected) > qint64(data.size()) * MAX_INFLATE_RATIO)
        return false;
    content = qUncompress(data);
    return content.size() == qint64(expected) && (expected == 0 || !content.isEmpty());
}

// Reads and checks every record. Nothing is written; on success the records hold the paths and
// the compressed data, each checked to inflate to its announced size.
bool readRecords(QDataStream& stream, QVector<ArchiveRecord>& records)
{
    while (!stream.atEnd()) {
        ArchiveRecord record;
        // Lengths running past the archive's end fail before Qt allocates a block for them.
        JyxDataStream::readString(stream, record.path);
        if (JyxDataStream::lengthExceedsDevice(stream, 0))
            stream.setStatus(QDataStream::ReadPastEnd);
        else
            stream >> record.data;
        if (stream.status() != QDataStream::Ok) {
            qWarning() << "Decompressing src file error: truncated record";
            return false;
        }
        if (safeComponents(record.path).isEmpty()) {
            qWarning() << "Decompressing src file error: refused path" << record.path;
            return false;
        }
        QByteArray content;
        if (!inflateRecord(record.data, content)) {
            qWarning() << "Decompressing src file error: damaged data for" << record.path;
            return false;
        }
        records.append(record);
    }
    return true;
}

} // namespace

bool compressFolder(QDir const& folder, QFile& archive)
{
    if (!folder.exists())
        return false;
    if (!archive.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool result = false;
    try {
        QDataStream stream(&archive);
        stream.setVersion(QDataStream::Qt_5_6);
        stream.setByteOrder(QDataStream::BigEndian);
        stream << ARCHIVE_MAGIC << ARCHIVE_VERSION;
        result = compress(folder, QString(), stream) && stream.status() == QDataStream::Ok;
    } catch (...) {
        archive.close();
        throw;
    }
    archive.close();
    return result;
}

bool compress(QDir const& folder, QString const& prefix, QDataStream& stream)
{
    if (!folder.exists())
        return false;
    QDir::SortFlags const order = QDir::Name | QDir::IgnoreCase;
    // Linked folders are left out: a link to a parent would never end.
    QFileInfoList const subfolders = folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, order);
    for (QFileInfo const& subfolder : subfolders) {
        if (!compress(QDir(subfolder.absoluteFilePath()), prefix + QLatin1Char('/') + subfolder.fileName(), stream))
            return false;
    }
    // Entries that are not plain files (a pipe, a socket, a device, a link to nothing) are listed
    // too: they cannot be archived, and leaving them out would report an incomplete archive as
    // a success. They are never opened (a pipe would block, a device might never end).
    QFileInfoList const files = folder.entryInfoList(QDir::Files | QDir::System, order);
    for (QFileInfo const& info : files) {
        if (!info.isFile())
            return false;
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QByteArray const content = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return false;
        stream << (prefix + QLatin1Char('/') + info.fileName()) << qCompress(content);
    }
    return true;
}

bool decompressFolder(QFile& archive, QDir const& folder)
{
    if (!archive.exists())
        return false;
    if (!archive.open(QIODevice::ReadOnly))
        return false;
    QDataStream stream(&archive);
    stream.setVersion(QDataStream::Qt_5_6);
    stream.setByteOrder(QDataStream::BigEndian);
    qint32 magic = 0;
    qint32 version = 0;
    stream >> magic >> version;
    if (stream.status() != QDataStream::Ok || magic != ARCHIVE_MAGIC || version != ARCHIVE_VERSION) {
        qWarning().nospace() << "Decompressing src file error: unexpected magic " << magic << " or version " << version;
        archive.close();
        return false;
    }
    QVector<ArchiveRecord> records;
    bool const intact = readRecords(stream, records);
    archive.close();
    if (!intact)
        return false;

    if (!QDir().mkpath(folder.absolutePath()))
        return false;
    QString const root = QFileInfo(folder.absolutePath()).canonicalFilePath();
    if (root.isEmpty())
        return false;
    for (ArchiveRecord const& record : records) {
        QStringList const parts = safeComponents(record.path);
        QString const subfolder = QStringList(parts.mid(0, parts.size() - 1)).join(QLatin1Char('/'));
        QString directory = root;
        if (!subfolder.isEmpty()) {
            if (!QDir(root).mkpath(subfolder))
                return false;
            directory = QFileInfo(root + QLatin1Char('/') + subfolder).canonicalFilePath();
        }
        // A link inside the target folder must not carry the files elsewhere.
        if (directory.isEmpty() || (directory != root && !directory.startsWith(root + QLatin1Char('/'))))
            return false;
        QFile file(directory + QLatin1Char('/') + parts.last());
        if (QFileInfo(file.fileName()).isSymLink() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        QByteArray content;
        inflateRecord(record.data, content);
        bool const written = file.write(content) == content.size();
        file.close();
        if (!written)
            return false;
    }
    return true;
}

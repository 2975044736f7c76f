#include "model/export/FolderArchive.h"

#include "model/foundation/JyxDataStream.h"

#include <QDebug>
#include <QFileInfo>
#include <QPair>
#include <QTemporaryFile>
#include <QVector>
#include <QtEndian>

#include <cstdio>
#include <utility>

#include <zlib.h>

namespace {

constexpr qint32 ARCHIVE_MAGIC = qint32(0xC3D46FD5u);
constexpr qint32 ARCHIVE_VERSION = 1;
// Blocks read from the archive and written to a file while inflating.
constexpr int INFLATE_BLOCK = 64 * 1024;
// What a file costs the budget at the least (a block on disk), so that a flood of empty records
// cannot make files without end; every folder made costs as much, so that long paths cannot make
// folders without end either.
constexpr qint64 LEAST_FILE_COST = 4096;

// The record's path split into its folder names and file name; empty when the path is not a
// plain relative path ("/" first, no empty, "." or ".." component, no name longer than
// MAX_ARCHIVE_NAME_LENGTH, no backslash, no control character).
QStringList safeComponents(QString const& path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.size() < 2)
        return {};
    QStringList const parts = path.mid(1).split(QLatin1Char('/'));
    for (QString const& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")
            || part.size() > MAX_ARCHIVE_NAME_LENGTH)
            return {};
        for (QChar const c : part) {
            if (c == QLatin1Char('\\') || c.unicode() < 0x20)
                return {};
        }
    }
    return parts;
}

enum class Inflated { Done, Damaged, OverBudget, NotWritten };

// Inflates one record's data (`size` bytes at the archive's position: the announced size, then a
// zlib stream) block by block into the file, taking what it writes (at least LEAST_FILE_COST)
// from the budget. The announced size is checked against the budget before anything is
// inflated, and the output
// against the announced size while it is written, so neither memory nor the file grows past it.
// Bytes after the end of the zlib stream are skipped, as qUncompress ignores them.
Inflated inflateRecord(QIODevice& archive, qint64 size, QFile& file, qint64& budget)
{
    uchar header[4];
    if (size < 4 || archive.read(reinterpret_cast<char*>(header), 4) != 4)
        return Inflated::Damaged;
    size -= 4;
    qint64 const expected = qFromBigEndian<quint32>(header);
    qint64 const cost = qMax(expected, LEAST_FILE_COST);
    if (cost > budget)
        return Inflated::OverBudget;
    if (size == 0) { // an empty file: qCompress may write the size alone
        if (expected != 0)
            return Inflated::Damaged;
        budget -= cost;
        return Inflated::Done;
    }

    z_stream zip{};
    if (inflateInit(&zip) != Z_OK)
        return Inflated::Damaged;
    QByteArray input(int(qMin<qint64>(size, INFLATE_BLOCK)), Qt::Uninitialized);
    QByteArray output(INFLATE_BLOCK, Qt::Uninitialized);
    qint64 written = 0;
    Inflated result = Inflated::Done;
    for (int status = Z_OK; status != Z_STREAM_END;) {
        if (zip.avail_in == 0) {
            qint64 const read = size > 0 ? archive.read(input.data(), qMin<qint64>(size, input.size())) : 0;
            if (read <= 0) {
                result = Inflated::Damaged;
                break;
            }
            size -= read;
            zip.next_in = reinterpret_cast<Bytef*>(input.data());
            zip.avail_in = uInt(read);
        }
        zip.next_out = reinterpret_cast<Bytef*>(output.data());
        zip.avail_out = uInt(output.size());
        status = inflate(&zip, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            result = Inflated::Damaged;
            break;
        }
        qint64 const produced = output.size() - qint64(zip.avail_out);
        written += produced;
        if (written > expected) {
            result = Inflated::Damaged;
            break;
        }
        if (file.write(output.constData(), produced) != produced) {
            result = Inflated::NotWritten;
            break;
        }
    }
    inflateEnd(&zip);
    if (result == Inflated::Done && written != expected)
        result = Inflated::Damaged;
    if (result == Inflated::Done && size > 0 && !archive.seek(archive.pos() + size))
        result = Inflated::Damaged;
    if (result == Inflated::Done)
        budget -= cost;
    return result;
}

// What one unpacking has put on disk so far: the files are written under temporary names and
// take their own only when the whole archive has been unpacked; until then every file and
// folder made can be taken away again.
class Unpacking
{
public:
    // `madeFolders`: the target folder and those above it that the unpacking made, outer first;
    // they go again with what is discarded.
    Unpacking(QString root, QStringList madeFolders)
        : m_root(std::move(root))
        , m_folders(std::move(madeFolders))
    {
    }
    Unpacking(Unpacking const&) = delete;
    Unpacking& operator=(Unpacking const&) = delete;
    ~Unpacking()
    {
        if (!m_finished)
            discard();
    }

    // The folder for a record's file, made when missing, each folder made taking
    // LEAST_FILE_COST from the budget and one of the entries left; empty when it cannot be made,
    // when the budget does not allow it (`overBudget` set), when no entry is left (`tooMany` set)
    // or when it would lie outside the target (a link inside the target folder must not carry the
    // files elsewhere).
    QString folderFor(QStringList const& parts, qint64& budget, int& entriesLeft, bool& overBudget, bool& tooMany)
    {
        QString directory = m_root;
        for (int i = 0; i + 1 < parts.size(); ++i) {
            directory += QLatin1Char('/') + parts[i];
            if (QFileInfo(directory).isSymLink())
                return {};
            if (!QFileInfo::exists(directory)) {
                if (entriesLeft <= 0) {
                    tooMany = true;
                    return {};
                }
                if (LEAST_FILE_COST > budget) {
                    overBudget = true;
                    return {};
                }
                if (!QDir().mkdir(directory))
                    return {};
                budget -= LEAST_FILE_COST;
                --entriesLeft;
                m_folders.append(directory);
            }
        }
        QString const canonical = QFileInfo(directory).canonicalFilePath();
        if (canonical.isEmpty() || (canonical != m_root && !canonical.startsWith(m_root + QLatin1Char('/'))))
            return {};
        return canonical;
    }
    // A new file beside the final one (never an existing file, never through a link).
    bool openPart(QString const& directory, QString const& name, QFile& file)
    {
        QString const target = directory + QLatin1Char('/') + name;
        if (QFileInfo(target).isSymLink())
            return false;
        QTemporaryFile part(directory + QStringLiteral("/.unpacking-XXXXXX"));
        part.setAutoRemove(false);
        if (!part.open())
            return false;
        m_parts.append({part.fileName(), target});
        part.close();
        file.setFileName(m_parts.last().first);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    // Gives every file its own name, in the archive's order (a later record of the same path wins).
    bool finish()
    {
        for (int i = 0; i < m_parts.size(); ++i) {
            if (::rename(QFile::encodeName(m_parts[i].first).constData(),
                    QFile::encodeName(m_parts[i].second).constData())
                != 0) {
                m_parts = m_parts.mid(i);
                m_folders.clear(); // the files moved so far keep their folders
                return false;
            }
        }
        m_parts.clear();
        m_finished = true;
        return true;
    }

private:
    void discard()
    {
        for (auto const& part : qAsConst(m_parts))
            QFile::remove(part.first);
        for (int i = m_folders.size() - 1; i >= 0; --i)
            QDir().rmdir(m_folders[i]);
    }

    QString const m_root;
    QVector<QPair<QString, QString>> m_parts; // temporary name, final name
    QStringList m_folders;                    // made by this unpacking, outer first
    bool m_finished = false;
};

void warnOverBudget(qint64 limit)
{
    qWarning().noquote() << QStringLiteral("Decompressing src file error: the files unpack to more than %1 "
                                           "bytes, the limit of unpacked data.")
                                .arg(limit);
}

void warnTooMany()
{
    qWarning().noquote() << QStringLiteral("Decompressing src file error: the archive holds more than %1 files and "
                                           "folders, the most a run's source files take.")
                                .arg(MAX_ARCHIVE_ENTRIES);
}

// Unpacks every record under a temporary name; false, with the reason logged, at the first one
// that is cut short, damaged, leaves the folder, names a refused subfolder, cannot be written or
// goes beyond the budget or the count of entries.
bool unpackRecords(QDataStream& stream, QFile& archive, Unpacking& unpacking, qint64 limit, ArchiveSubfolders subfolders)
{
    qint64 budget = limit;
    int entriesLeft = MAX_ARCHIVE_ENTRIES;
    while (!stream.atEnd()) {
        if (entriesLeft <= 0) {
            warnTooMany();
            return false;
        }
        --entriesLeft;
        QString path;
        quint32 size = 0;
        // Lengths running past the archive's end fail before Qt allocates a block for them.
        JyxDataStream::readString(stream, path);
        stream >> size;
        if (stream.status() != QDataStream::Ok || size == 0xFFFFFFFFu || qint64(size) > archive.bytesAvailable()) {
            qWarning() << "Decompressing src file error: truncated record";
            return false;
        }
        QStringList const parts = safeComponents(path);
        if (parts.isEmpty()) {
            qWarning() << "Decompressing src file error: refused path" << path;
            return false;
        }
        if (parts.size() > 1 && subfolders == ArchiveSubfolders::Refused) {
            qWarning() << "Decompressing src file error: refused path in a subfolder" << path;
            return false;
        }
        bool overBudget = false;
        bool tooMany = false;
        QString const directory = unpacking.folderFor(parts, budget, entriesLeft, overBudget, tooMany);
        if (tooMany) {
            warnTooMany();
            return false;
        }
        if (overBudget) {
            warnOverBudget(limit);
            return false;
        }
        QFile file;
        if (directory.isEmpty() || !unpacking.openPart(directory, parts.last(), file)) {
            qWarning() << "Decompressing src file error: cannot write" << path;
            return false;
        }
        Inflated inflated = inflateRecord(archive, size, file, budget);
        file.close();
        if (inflated == Inflated::Done && file.error() != QFileDevice::NoError)
            inflated = Inflated::NotWritten;
        switch (inflated) {
        case Inflated::Done:
            continue;
        case Inflated::Damaged:
            qWarning() << "Decompressing src file error: damaged data for" << path;
            return false;
        case Inflated::OverBudget:
            warnOverBudget(limit);
            return false;
        case Inflated::NotWritten:
            qWarning() << "Decompressing src file error: cannot write" << path << file.errorString();
            return false;
        }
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

bool decompressFolder(QFile& archive, QDir const& folder, qint64 limit, ArchiveSubfolders subfolders)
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
    QString const target = folder.absolutePath();
    // The folders that making the target makes, outer first: a failed unpacking leaves none of
    // them behind.
    QStringList made;
    for (QString missing = target; !QFileInfo::exists(missing);) {
        made.prepend(missing);
        QString const parent = QFileInfo(missing).absolutePath();
        if (parent == missing)
            break;
        missing = parent;
    }
    QString const root = QDir().mkpath(target) ? QFileInfo(target).canonicalFilePath() : QString();
    Unpacking unpacking(root, made);
    if (root.isEmpty()) {
        archive.close();
        return false;
    }

    bool const unpacked = unpackRecords(stream, archive, unpacking, limit, subfolders);
    archive.close();
    return unpacked && unpacking.finish();
}

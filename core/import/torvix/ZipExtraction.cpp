#include "import/torvix/ZipExtraction.h"

#include "import/framework/ImportTexts.h"
#include "model/foundation/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <limits>
#include <memory>

#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/unzip.h>

namespace ZipExtraction {
namespace {

constexpr qint64 CHUNK = 64 * 1024;

// The file name of an entry: the last component of its name; empty for a folder entry and for a
// name that is absolute, climbs with ".." or names nothing.
QString fileNameOf(QString const& name)
{
    if (name.startsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('/')))
        return QString();
    QString last;
    for (QString const& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return QString();
        if (part != QLatin1String("."))
            last = part;
    }
    return last;
}

[[noreturn]] void tooManyEntries()
{
    throw DataException(tr("I'm sorry. I could not read that file. It holds more than %1 files.").arg(MAX_ENTRIES), 0);
}

[[noreturn]] void damaged(QString const& target)
{
    throw DataException(tr("Could not unpack '%1'.").arg(QFileInfo(target).fileName()), 0);
}

// The archive the entries of one deferArchive call are unpacked from: opened once and shared by
// their unpack functions (closed with the last of them), with the bytes they have written together.
struct OpenArchive
{
    explicit OpenArchive(QString const& path)
        : file(path)
        , zip(&file)
    {
    }

    QFile file; // opened by the QuaZip, which is closed first
    QuaZip zip;
    qint64 size = 0;
};

// Writes the entry at `position` of the archive into `target`, adding the bytes written to the
// budget and telling `progress` how far into the entry's compressed data it is; an entry is
// stopped at its first byte past `maxBytes` or past the budget.
void unpackEntry(OpenArchive& archive, unz64_file_pos position, QString const& target, GzipInflater::Budget& budget,
    qint64 maxBytes, Progress const& progress)
{
    QuaZip& zip = archive.zip;
    // goToFirstFile marks the archive as having a current entry; the position then moves it.
    if (!zip.goToFirstFile() || unzGoToFilePos64(zip.getUnzFile(), &position) != UNZ_OK)
        damaged(target);
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info))
        damaged(target);
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly))
        damaged(target);
    // Where the entry's compressed data starts; the position moves on as they are read. The
    // compressed size the directory claims must lie within the archive's bytes from there.
    ZPOS64_T const start = unzGetCurrentFileZStreamPos64(zip.getUnzFile());
    if (start > ZPOS64_T(archive.size) || info.compressedSize > ZPOS64_T(archive.size) - start)
        damaged(target);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        damaged(target);
    auto const share = [&] {
        ZPOS64_T const at = unzGetCurrentFileZStreamPos64(zip.getUnzFile());
        if (info.compressedSize == 0 || at <= start)
            return 0.0;
        return qMin(1.0, double(at - start) / double(info.compressedSize));
    };
    qint64 const limit = budget.limit();
    qint64 written = 0;
    QByteArray buffer(int(CHUNK), '\0');
    for (;;) {
        if (progress)
            progress(share());
        // Never more than a byte past the nearer bound, so an entry refused there costs no more.
        qint64 const room = std::min(maxBytes - written, limit - budget.used);
        qint64 const got = entry.read(buffer.data(), qBound<qint64>(1, room + 1, CHUNK));
        if (got < 0)
            damaged(target);
        if (got == 0)
            break;
        budget.used += got;
        written += got;
        if (written > maxBytes) {
            throw GzipInflater::LimitException(
                tr("I'm sorry. I could not read that file. %1 in it unpacks to more than %2 MB, more than such a "
                   "file holds.")
                    .arg(QFileInfo(target).fileName())
                    .arg(maxBytes / (1024 * 1024)));
        }
        if (budget.used > limit) {
            throw GzipInflater::LimitException(
                tr("I'm sorry. I could not read that file. %1").arg(budget.pastLimit(true)));
        }
        if (file.write(buffer.constData(), got) != got)
            damaged(target);
    }
    entry.close();
    // A damaged entry shows at the end, as a checksum error.
    if (entry.getZipError() != UNZ_OK || !file.flush())
        damaged(target);
}

quint64 littleEndian(QByteArray const& bytes, int at, int size)
{
    quint64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// The bytes of the file at `at`, fewer at its end.
QByteArray readAt(QFile& file, qint64 at, qint64 count)
{
    return file.seek(at) ? file.read(count) : QByteArray();
}

// The entries the archive's directory holds, counted by walking it from its start to the end
// record (as minizip finds them: the last end record in the file's last 65,557 bytes, and the
// ZIP64 one it locates), whatever count the end record claims; more than MAX_ENTRIES are not
// counted on. -1 when the directory does not lead to the end record header by header.
int directoryEntries(QFile& file, qint64 size)
{
    qint64 const tailSize = std::min<qint64>(size, 0xFFFF + 22);
    QByteArray const tail = readAt(file, size - tailSize, tailSize);
    if (tail.size() != tailSize)
        return -1;
    int end = -1;
    for (int i = int(tailSize) - 22; i >= 0 && end < 0; --i) {
        if (tail.at(i) == 'P' && tail.at(i + 1) == 'K' && tail.at(i + 2) == 5 && tail.at(i + 3) == 6)
            end = i;
    }
    if (end < 0)
        return -1;
    qint64 record = size - tailSize + end;
    quint64 directorySize = littleEndian(tail, end + 12, 4);
    if (record >= 20) {
        QByteArray const locator = readAt(file, record - 20, 20);
        if (locator.size() == 20 && locator.startsWith(QByteArray("PK\x06\x07", 4))) {
            quint64 const at = littleEndian(locator, 8, 8);
            QByteArray const zip64 = at < quint64(size) ? readAt(file, qint64(at), 56) : QByteArray();
            if (zip64.size() != 56 || !zip64.startsWith(QByteArray("PK\x06\x06", 4)))
                return -1;
            record = qint64(at);
            directorySize = littleEndian(zip64, 40, 8);
        }
    }
    if (directorySize > quint64(record))
        return -1;
    int count = 0;
    for (qint64 at = record - qint64(directorySize); at != record; ++count) {
        if (count > MAX_ENTRIES)
            return count;
        QByteArray const header = readAt(file, at, 46);
        if (header.size() != 46 || !header.startsWith(QByteArray("PK\x01\x02", 4)))
            return -1;
        at += 46 + qint64(littleEndian(header, 28, 2) + littleEndian(header, 30, 2) + littleEndian(header, 32, 2));
        if (at > record)
            return -1;
    }
    return count;
}

// The folder of an entry's name, its "." parts dropped (entries with ".." are skipped before).
QString folderOf(QString const& name)
{
    QStringList parts;
    for (QString const& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part != QLatin1String("."))
            parts.append(part);
    }
    parts.removeLast();
    return parts.join(QLatin1Char('/'));
}

} // namespace

QStringList deferArchive(QString const& archive, QString const& folder, Parser::CompanionScope& scope,
    Filter const& wanted, Progress const& progress, qint64 maxEntryBytes)
{
    // Kept open for the entries: each is unpacked from the archive that was walked here.
    auto const open = std::make_shared<OpenArchive>(archive);
    QuaZip& zip = open->zip;
    if (!zip.open(QuaZip::mdUnzip))
        return QStringList();
    open->size = open->file.size();
    // The count the directory claims, before a single entry is looked at, and the count it holds.
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip.getUnzFile(), &global) != UNZ_OK)
        return QStringList();
    if (global.number_entry > ZPOS64_T(MAX_ENTRIES))
        tooManyEntries();
    int const held = directoryEntries(open->file, open->size);
    if (held > MAX_ENTRIES)
        tooManyEntries();
    if (held < 0)
        return QStringList();
    if (ZPOS64_T(held) != global.number_entry) {
        throw DataException(
            tr("I'm sorry. I could not read that file. Its directory lists %1 files where its end says %2.")
                .arg(held)
                .arg(global.number_entry),
            0);
    }
    QDir const root(folder);
    QStringList files;
    QList<unz64_file_pos> positions;
    // The wanted entries by file name in lower case (as a file system that ignores case sees
    // them), and the first entry's whole name and folder.
    QHash<QString, QString> names;
    QString firstName;
    QString firstFolder;
    int entries = 0;
    // Nothing is made while the directory is walked.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        if (++entries > MAX_ENTRIES)
            tooManyEntries();
        // The whole name (getCurrentFileName would cut a long one short).
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return QStringList();
        QString const name = fileNameOf(info.name);
        if (name.isEmpty() || (wanted && !wanted(name)))
            continue;
        // Laid out flat, the wanted files must be those of one export: one folder, one of each name.
        QString const entryFolder = folderOf(info.name);
        if (files.isEmpty()) {
            firstName = info.name;
            firstFolder = entryFolder;
        } else if (entryFolder.compare(firstFolder, Qt::CaseInsensitive) != 0) {
            throw DataException(tr("I'm sorry. I could not read that file. It holds more than one export ('%1' and "
                                   "'%2' lie in different folders); import each export on its own.")
                                    .arg(firstName, info.name),
                0);
        }
        QString const key = name.toLower();
        if (names.contains(key)) {
            throw DataException(
                tr("I'm sorry. I could not read that file. It holds two files named '%1', so it is more than one "
                   "export.")
                    .arg(name),
                0);
        }
        names.insert(key, info.name);
        unz64_file_pos position;
        if (unzGetFilePos64(zip.getUnzFile(), &position) != UNZ_OK)
            return QStringList();
        files.append(root.absoluteFilePath(name));
        positions.append(position);
    }
    if (zip.getZipError() != UNZ_OK)
        return QStringList();
    QStringList deferred;
    for (int i = 0; i < files.size(); ++i) {
        unz64_file_pos const position = positions.at(i);
        bool const made = scope.defer(files.at(i),
            [open, position, progress, maxEntryBytes](QString const& path, GzipInflater::Budget& budget) {
                unpackEntry(*open, position, path, budget, maxEntryBytes, progress);
            });
        // A name the system cannot take (too long) gets no file.
        if (made)
            deferred.append(files.at(i));
    }
    return deferred;
}

} // namespace ZipExtraction

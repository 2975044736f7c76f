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
    qint64 unpacked = 0;
};

[[noreturn]] void pastRatio(QString const& message)
{
    throw DataException(message.arg(GzipInflater::LOGGER_FILE_RATIO), 0);
}

// Writes the entry at `position` of the archive into `target`, adding the bytes written to the
// budget and telling `progress` how far into the entry's compressed data it is.
void unpackEntry(OpenArchive& archive, unz64_file_pos position, QString const& target, GzipInflater::Budget& budget,
    Progress const& progress)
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
    // An entry is charged by what it unpacks to against its own compressed size, and the entries
    // together against the archive's size, as a compressed import file is (GzipInflater): entries
    // whose data overlap cannot multiply the archive.
    GzipInflater::Budget const byRatio{std::numeric_limits<qint64>::max(), 0, GzipInflater::LOGGER_FILE_RATIO};
    qint64 const allowance = GzipInflater::allowanceFor(byRatio, qint64(info.compressedSize));
    qint64 const archiveAllowance = GzipInflater::allowanceFor(byRatio, archive.size);
    qint64 written = 0;
    QByteArray buffer(int(CHUNK), '\0');
    for (;;) {
        if (progress)
            progress(share());
        // Never more than a byte past the nearest bound, so an entry refused there costs no more.
        qint64 const room
            = std::min({allowance - written, archiveAllowance - archive.unpacked, budget.limit - budget.used});
        qint64 const got = entry.read(buffer.data(), qBound<qint64>(1, room + 1, CHUNK));
        if (got < 0)
            damaged(target);
        if (got == 0)
            break;
        budget.used += got;
        archive.unpacked += got;
        written += got;
        if (written > allowance) {
            pastRatio(
                tr("I'm sorry. I could not read that file. An entry of it unpacks to more than %1 times its size, "
                   "which no lap timer's export does."));
        }
        if (archive.unpacked > archiveAllowance) {
            pastRatio(tr("I'm sorry. I could not read that file. Its entries unpack to more than %1 times its size, "
                         "which no lap timer's export does."));
        }
        if (budget.used > budget.limit) {
            throw DataException(
                tr("I'm sorry. I could not read that file. It unpacks to more than %1 MB, the most this program imports.")
                    .arg(budget.limit / (1024 * 1024)),
                0);
        }
        if (file.write(buffer.constData(), got) != got)
            damaged(target);
    }
    entry.close();
    // A damaged entry shows at the end, as a checksum error.
    if (entry.getZipError() != UNZ_OK || !file.flush())
        damaged(target);
}

} // namespace

QStringList deferArchive(QString const& archive, QString const& folder, Parser::CompanionScope& scope,
    Filter const& wanted, Progress const& progress)
{
    // Kept open for the entries: each is unpacked from the archive that was walked here.
    auto const open = std::make_shared<OpenArchive>(archive);
    QuaZip& zip = open->zip;
    if (!zip.open(QuaZip::mdUnzip))
        return QStringList();
    open->size = open->file.size();
    // The count the directory claims, before a single entry is looked at.
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip.getUnzFile(), &global) != UNZ_OK)
        return QStringList();
    if (global.number_entry > ZPOS64_T(MAX_ENTRIES))
        tooManyEntries();
    QDir const root(folder);
    QStringList files;
    QHash<QString, unz64_file_pos> positions; // the last entry of each name
    int entries = 0;
    // Nothing is made while the directory is walked: a claim that was too low is caught first.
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
        unz64_file_pos position;
        if (unzGetFilePos64(zip.getUnzFile(), &position) != UNZ_OK)
            return QStringList();
        QString const target = root.absoluteFilePath(name);
        if (!positions.contains(target))
            files.append(target);
        positions.insert(target, position);
    }
    if (zip.getZipError() != UNZ_OK)
        return QStringList();
    QStringList deferred;
    for (QString const& target : files) {
        unz64_file_pos const position = positions.value(target);
        bool const made
            = scope.defer(target, [open, position, progress](QString const& path, GzipInflater::Budget& budget) {
                  unpackEntry(*open, position, path, budget, progress);
              });
        // A name the system cannot take (too long) gets no file.
        if (made)
            deferred.append(target);
    }
    return deferred;
}

} // namespace ZipExtraction

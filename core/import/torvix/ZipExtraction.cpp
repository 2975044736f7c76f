#include "import/torvix/ZipExtraction.h"

#include "import/framework/ImportTexts.h"
#include "model/foundation/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/unzip.h>

namespace ZipExtraction {
namespace {

constexpr qint64 CHUNK = 64 * 1024;

// The entry's path below the folder, or empty when the name is absolute, climbs out of the
// folder or names nothing.
QString relativePath(QString const& name)
{
    if (name.startsWith(QLatin1Char('/')))
        return QString();
    QStringList parts;
    for (QString const& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return QString();
        if (part != QLatin1String("."))
            parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

[[noreturn]] void damaged(QString const& target)
{
    throw DataException(tr("Could not unpack '%1'.").arg(QFileInfo(target).fileName()), 0);
}

// Writes the entry at `position` of the archive into `target`, adding the bytes written to the
// budget.
void unpackEntry(QString const& archive, unz64_file_pos position, QString const& target, GzipInflater::Budget& budget)
{
    QuaZip zip(archive);
    // goToFirstFile marks the archive as having a current entry; the position then moves it.
    if (!zip.open(QuaZip::mdUnzip) || !zip.goToFirstFile() || unzGoToFilePos64(zip.getUnzFile(), &position) != UNZ_OK)
        damaged(target);
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly))
        damaged(target);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        damaged(target);
    QByteArray buffer(int(CHUNK), '\0');
    for (;;) {
        qint64 const got = entry.read(buffer.data(), CHUNK);
        if (got < 0)
            damaged(target);
        if (got == 0)
            break;
        budget.used += got;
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

QStringList deferArchive(QString const& archive, QString const& folder, Parser::CompanionScope& scope)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip))
        return QStringList();
    QDir const root(folder);
    QString const rootPath = QDir::cleanPath(root.absolutePath()) + QLatin1Char('/');
    QStringList files;
    QHash<QString, unz64_file_pos> positions; // the last entry of each name
    int entries = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        if (++entries > MAX_ENTRIES) {
            throw DataException(
                tr("I'm sorry. I could not read that file. It holds more than %1 files.").arg(MAX_ENTRIES), 0);
        }
        QString const name = zip.getCurrentFileName();
        QString const relative = relativePath(name);
        if (relative.isEmpty())
            continue;
        QString const target = QDir::cleanPath(root.absoluteFilePath(relative));
        if (!target.startsWith(rootPath))
            continue;
        if (name.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(target))
                return QStringList();
            continue;
        }
        unz64_file_pos position;
        if (!QDir().mkpath(QFileInfo(target).path()) || unzGetFilePos64(zip.getUnzFile(), &position) != UNZ_OK)
            return QStringList();
        if (!positions.contains(target))
            files.append(target);
        positions.insert(target, position);
    }
    if (zip.getZipError() != UNZ_OK)
        return QStringList();
    QStringList deferred;
    for (QString const& target : files) {
        unz64_file_pos const position = positions.value(target);
        bool const made = scope.defer(target, [archive, position](QString const& path, GzipInflater::Budget& budget) {
            unpackEntry(archive, position, path, budget);
        });
        // A name that is also a folder of the archive gets no file.
        if (made)
            deferred.append(target);
    }
    return deferred;
}

} // namespace ZipExtraction

#include "import/torvix/ZipExtraction.h"

#include "model/foundation/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>

namespace ZipExtraction {
namespace {

QString tr(char const* text)
{
    return QCoreApplication::translate("QObject", text);
}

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

// Copies the current entry into `target`, adding the bytes written to `written`; false when the
// entry cannot be read whole or the file cannot be written.
bool extractEntry(QuaZip& zip, QString const& target, qint64& written, qint64 limit)
{
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray buffer(int(CHUNK), '\0');
    for (;;) {
        qint64 const got = entry.read(buffer.data(), CHUNK);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        written += got;
        if (written > limit) {
            throw DataException(
                tr("I'm sorry. I could not read that file. It unpacks to more than %1 MB, the most this program imports.")
                    .arg(limit / (1024 * 1024)),
                0);
        }
        if (file.write(buffer.constData(), got) != got)
            return false;
    }
    entry.close();
    // A damaged entry shows at the end, as a checksum error.
    return entry.getZipError() == UNZ_OK && file.flush();
}

} // namespace

QStringList extractArchive(QString const& archive, QString const& folder, qint64 limit)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip))
        return QStringList();
    QDir const root(folder);
    QString const rootPath = QDir::cleanPath(root.absolutePath()) + QLatin1Char('/');
    QStringList files;
    QSet<QString> listed;
    qint64 written = 0;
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
        if (!QDir().mkpath(QFileInfo(target).path()) || !extractEntry(zip, target, written, limit))
            return QStringList();
        if (!listed.contains(target)) {
            listed.insert(target);
            files.append(target);
        }
    }
    if (zip.getZipError() != UNZ_OK)
        return QStringList();
    return files;
}

} // namespace ZipExtraction

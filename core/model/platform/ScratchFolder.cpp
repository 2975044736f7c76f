#include "model/platform/ScratchFolder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <unistd.h>

QString const SCRATCH_FOLDER_NAME = QStringLiteral("Temp");

namespace {

bool isPlainFolder(QString const& path)
{
    QFileInfo const info(path);
    return !info.isSymLink() && info.isDir();
}

// Removes a link itself (QFileInfo::isSymLink does not follow it; QFile::remove unlinks the name).
bool removeLink(QString const& path)
{
    QString const target = QFileInfo(path).symLinkTarget();
    qWarning().noquote() << "The scratch folder" << path << "is a link to"
                         << (target.isEmpty() ? QStringLiteral("nothing") : target)
                         << "- the link is removed, what it points to stays, and a folder is made in its place";
    if (QFile::remove(path))
        return true;
    qWarning().noquote() << "Could not remove the link" << path;
    return false;
}

// Every entry of a folder, hidden ones too; links are listed, never followed.
constexpr QDir::Filters ENTRIES = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

// A plain folder with entries in it (which are listed after it).
bool holdsEntries(QString const& path)
{
    QFileInfo const info(path);
    return info.isDir() && !info.isSymLink() && !QDir(path).isEmpty(ENTRIES);
}

// What the system says when the entry is removed now (a link or a file unlinked, a folder removed
// when empty).
QString removalError(QString const& path)
{
    QFileInfo const info(path);
    QByteArray const name = QFile::encodeName(path);
    bool const removed
        = info.isDir() && !info.isSymLink() ? ::rmdir(name.constData()) == 0 : ::unlink(name.constData()) == 0;
    return removed ? QStringLiteral("removed when tried again") : QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool ensureScratchFolder(QString const& path)
{
    if (QFileInfo(path).isSymLink() && !removeLink(path))
        return false;
    if (!isPlainFolder(path))
        QDir().mkpath(path);
    return isPlainFolder(path);
}

bool renewScratchFolder(QString const& path)
{
    QFileInfo const info(path);
    if (info.isSymLink()) {
        if (!removeLink(path))
            return false;
    } else if (info.isDir()) {
        // Entries that are links are removed as links: only plain folders are descended into.
        QDir(path).removeRecursively();
    }
    if (!ensureScratchFolder(path))
        return false;
    QDirIterator left(path, ENTRIES, QDirIterator::Subdirectories);
    if (!left.hasNext())
        return true;
    // Of what stays, an entry that stays on its own account: a file, a link or an empty folder.
    QString entry = left.next();
    while (holdsEntries(entry) && left.hasNext())
        entry = left.next();
    qWarning().noquote() << "The scratch folder" << path << "could not be emptied:" << entry << "stays -"
                         << removalError(entry);
    return false;
}

QString folderNotMadeIn(QString const& path, QString const& reason)
{
    return QCoreApplication::translate("QObject", "I could not make a folder in '%1': %2.").arg(path, reason);
}

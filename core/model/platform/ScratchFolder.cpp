#include "model/platform/ScratchFolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    return ensureScratchFolder(path);
}

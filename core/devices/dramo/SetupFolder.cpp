/*
 * Guards writes into a setup folder: isFolderInPlace checks the folder itself, and
 * replaceSetupFile swaps one file in it without checking that folder.
 */
#include "devices/dramo/SetupFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace DramoSetup {

bool isFolderInPlace(QString const& folder)
{
    QFileInfo const info(QDir(folder).absolutePath());
    if (info.isSymLink() || !info.isDir())
        return false;
    QString const parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    // Only the last path part must be no link: the parent is resolved first, so links further up
    // do not fail the comparison.
    return !parent.isEmpty() && info.canonicalFilePath() == parent + QLatin1Char('/') + info.fileName();
}

bool replaceSetupFile(QString const& path, QByteArray const& bytes, QString* error)
{
    // QSaveFile would write into whatever a link points at.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path)) {
        *error = QCoreApplication::translate("DramoSetup", "The link in its place cannot be removed.");
        return false;
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file until commit(), so leaving early after a short write
    // discards that file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace DramoSetup

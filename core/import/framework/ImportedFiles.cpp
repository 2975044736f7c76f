/*
 * Builds the import's folder paths under the application's data folder; sourceFileFolder joins a
 * checksum to a path after the pattern check has accepted it, and importTemporaryFolder falls back
 * to the system's folder.
 */
#include "import/framework/ImportedFiles.h"

#include "model/platform/ScratchFolder.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

bool isValidSourceFileChecksum(QString const& checksum)
{
    // \z matches at the very end alone, where $ would also accept a trailing line break.
    static QRegularExpression const pattern(QStringLiteral("\\A[0-9A-Za-z_-]{1,128}\\z"));
    return pattern.match(checksum).hasMatch();
}

QString importedFilesFolder()
{
    QString const dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(dataFolder).absoluteFilePath(QStringLiteral("ImportedFiles"));
}

QString importTemporaryFolder()
{
    QString const dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QString const temp = QDir(dataFolder).absoluteFilePath(SCRATCH_FOLDER_NAME);
    return ensureScratchFolder(temp) ? temp : QDir::tempPath();
}

QString sourceFileFolder(QString const& checksum)
{
    if (!isValidSourceFileChecksum(checksum))
        return QString();
    return QDir(importedFilesFolder()).absoluteFilePath(checksum);
}

/*
 * Picks the first candidate path beside the program's folder that exists on disk.
 */
#include "model/platform/ProgramFiles.h"

#include <QDir>
#include <QFileInfo>

QString findBesideProgram(QString const& programFolder, QStringList const& relativePaths, int fallback)
{
    QStringList paths;
    for (QString const& relative : relativePaths)
        paths.append(QDir::cleanPath(programFolder + QLatin1Char('/') + relative));
    for (QString const& path : qAsConst(paths)) {
        if (QFileInfo::exists(path))
            return path;
    }
    // An index outside the list, as when no paths were given, yields an empty string.
    return paths.value(fallback);
}

/*
 * Holds the installed package reader and works out the sample folder. A folder set by setFolder
 * wins; otherwise getFolder searches beside the program again on each call. Folder texts end in a
 * slash, so a file name can be appended directly.
 */
#include "store/engine/SampleData.h"

#include "model/platform/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>

namespace {

SampleData::Reader s_reader;
QString s_folderOverride;

QString withTrailingSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace

namespace SampleData {

void setReader(Reader reader)
{
    s_reader = std::move(reader);
}

Reader const& getReader()
{
    // An empty function until setReader has run, so test it before calling.
    return s_reader;
}

QString fileName(int version)
{
    return QStringLiteral("sampledata%1.jyx").arg(version);
}

QString findFolder(QString const& programFolder)
{
    return withTrailingSlash(findBesideProgram(
        programFolder, {QStringLiteral("../share/pellwick/SampleData"), QStringLiteral("SampleData")}));
}

QString getFolder()
{
    if (!s_folderOverride.isEmpty())
        return s_folderOverride;
    return findFolder(QCoreApplication::applicationDirPath());
}

void setFolder(QString const& folder)
{
    // The empty text is kept apart because withTrailingSlash would turn it into "/", which
    // getFolder would take as an override.
    s_folderOverride = folder.isEmpty() ? QString() : withTrailingSlash(QDir::cleanPath(folder));
}

QString repointToFolder(QString const& path)
{
    // Without a separator both searches give -1, so the name starts at 0 and is the whole path.
    int const cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString const name = path.mid(cut + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return getFolder() + name;
}

} // namespace SampleData

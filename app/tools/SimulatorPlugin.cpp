/*
 * Copies a folder tree into the game's Python folder and then switches one section on in an ini
 * text. install() runs the steps in order: target check, copy, settings; each later step runs only
 * when the one before it succeeded. Errors travel as texts, where an empty one means success. The
 * text editing in enabledSettings() touches no file, so enableQuorvanePlugin() only reads and
 * replaces the file around it.
 */
#include "tools/SimulatorPlugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

namespace SimulatorPlugin {

QString const SECTION = QStringLiteral("[QUORVANEPLUGIN]");
QString const ACTIVE_LINE = QStringLiteral("ACTIVE=1");

QString pluginSourceFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Plugins/assettoCorsa");
}

QString gameSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
           + QStringLiteral("/Assetto Corsa/cfg/python.ini");
}

QString telemetryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Quorvane Data");
}

QString targetFolder(QString const& gameFolder)
{
    return gameFolder + QStringLiteral("/apps/python");
}

namespace {

// Copies the files of one level before descending into its sub-folders. The first error ends the
// whole recursion, and what was copied until then stays in the target.
QString copyFolder(QString const& source, QString const& target, bool replace)
{
    QString const from = source + QLatin1Char('/');
    QString const to = target + QLatin1Char('/');
    QDir const sourceDir(source);
    for (QString const& name : sourceDir.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted)) {
        // QFile::copy() refuses to overwrite, so an existing file has to be removed first. With
        // `replace` off it is skipped without counting as an error.
        if (QFileInfo::exists(to + name)) {
            if (!replace)
                continue;
            if (!QFile::remove(to + name))
                return QStringLiteral("File already exists in destination folder and can't be replaced");
        }
        if (!QFile::copy(from + name, to + name))
            return QStringLiteral("Failed to copy file to destination folder");
    }
    // Without NoDotAndDotDot the recursion would enter "." and ".." as well. mkpath() also
    // succeeds for a folder that exists, so copying over an earlier installation works.
    for (QString const& name : sourceDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted)) {
        if (!QDir().mkpath(to + name))
            return QStringLiteral("Can't create file path in destination folder");
        QString const error = copyFolder(from + name, to + name, replace);
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

bool isSectionHeader(QString const& line)
{
    return line.trimmed().startsWith(QLatin1Char('['));
}

} // namespace

QString recurseAddDir(QString const& source, QString const& target, bool replace)
{
    // A QDir on a missing folder lists no entries, so without this test the copy would do nothing
    // and report success.
    if (!QFileInfo(source).isDir())
        return QStringLiteral("Plugin folder not found: %1").arg(source);
    return copyFolder(source, target, replace);
}

QString enabledSettings(QString const& settings)
{
    // Splitting an empty text yields one empty line, which would end up as a blank line above the
    // section; hence the empty list.
    QStringList lines = settings.isEmpty() ? QStringList() : settings.split(QLatin1Char('\n'));
    // A final line break ends the last line; it does not start another one.
    bool const endsWithBreak = settings.endsWith(QLatin1Char('\n'));
    if (endsWithBreak)
        lines.removeLast();
    // Carriage returns are dropped here because the lines are joined again with plain line feeds.
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    QStringList result;
    bool found = false;
    // Example: "[QUORVANEPLUGIN]", "ACTIVE=0", "[X]" becomes "[QUORVANEPLUGIN]", "ACTIVE=1",
    // "[X]", as the old switch line is jumped over. A second pass gives the same text.
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).contains(SECTION)) {
            result.append(lines.at(i));
            continue;
        }
        found = true;
        result.append(SECTION);
        result.append(ACTIVE_LINE);
        // The line after the header is the switch; another section's header is kept.
        if (i + 1 < lines.size() && !isSectionHeader(lines.at(i + 1)))
            ++i;
    }
    if (!found) {
        // The blank line only separates the section from earlier text; empty settings give just
        // the header, the switch and a final break.
        if (!result.isEmpty())
            result.append(QString());
        result.append(SECTION);
        result.append(ACTIVE_LINE);
    }
    return result.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString enableQuorvanePlugin(QString const& settingsFile)
{
    QFile file(settingsFile);
    if (!file.exists())
        return QCoreApplication::translate("MainDockingWindow", "Assetto Corsa settings file does not exist.");
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QCoreApplication::translate("MainDockingWindow", "Unable to open Assetto Corsa settings file.");
    QTextStream in(&file);
    in.setCodec("UTF-8");
    QString const text = enabledSettings(in.readAll());
    // Closed before the replacement, since an open handle can block the renaming over this file on
    // Windows.
    file.close();

    QSaveFile out(settingsFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return QCoreApplication::translate("MainDockingWindow", "Unable to open Assetto Corsa settings file.");
    QByteArray const bytes = text.toUtf8();
    // A short write returns before commit(), and the destructor of `out` then discards the
    // temporary file.
    if (out.write(bytes) != bytes.size() || !out.commit())
        return QCoreApplication::translate("MainDockingWindow", "Unable to open Assetto Corsa settings file.");
    return QString();
}

InstallResult install(QString const& source, QString const& gameFolder, QString const& settingsFile)
{
    InstallResult result;
    result.target = targetFolder(gameFolder);
    // The folder is not created when missing: its absence is taken to mean that the wrong game
    // folder was chosen.
    if (!QFileInfo(result.target).isDir()) {
        result.copyError = QCoreApplication::translate("MainDockingWindow",
            "The directory that was chosen doesn't have the correct plugin folder. Unable to install plugin.");
        return result;
    }
    result.copyError = recurseAddDir(source, result.target, true);
    // A partly copied plug-in is never switched on.
    if (result.copyError.isEmpty())
        result.settingsError = enableQuorvanePlugin(settingsFile);
    return result;
}

} // namespace SimulatorPlugin

#pragma once
// The telemetry plug-in of the Assetto Corsa simulator: the plug-in folder delivered beside the
// program is copied into the game's "apps/python" folder, and the plug-in's section
// "[QUORVANEPLUGIN]" with "ACTIVE=1" is switched on in the game's "cfg/python.ini".
//
// The settings file is switched on only after every plug-in file was copied, and it is rewritten
// through a QSaveFile: a failed write leaves the old file whole. The main window asks for the
// game's folder and shows the outcome (its menu entry stays disabled in this edition). GUI thread.

#include <QString>
#include <QStringList>

namespace SimulatorPlugin {

// The section of the plug-in and the line that switches it on.
extern QString const SECTION;
extern QString const ACTIVE_LINE;

// "<program folder>/Plugins/assettoCorsa".
QString pluginSourceFolder();
// "<Documents>/Assetto Corsa/cfg/python.ini".
QString gameSettingsFile();
// "<Documents>/Quorvane Data": where the plug-in writes its telemetry.
QString telemetryFolder();
// "<game folder>/apps/python".
QString targetFolder(QString const& gameFolder);

// Copies every file and sub-folder of source into target; empty on success, else the first error.
// A missing source is an error; existing target files are replaced when `replace` is set and
// kept otherwise.
QString recurseAddDir(QString const& source, QString const& target, bool replace);

// The settings text with the plug-in switched on: the line after the section becomes
// "ACTIVE=1" (a section header right after it stays, with "ACTIVE=1" put before it); without the
// section, it is appended after an empty line.
QString enabledSettings(QString const& settings);

// Rewrites the settings file with the plug-in switched on; empty on success, else the reason.
QString enableQuorvanePlugin(QString const& settingsFile);

// The outcome of an installation, for the main window's message boxes.
struct InstallResult
{
    QString copyError;     // empty when every file was copied
    QString settingsError; // empty when the plug-in was switched on; untouched after a copy error
    QString target;        // the folder the plug-in went to
};

// Copies the plug-in into the game folder and, after a complete copy, switches it on.
InstallResult install(QString const& source, QString const& gameFolder, QString const& settingsFile);

} // namespace SimulatorPlugin

/*
 * Checks how the simulator plug-in is copied into a game folder and switched on in the game's ini
 * file. The text edit is tested alone first, then the rewriting of a file, then the installation,
 * which copies and afterwards edits the settings. Errors come back as strings, and an empty one
 * means that nothing was reported. The tests work on small folder trees built in temporary
 * directories, and the last one changes its tree step by step, so its blocks depend on their
 * order.
 */
#include "tools/SimulatorPlugin.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Makes the missing parent folders first. The ASSERT leaves this helper but not the calling test,
// which goes on after a failure. The file is closed, and so flushed, on return.
void writeFile(QString const& path, QByteArray const& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be read gives the same empty array as an empty file, so the tests compare
// with text that is not empty.
QByteArray contents(QString const& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(SimulatorPlugin, SettingsAreSwitchedOn)
{
    struct Case
    {
        char const* what;
        QString before;
        QString after;
    };
    // An ACTIVE line right after the header is replaced; if another header or the end follows, the
    // line is inserted. Without the section, it is appended after a blank line, or without one if
    // the text is empty. A header found inside a line takes over that whole line, so the spaces
    // and the "; ours" go, and \r\n becomes \n.
    Case const cases[] = {
        {"section switched off", "[A]\nX=1\n[QUORVANEPLUGIN]\nACTIVE=0\n[B]\nY=2\n",
         "[A]\nX=1\n[QUORVANEPLUGIN]\nACTIVE=1\n[B]\nY=2\n"},
        {"section followed by another header", "[QUORVANEPLUGIN]\n[B]\nY=2\n",
         "[QUORVANEPLUGIN]\nACTIVE=1\n[B]\nY=2\n"},
        {"no section", "[A]\nX=1\n", "[A]\nX=1\n\n[QUORVANEPLUGIN]\nACTIVE=1\n"},
        {"header as the last line", "[A]\nX=1\n[QUORVANEPLUGIN]", "[A]\nX=1\n[QUORVANEPLUGIN]\nACTIVE=1\n"},
        {"header as the last line with a break", "[QUORVANEPLUGIN]\n", "[QUORVANEPLUGIN]\nACTIVE=1\n"},
        {"header found inside a line", "  [QUORVANEPLUGIN] ; ours\r\nACTIVE=0\r\n", "[QUORVANEPLUGIN]\nACTIVE=1\n"},
        {"empty file", "", "[QUORVANEPLUGIN]\nACTIVE=1\n"},
    };
    for (Case const& c : cases) {
        QString const once = SimulatorPlugin::enabledSettings(c.before);
        EXPECT_EQ(once, c.after) << c.what;
        // A second installation changes nothing more.
        EXPECT_EQ(SimulatorPlugin::enabledSettings(once), once) << c.what;
    }
}

TEST(SimulatorPlugin, SettingsFileIsRewrittenOrTheReasonGiven)
{
    QTemporaryDir dir;
    QString const ini = dir.filePath(QStringLiteral("cfg/python.ini"));
    // Neither the file nor its cfg folder exists yet; writeFile makes both.
    EXPECT_EQ(SimulatorPlugin::enableQuorvanePlugin(ini), QStringLiteral("Assetto Corsa settings file does not exist."));
    writeFile(ini, "[QUORVANEPLUGIN]\nACTIVE=0\n");
    EXPECT_EQ(SimulatorPlugin::enableQuorvanePlugin(ini), QString());
    EXPECT_EQ(contents(ini), QByteArray("[QUORVANEPLUGIN]\nACTIVE=1\n"));
    // A folder under the ini name passes the check for existence but cannot be opened as a file,
    // which leads to the other message.
    QDir().mkpath(dir.filePath(QStringLiteral("folder.ini")));
    EXPECT_EQ(SimulatorPlugin::enableQuorvanePlugin(dir.filePath(QStringLiteral("folder.ini"))),
              QStringLiteral("Unable to open Assetto Corsa settings file."));
}

TEST(SimulatorPlugin, InstallCopiesEverythingThenSwitchesOn)
{
    QTemporaryDir dir;
    QString const source = dir.filePath(QStringLiteral("Plugins/assettoCorsa"));
    // The source has files at three depths, so the copy must take loose files as well as nested
    // folders.
    writeFile(source + QStringLiteral("/QuorvanePlugin/QuorvanePlugin.py"), "print('v2')\n");
    writeFile(source + QStringLiteral("/QuorvanePlugin/lib/helper.py"), "x = 1\n");
    writeFile(source + QStringLiteral("/README"), "read me\n");
    QString const game = dir.filePath(QStringLiteral("assettocorsa"));
    QString const python = game + QStringLiteral("/apps/python");
    // An older copy is already in place, and install has to replace it.
    writeFile(python + QStringLiteral("/QuorvanePlugin/QuorvanePlugin.py"), "print('v1')\n");
    QString const ini = dir.filePath(QStringLiteral("Documents/Assetto Corsa/cfg/python.ini"));
    // ACTIVE=1 in another section must not pass for the plug-in's own setting.
    writeFile(ini, "[OTHER]\nACTIVE=1\n");

    // The second round meets the files and settings of the first and must end in the same state,
    // without a second section or another blank line.
    for (int round = 0; round < 2; ++round) {
        SimulatorPlugin::InstallResult const result = SimulatorPlugin::install(source, game, ini);
        EXPECT_EQ(result.copyError, QString());
        EXPECT_EQ(result.settingsError, QString());
        EXPECT_EQ(result.target, python);
        EXPECT_EQ(contents(python + QStringLiteral("/QuorvanePlugin/QuorvanePlugin.py")), QByteArray("print('v2')\n"));
        EXPECT_EQ(contents(python + QStringLiteral("/QuorvanePlugin/lib/helper.py")), QByteArray("x = 1\n"));
        EXPECT_EQ(contents(python + QStringLiteral("/README")), QByteArray("read me\n"));
        EXPECT_EQ(contents(ini), QByteArray("[OTHER]\nACTIVE=1\n\n[QUORVANEPLUGIN]\nACTIVE=1\n"));
    }
}

TEST(SimulatorPlugin, FailedOrImpossibleCopiesLeaveTheSettingsAlone)
{
    QTemporaryDir dir;
    QString const ini = dir.filePath(QStringLiteral("python.ini"));
    writeFile(ini, "[A]\n");
    QString const game = dir.filePath(QStringLiteral("game"));

    // Not a game folder.
    SimulatorPlugin::InstallResult result = SimulatorPlugin::install(dir.filePath(QStringLiteral("src")), game, ini);
    // The source folder does not exist yet either, so this message also shows that the game folder
    // is checked first.
    EXPECT_EQ(result.copyError, QStringLiteral(
        "The directory that was chosen doesn't have the correct plugin folder. Unable to install plugin."));

    // No plug-in beside the program.
    QDir().mkpath(game + QStringLiteral("/apps/python"));
    result = SimulatorPlugin::install(dir.filePath(QStringLiteral("missing")), game, ini);
    EXPECT_TRUE(result.copyError.startsWith(QStringLiteral("Plugin folder not found"))) << result.copyError.toStdString();
    EXPECT_EQ(contents(ini), QByteArray("[A]\n"));

    // A sub-folder that cannot be made because a file holds its name.
    QString const source = dir.filePath(QStringLiteral("src"));
    writeFile(source + QStringLiteral("/QuorvanePlugin/a.py"), "a\n");
    writeFile(game + QStringLiteral("/apps/python/QuorvanePlugin"), "a file in the way");
    result = SimulatorPlugin::install(source, game, ini);
    EXPECT_EQ(result.copyError, QStringLiteral("Can't create file path in destination folder"));
    // An empty settingsError does not prove that the plug-in was switched on: after a failed copy
    // the settings are not touched, as the unchanged ini file shows.
    EXPECT_EQ(result.settingsError, QString());
    EXPECT_EQ(contents(ini), QByteArray("[A]\n"));

    // Without replacing, existing files stay.
    QFile::remove(game + QStringLiteral("/apps/python/QuorvanePlugin"));
    writeFile(game + QStringLiteral("/apps/python/QuorvanePlugin/a.py"), "old\n");
    // With false, a file that already exists is skipped without an error, whereas install
    // overwrites it.
    EXPECT_EQ(SimulatorPlugin::recurseAddDir(source, game + QStringLiteral("/apps/python"), false), QString());
    EXPECT_EQ(contents(game + QStringLiteral("/apps/python/QuorvanePlugin/a.py")), QByteArray("old\n"));
}

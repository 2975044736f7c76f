// Every icon the windows name is in the program's compiled-in resources. The test builds the
// main window as the program does, so the libraries the program loads are loaded, and in a
// release build (static libraries, whose resources are linked into each program as objects) it
// sees what the release program has.

#include "support_MainWindowFixture.h"

#include "TestSupport.h"

#include "model/platform/Icons.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

struct NamedIcons
{
    // Names given to getIcon ("add" for ":/add.png", ":/add16.png" or ":/add32.png").
    QSet<QString> names;
    // Resource paths written out (":/add16.png").
    QSet<QString> paths;
};

// The icon names and resource paths the sources of the application write as literals; names
// built at run time (country flags, driver icons) are not literals and are left out.
NamedIcons namedIcons(QDir const& sources)
{
    static QRegularExpression const byName(
        QStringLiteral("getIcon\\((?:QStringLiteral\\()?\"([^\"%]+)\"\\)"));
    static QRegularExpression const byPath(QStringLiteral("\"(:/[^\"%]+\\.(?:png|gif))\""));
    NamedIcons icons;
    QDirIterator files(sources.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString const text = QString::fromUtf8(file.readAll());
        for (auto match = byName.globalMatch(text); match.hasNext();)
            icons.names.insert(match.next().captured(1));
        for (auto match = byPath.globalMatch(text); match.hasNext();)
            icons.paths.insert(match.next().captured(1));
    }
    return icons;
}

} // namespace

using WindowIcons = pellwick::test::MainWindowFixture;

TEST_F(WindowIcons, EveryIconTheWindowsNameIsInTheResources)
{
    QDir const sources(pellwick::test::testDataPath(QStringLiteral("../../app")));
    ASSERT_TRUE(sources.exists());
    NamedIcons const icons = namedIcons(sources);
    // The scan finds the windows' icons at all (the main window's toolbar alone names dozens).
    ASSERT_GT(icons.names.size() + icons.paths.size(), 40);
    pellwick::test::OffscreenMessages messages;
    auto const window = makeWindow(MainWindowViews::standard());
    for (QString const& name : icons.names)
        EXPECT_FALSE(getIconIfPresent(name).isNull()) << name.toStdString();
    for (QString const& path : icons.paths)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}

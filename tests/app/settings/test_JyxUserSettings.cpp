// Per-user settings: the user's group, the stored forms of lists, filters and tabs, the language,
// the colour scheme and the video file dialog.

#include "support_SettingsFixture.h"

#include "TestSupport.h"

#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "settings/settingnames.h"

#include "model/foundation/TextUtilities.h"

#include <QApplication>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using JyxUserSettingsTest = SettingsFixture;

// The offscreen platform reports that it cannot pass on a dialog's size hints; nothing else may
// be reported while a file dialog is shown.
void expectOnlySizeHintNotes(pellwick::test::MessageCatcher const& catcher)
{
    // An empty list passes as well, so a platform that stays silent is accepted.
    for (QString const& problem : catcher.problems())
        EXPECT_EQ(problem, QStringLiteral("This plugin does not support propagateSizeHints()"));
}

// Being logged in means being stored as the most recent user, which selects the group that later
// JyxUserSettings handles open. The id alone is enough here; the token and the other fields stay
// empty.
void logIn(char const* id)
{
    JyxSettings::setMostRecentUser(
        JyxSettings::User(QString::fromLatin1(id), QString(), QString(), QPixmap(), QString(), QDateTime(), QString()));
}

TEST_F(JyxUserSettingsTest, ValuesLandInTheGroupOfTheMostRecentUser)
{
    // Nobody is logged in yet, so the value goes into the guest group.
    JyxUserSettings::setGridVisibility(true);
    EXPECT_TRUE(QSettings().value("EDITION_5/guest/GraphsGrids").toBool());

    logIn("u1");
    // The new user's group has no entry, so the default applies; the guest's value must not show
    // through.
    EXPECT_FALSE(JyxUserSettings::getGridVisibility());
    JyxUserSettings::setCurrentGraphTabIndex(4);
    EXPECT_EQ(QSettings().value("EDITION_5/u1/GraphsCurrentTabIndex").toInt(), 4);
    // A handle keeps the group it opened with.
    JyxUserSettings handle;
    JyxSettings::logout();
    // The group is chosen when the handle is made. Logging out affects handles opened later, not
    // this one, so long-lived handles keep writing to the former user.
    EXPECT_EQ(handle.group(), QStringLiteral("EDITION_5/u1"));
    // Back in the guest group the earlier value is still there, while the tab index 4 stored for
    // u1 is not visible and reads as 0.
    EXPECT_TRUE(JyxUserSettings::getGridVisibility());
    EXPECT_EQ(JyxUserSettings::getCurrentGraphTabIndex(), 0);
}

// A user's group is named like the user's store file (userNamePart): one plain group of the edition
// group, whatever the id holds.
TEST_F(JyxUserSettingsTest, TheGroupOfAnyUserIdIsTheUsersNamePiece)
{
    // The ids are awkward as group names: a slash would open a nested group, ".." looks like a
    // parent folder, and the third is "été" in UTF-8, which is why this test does not use logIn().
    for (char const* id : {"a/b", "..", "\xc3\xa9t\xc3\xa9", "me@example.org"}) {
        SCOPED_TRACE(id);
        QString const part = userNamePart(QString::fromUtf8(id));
        JyxSettings::setMostRecentUser(
            JyxSettings::User(QString::fromUtf8(id), QString(), QString(), QPixmap(), QString(), QDateTime(), QString()));
        EXPECT_EQ(JyxUserSettings::currentUserGroup(), part);
        EXPECT_EQ(JyxUserSettings().group(), QStringLiteral("EDITION_5/") + part);
        JyxUserSettings::setCurrentGraphTabIndex(3);
        // Reading by full path through a plain QSettings proves that the name piece is one group
        // directly below the edition.
        EXPECT_EQ(QSettings().value(QStringLiteral("EDITION_5/%1/GraphsCurrentTabIndex").arg(part)).toInt(), 3);
    }
    QSettings raw;
    raw.beginGroup(QStringLiteral("EDITION_5"));
    // Had "a/b" been used as it is, the edition would now hold a group "a" with "b" inside it.
    EXPECT_FALSE(raw.childGroups().contains(QStringLiteral("a")));
    EXPECT_FALSE(raw.childGroups().contains(QStringLiteral("..")));
}

TEST_F(JyxUserSettingsTest, CopyGivesANewUserTheGuestsSettings)
{
    JyxUserSettings::setDeltaInverted(true);
    JyxUserSettings::setLastSelectedRunIds({3, 4});
    // An empty id stands for the guest. Nobody is logged in during the copy, so it works by the
    // ids given and not by the current user.
    JyxUserSettings::copy(QString(), QStringLiteral("u1"));
    logIn("u1");
    EXPECT_TRUE(JyxUserSettings::isDeltaInverted());
    // A list is stored as a count plus nested entries, so this also checks that the copy reaches
    // below the top level of the group.
    EXPECT_EQ(JyxUserSettings::getLastSelectedRunIds(), QList<int>({3, 4}));
}

TEST_F(JyxUserSettingsTest, ColumnWidthsAreFilledUpWithTheDefault)
{
    // The first argument is the number of columns wanted, the second the width for those without a
    // stored value; with nothing stored, all three are 80.
    EXPECT_EQ(JyxUserSettings::getRunSelectionColumnWidths(3, 80), QList<int>({80, 80, 80}));
    JyxUserSettings::setRunSelectionColumnWidths({10, 20, 30});
    EXPECT_EQ(JyxUserSettings::getRunSelectionColumnWidths(5, 100), QList<int>({10, 20, 30, 100, 100}));
    JyxUserSettings::setRunSelectionColumnWidths({1, 2, 3, 4, 5, 6, 7});
    // The column count is a minimum, not a limit: seven stored widths come back as seven although
    // five were asked for. Callers must cope with a longer list.
    EXPECT_EQ(JyxUserSettings::getRunSelectionColumnWidths(5, 100), QList<int>({1, 2, 3, 4, 5, 6, 7}));
    JyxUserSettings::setRunSelectionColumnWidths({42});
    EXPECT_EQ(JyxUserSettings::getRunSelectionColumnWidths(2, 100), QList<int>({42, 100}));
    JyxUserSettings::setRunSelectionColumnWidths({});
    // An empty list removes the key instead of storing an empty value, so the next read starts
    // from the defaults again.
    EXPECT_FALSE(JyxUserSettings().contains(RUN_SELECTION_COLUMN_WIDTHS));
    EXPECT_EQ(JyxUserSettings::getRunSelectionColumnWidths(2, 100), QList<int>({100, 100}));

    JyxUserSettings::setCurrentValuesColumnWidths({7, 8});
    // The key text is part of the stored format. Spelling it differently would make the program
    // overlook widths already saved.
    EXPECT_EQ(QSettings().value("EDITION_5/guest/CurrentValuesColumnWithds").toList().size(), 2);
    EXPECT_EQ(JyxUserSettings::getCurrentValuesColumnWidths(3, 5), QList<int>({7, 8, 5}));
}

// Id lists read back from the file itself: the count under the key, one "id" entry each.
TEST_F(JyxUserSettingsTest, IdListsRoundTripThroughTheFile)
{
    EXPECT_TRUE(JyxUserSettings::getIdsFrom(QStringLiteral("NeverWritten")).isEmpty());
    JyxUserSettings::setLastSelectedLapIds({5, 3, 9});
    // Entries are numbered from 1, so for 5, 3, 9 the key itself holds the count 3 and entry 2
    // holds the id 3.
    EXPECT_TRUE(settingsFileBytes().contains("guest\\LastSelectedLaps=3"));
    EXPECT_TRUE(settingsFileBytes().contains("guest\\LastSelectedLaps\\2\\id=3"));
    EXPECT_EQ(JyxUserSettings::getLastSelectedLapIds(), QList<int>({5, 3, 9}));

    // A shorter list leaves no entries of the longer one.
    JyxUserSettings::setLastSelectedLapIds({8});
    EXPECT_EQ(JyxUserSettings::getLastSelectedLapIds(), QList<int>({8}));
    // Writing one id over three must delete entries 2 and 3, not merely lower the count, or old
    // ids would linger in the file.
    EXPECT_FALSE(settingsFileBytes().contains("LastSelectedLaps\\3\\id"));

    JyxUserSettings::writeIdsTo({}, QStringLiteral("Empty"));
    QSettings raw;
    // An empty list is still written: both the count under the key and the array's own size are 0.
    EXPECT_EQ(raw.value("EDITION_5/guest/Empty").toInt(), 0);
    EXPECT_EQ(raw.value("EDITION_5/guest/Empty/size").toInt(), 0);
    EXPECT_TRUE(JyxUserSettings::getIdsFrom(QStringLiteral("Empty")).isEmpty());

    // Selected and expanded runs are stored under separate keys, so writing the second list must
    // not disturb the first.
    JyxUserSettings::setLastSelectedRunIds({1, 2});
    JyxUserSettings::setLastExpandedRunIds({2});
    EXPECT_EQ(JyxUserSettings::getLastSelectedRunIds(), QList<int>({1, 2}));
    EXPECT_EQ(JyxUserSettings::getLastExpandedRunIds(), QList<int>({2}));
}

TEST_F(JyxUserSettingsTest, FiltersAndSortingRoundTrip)
{
    // The map key is the column and the list holds its filter values. QMap sorts by key, so
    // columns written as 4, 1 are read as 1, 4.
    QMap<int, QList<QVariant>> const filters{{4, {QStringLiteral("Kart"), QStringLiteral("Car")}}, {1, {7}}};
    JyxUserSettings::setRunSelectionFilters(filters);
    QMap<int, QList<QVariant>> read = JyxUserSettings::getRunSelectionFilters();
    ASSERT_EQ(read.keys(), QList<int>({1, 4}));
    // Compared as a number because the ini file keeps text, so the variant read back need not be
    // of type int.
    EXPECT_EQ(read.value(1).value(0).toInt(), 7);
    EXPECT_EQ(read.value(4), QList<QVariant>({QStringLiteral("Kart"), QStringLiteral("Car")}));
    JyxUserSettings::setRunSelectionFilters({{2, {QStringLiteral("x")}}});
    // Setting filters replaces the whole map; columns 1 and 4 must be gone, not merged with column
    // 2.
    EXPECT_EQ(JyxUserSettings::getRunSelectionFilters().keys(), QList<int>({2}));

    // The order of the pairs carries meaning and is not by column: 3 comes before 0 and must come
    // back that way.
    QList<QPair<int, Qt::SortOrder>> const sorting{{3, Qt::DescendingOrder}, {0, Qt::AscendingOrder}};
    JyxUserSettings::setRunSelectionSorting(sorting);
    EXPECT_EQ(JyxUserSettings::getRunSelectionSorting(), sorting);
    EXPECT_EQ(JyxUserSettings().value(RUN_SELECTION_SORTING).toInt(), 2);
}

TEST_F(JyxUserSettingsTest, GraphTabsAreTheGroupsStartingWithTheirPrefix)
{
    EXPECT_EQ(JyxUserSettings::getGraphTabPrefix(3), QStringLiteral("GraphSettings_3"));
    EXPECT_EQ(JyxUserSettings::getXYPlotTabPrefix(12), QStringLiteral("XYPlotSettings_12"));
    {
        JyxUserSettings settings;
        // Two of these count as graph tabs. "GraphSettingsX" does, since the prefix is compared
        // without the underscore and number; "graphSettings_1" does not, since case matters.
        for (char const* group : {"GraphSettings_0", "GraphSettingsX", "graphSettings_1", "XYPlotSettings_0"})
            settings.setValue(QString::fromLatin1(group) + "/Name", "tab");
    }
    EXPECT_EQ(JyxUserSettings::getGraphTabCount(), 2);
    JyxUserSettings::clearGraphTabSettings();
    EXPECT_EQ(JyxUserSettings::getGraphTabCount(), 0);
    QStringList groups = JyxUserSettings().childGroups();
    groups.sort();
    // TrackCountryFilter was not set by this test; opening a user group writes it. Capital letters
    // sort before small ones, which puts "graphSettings_1" last.
    EXPECT_EQ(groups, QStringList({"TrackCountryFilter", "XYPlotSettings_0", "graphSettings_1"}));
}

TEST_F(JyxUserSettingsTest, XYPlotTabEntries)
{
    QString const tab = JyxUserSettings::getXYPlotTabPrefix(1);
    // A tab without entries reads as on power, with -1 for no channel.
    EXPECT_TRUE(JyxUserSettings::isXYPlotOnPower(tab));
    EXPECT_EQ(JyxUserSettings::getXYPlotXChannelId(tab), -1);
    JyxUserSettings::setXYPlotXChannelId(tab, 12);
    JyxUserSettings::setXYPlotYChannelId(tab, 13);
    JyxUserSettings::setXYPlotOnPower(tab, false);
    QSettings raw;
    // The prefix serves as a group of its own inside the user's group, so each tab number keeps
    // separate entries; tab 2 below still shows its default.
    EXPECT_EQ(raw.value("EDITION_5/guest/XYPlotSettings_1/XChannel").toInt(), 12);
    EXPECT_EQ(raw.value("EDITION_5/guest/XYPlotSettings_1/YChannel").toInt(), 13);
    EXPECT_FALSE(JyxUserSettings::isXYPlotOnPower(tab));
    EXPECT_TRUE(JyxUserSettings::isXYPlotOnPower(JyxUserSettings::getXYPlotTabPrefix(2)));
}

TEST_F(JyxUserSettingsTest, DefaultsOfAFreshGroup)
{
    EXPECT_EQ(JyxUserSettings::getRunSelectionWindowSize(), QSize(750, 370));
    // The time for never synchronized is midnight of 1 January 1970 in local time, not UTC, and it
    // is a valid date, so testing isValid() does not reveal that no sync has happened.
    EXPECT_EQ(JyxUserSettings::getLastSuccessfulSyncTime(), QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime));
    EXPECT_TRUE(JyxUserSettings::getLastSuccessfulSyncTime().isValid());
    // This default comes from the caller, not from the settings.
    EXPECT_EQ(JyxUserSettings::getCurrentValuesDifferenceColumnWidth(66), 66);
    EXPECT_EQ(JyxUserSettings::getColorScheme(), ColorScheme::COLOR_SCHEME_DARK);
    EXPECT_EQ(JyxUserSettings::getLastVideoDir(), QDir::homePath());
    EXPECT_TRUE(JyxUserSettings::getMinMaxMinSelected());
    EXPECT_FALSE(JyxUserSettings::getMinMaxAvgSelected());
    EXPECT_TRUE(JyxUserSettings::getShowOnlyUsedTracks());
    EXPECT_TRUE(JyxUserSettings::isTrackMapVisible());

    JyxUserSettings::setRunSelectionWindowSize(QSize(800, 400));
    EXPECT_EQ(JyxUserSettings::getRunSelectionWindowSize(), QSize(800, 400));
}

TEST_F(JyxUserSettingsTest, ColorSchemeStoredAsDarkOrLight)
{
    // Light is stored first because dark is the default: reading dark afterwards then proves that
    // it was written.
    JyxUserSettings::setColorScheme(ColorScheme::COLOR_SCHEME_LIGHT);
    EXPECT_EQ(JyxUserSettings::getColorScheme(), ColorScheme::COLOR_SCHEME_LIGHT);
    JyxUserSettings::setColorScheme(ColorScheme::COLOR_SCHEME_DARK);
    EXPECT_EQ(JyxUserSettings::getColorScheme(), ColorScheme::COLOR_SCHEME_DARK);
    // Any other scheme is stored as light.
    JyxUserSettings::setColorScheme(ColorScheme(Qt::black, Qt::white, Qt::red, Qt::green, Qt::gray));
    EXPECT_EQ(JyxUserSettings::getColorScheme(), ColorScheme::COLOR_SCHEME_LIGHT);
}

TEST_F(JyxUserSettingsTest, LanguageMatchesTheSupportedLocales)
{
    struct Case
    {
        // A variant, because the key may hold a locale name or, in older data, a QLocale object.
        QVariant stored;
        char const* expected;
    };
    // The language decides and the country is ignored: de_AT gives de_DE and fr_CA gives fr_FR. An
    // unsupported language such as Japanese falls back to en_GB.
    Case const cases[] = {
        {QStringLiteral("de_AT"), "de_DE"},
        {QStringLiteral("de_DE"), "de_DE"},
        {QStringLiteral("ja_JP"), "en_GB"},
        {QStringLiteral("en_US"), "en_GB"},
        {QStringLiteral("fr_CA"), "fr_FR"},
        {QStringLiteral("sv_SE"), "sv_SE"},
        // Older data kept the locale itself.
        {QVariant::fromValue(QLocale(QLocale::Danish, QLocale::Denmark)), "da_DK"},
        {QVariant::fromValue(QLocale(QLocale::Dutch, QLocale::Belgium)), "nl_NL"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.expected);
        // Writes the key directly instead of calling setLanguageLocale(), so that forms the setter
        // would not produce can be read too.
        JyxUserSettings().setValue(LANGUAGE, c.stored);
        EXPECT_EQ(JyxUserSettings::getLanguageLocale().name().toStdString(), c.expected);
    }
}

TEST_F(JyxUserSettingsTest, SettingTheLanguageSwitchesTheApplication)
{
    QList<QLocale> switched;
    // The switcher belongs to the class, not to a handle, and this one refers to a local list. It
    // has to be taken out before the test ends, or a later language change would write to a list
    // that no longer exists.
    JyxUserSettings::setLanguageSwitcher([&](QLocale const& locale) { switched.append(locale); });
    JyxUserSettings::setLanguageLocale(QLocale(QLocale::Polish, QLocale::Poland));
    JyxUserSettings::setLanguageSwitcher(nullptr);
    EXPECT_EQ(JyxUserSettings().value(LANGUAGE).toString(), QStringLiteral("pl_PL"));
    // Exactly one call is expected, and the check must stop the test on an empty list, since
    // first() needs an element.
    ASSERT_EQ(switched.size(), 1);
    EXPECT_EQ(switched.first().name(), QStringLiteral("pl_PL"));
    // Without a switcher the language is only stored.
    JyxUserSettings::setLanguageLocale(QLocale(QLocale::Italian, QLocale::Italy));
    EXPECT_EQ(JyxUserSettings::getLanguageLocale().name(), QStringLiteral("it_IT"));
}

// The country filter of earlier versions was a filter array; the countries of the first entry of
// column 0 become the new array.
TEST_F(JyxUserSettingsTest, CountryFilterOfEarlierVersionsIsConverted)
{
    // The edition is already at layout 2, while the group of u1 has no version key and so counts
    // as old. Entry 1 filters column 2 and is passed over, entry 2 is the first for column 0, and
    // entry 3 comes too late to be used.
    writeSettingsFile("[EDITION_5]\n"
                      "JyxSettingsVersion=2\n"
                      "u1\\TrackCountryFilter\\size=3\n"
                      "u1\\TrackCountryFilter\\1\\FilterColumn=2\n"
                      "u1\\TrackCountryFilter\\1\\FilterVariants=13\n"
                      "u1\\TrackCountryFilter\\2\\FilterColumn=0\n"
                      "u1\\TrackCountryFilter\\2\\FilterVariants="
                      + QByteArray::number(QLocale::Germany) + ", abc, " + QByteArray::number(QLocale::Denmark)
                      + ", 100000\n"
                      "u1\\TrackCountryFilter\\3\\FilterColumn=0\n"
                      "u1\\TrackCountryFilter\\3\\FilterVariants=1\n"
                      "MostRecentUser\\UserVersion=2\n"
                      "MostRecentUser\\UserId=u1\n");
    // Of the four values in entry 2, "abc" is no number and 100000 is no country, so both are
    // dropped and Germany and Denmark remain in their order.
    EXPECT_EQ(JyxUserSettings::getTrackCountryFilters(), QList<QLocale::Country>({QLocale::Germany, QLocale::Denmark}));
    QSettings raw;
    EXPECT_EQ(raw.value("EDITION_5/u1/version").toInt(), 1);
    // The new array has two entries where the old one had three, so the old third entry must be
    // deleted and not left behind the new size.
    EXPECT_EQ(raw.value("EDITION_5/u1/TrackCountryFilter/size").toInt(), 2);
    EXPECT_FALSE(raw.contains("EDITION_5/u1/TrackCountryFilter/3/FilterColumn"));

    // The conversion runs once: a filter set afterwards stays.
    JyxUserSettings::setTrackCountryFilters({QLocale::Italy});
    // The stored version 1 keeps the conversion from running again and replacing this choice.
    EXPECT_EQ(JyxUserSettings::getTrackCountryFilters(), QList<QLocale::Country>({QLocale::Italy}));

    // A group that never had a filter gets an empty one.
    JyxSettings::logout();
    EXPECT_TRUE(JyxUserSettings::getTrackCountryFilters().isEmpty());
    // Reading the filter was enough to open the guest group and mark it as converted. The plain
    // handle made earlier sees this because QSettings objects on the same file share their data
    // within a process.
    EXPECT_EQ(raw.value("EDITION_5/guest/version").toInt(), 1);
    EXPECT_EQ(raw.value("EDITION_5/guest/TrackCountryFilter/size").toInt(), 0);
}

TEST_F(JyxUserSettingsTest, FoldersAreStoredOnlyWhenTheyExist)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Neither a missing folder nor an empty path is stored, so all three getters still answer with
    // the home folder.
    JyxUserSettings::setLastVideoDir(dir.path() + "/missing");
    JyxUserSettings::setCopyRunDataToDir(QString());
    JyxUserSettings::setLastExportDirectory(dir.path() + "/missing");
    EXPECT_EQ(JyxUserSettings::getLastVideoDir(), QDir::homePath());
    EXPECT_EQ(JyxUserSettings::getCopyRunDataToDir(), QDir::homePath());
    EXPECT_EQ(JyxUserSettings::getLastExportDirectory(), QDir::homePath());
    JyxUserSettings::setLastVideoDir(dir.path());
    JyxUserSettings::setCopyRunDataToDir(dir.path());
    JyxUserSettings::setLastExportDirectory(dir.path());
    EXPECT_EQ(JyxUserSettings::getLastVideoDir(), dir.path());
    EXPECT_EQ(JyxUserSettings::getCopyRunDataToDir(), dir.path());
    EXPECT_EQ(JyxUserSettings::getLastExportDirectory(), dir.path());

    // A stored export folder that is gone since: the home folder again.
    QString const gone = dir.path() + "/gone";
    // The folder has to exist while it is being set, or the setter would skip it and the check
    // below would pass without testing the getter, which looks at the folder again on reading.
    ASSERT_TRUE(QDir().mkpath(gone));
    JyxUserSettings::setLastExportDirectory(gone);
    ASSERT_TRUE(QDir(gone).removeRecursively());
    EXPECT_EQ(JyxUserSettings::getLastExportDirectory(), QDir::homePath());
}

// The dialog opens in the folder of the current video when it exists, else in the last video
// folder; a cancelled dialog returns a null path and stores nothing.
TEST_F(JyxUserSettingsTest, VideoDialogStartFolderAndCancel)
{
    QTemporaryDir last, current;
    ASSERT_TRUE(last.isValid() && current.isValid());
    JyxUserSettings::setLastVideoDir(last.path());

    struct Case
    {
        QString currentPath;
        QString expectedFolder;
    };
    // In the second case the parent folder "deleted" does not exist, so the dialog falls back to
    // the last video folder, just as it does without a current video. The clip itself need not
    // exist, as the first case shows.
    Case const cases[] = {
        {current.filePath("clip.mp4"), current.path()},
        {current.filePath("deleted/clip.mp4"), last.path()},
        {QString(), last.path()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.currentPath.toStdString());
        QString openedIn;
        QTimer timer;
        timer.setInterval(10);
        // getVideoPath() does not return while its dialog is open, so the test has to act from
        // inside the dialog's event loop. The timer repeats, and ticks that come before the dialog
        // is up find no modal widget and do nothing.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                // The folder is noted before the dialog is rejected, while the dialog is still
                // there to ask.
                openedIn = dialog->directory().absolutePath();
                dialog->reject();
            }
        });
        timer.start();
        pellwick::test::MessageCatcher catcher;
        QString const path = JyxUserSettings::getVideoPath(nullptr, c.currentPath);
        expectOnlySizeHintNotes(catcher);
        EXPECT_TRUE(path.isNull());
        EXPECT_EQ(openedIn, c.expectedFolder);
    }
    // The first case opened in the other folder, yet cancelling must leave the remembered one
    // unchanged.
    EXPECT_EQ(JyxUserSettings::getLastVideoDir(), last.path());
}

TEST_F(JyxUserSettingsTest, ChosenVideoRemembersItsFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString const video = dir.filePath("clip.mp4");
    // Creates an empty file, so that the dialog has an existing one to choose; its content plays
    // no part.
    QFile file(video);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialog->selectFile(video);
            // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call
            // is virtual, so the file dialog's own handling of the selection still runs.
            static_cast<QDialog*>(dialog)->accept();
        }
    });
    timer.start();
    pellwick::test::MessageCatcher catcher;
    EXPECT_EQ(JyxUserSettings::getVideoPath(nullptr, QString()), video);
    expectOnlySizeHintNotes(catcher);
    // Accepting stores the folder of the chosen file, not the file's path, as the start for the
    // next dialog.
    EXPECT_EQ(JyxUserSettings::getLastVideoDir(), dir.path());
}

} // namespace

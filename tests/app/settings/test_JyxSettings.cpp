// Application settings: where they live, the migrations of older layouts, the mode, the update
// bookkeeping, consent, copying and the reset to defaults.

#include "support_SettingsFixture.h"

#include "TestSupport.h"

#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "settings/settingnames.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <sys/stat.h>

namespace {

using JyxSettingsTest = SettingsFixture;

TEST_F(JyxSettingsTest, LivesInTheNativeIniFileOfTheApplication)
{
    // On Unix the native format stores settings as organization folder plus application name, so
    // setting the application name here fixes the last part of the path expected below.
    QCoreApplication::setApplicationName(QStringLiteral("Pellwick"));
    JyxSettings settings;
    // The file a default QSettings of the application uses.
    EXPECT_EQ(settings.fileName(), QSettings().fileName());
    EXPECT_EQ(QDir::cleanPath(settings.fileName()),
              QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                              + QStringLiteral("/Pellwick/Pellwick.conf")));
    // A new handle already stands inside the edition group. Keys set through it get that prefix in
    // the file, which is why the other tests read the file back through a plain QSettings with
    // full "EDITION_5/..." paths.
    EXPECT_EQ(settings.group(), QStringLiteral("EDITION_5"));
}

// The file may hold the lap timers' pass codes: the user's alone (0600), whether the program makes
// it or finds it readable by everyone, and whatever the umask.
TEST_F(JyxSettingsTest, FileIsReadableByTheUserAlone)
{
    // With umask 022 a file created the ordinary way would get 0666 & ~022 = 0644, so a result of
    // 0600 cannot come from the umask. The umask belongs to the whole process, hence the restore
    // at the end.
    mode_t const umaskBefore = ::umask(022);
    // Masking with 07777 drops the file type bits and keeps the permissions. A missing file gives
    // -1, which fails the comparison instead of passing unnoticed.
    auto const mode = [] {
        struct stat status {};
        return ::stat(QFile::encodeName(settingsFile()).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
    };
    {
        // The inner scope matters: destroying the handle writes the pending value to disk, so the
        // mode read afterwards belongs to a file that really has been written.
        JyxSettings settings;
        settings.setValue(QStringLiteral("first"), 1);
    }
    EXPECT_EQ(mode(), 0600);

    // Opens the existing file to everyone, so the next write has to tighten it again rather than
    // keep the mode it finds.
    ASSERT_EQ(::chmod(QFile::encodeName(settingsFile()).constData(), 0644), 0);
    {
        JyxSettings settings;
        settings.setValue(QStringLiteral("second"), 2);
    }
    EXPECT_EQ(mode(), 0600);
    // Shows that the mode was corrected together with a successful write, not by refusing the
    // write.
    EXPECT_TRUE(settingsFileBytes().contains("second=2"));
    ::umask(umaskBefore);
}

// An installation of an earlier version: flat keys, the single-user keys with a refresh token, and
// the group of another edition.
TEST_F(JyxSettingsTest, FlatKeysOfAnEarlierVersionMoveIntoTheEditionAndGuestGroups)
{
    // QSettings reads the keys of [General] as keys without a group, so this section stands for
    // the flat layout, while [EDITION_4] is a real group beside it.
    writeSettingsFile("[General]\n"
                      "Mode=CarMode\n"
                      "QuorvaneUserId=u1\n"
                      "QuorvaneUserHandle=@one\n"
                      "QuorvaneRefreshToken=tok-FLAT-SECRET\n"
                      "RunSelectionWindowWidth=900\n"
                      "\n"
                      "[EDITION_4]\n"
                      "Mode=SpeedwayMode\n"
                      "QuorvaneRefreshToken=tok-OTHER-EDITION\n");
    {
        // Opening a handle is all it takes to run the migration; no value is read or set through
        // it.
        JyxSettings settings;
    }
    QSettings raw;
    // The mode is copied to two places: the edition group, where getMode() looks, and the guest
    // group, where the window width goes as well.
    EXPECT_EQ(raw.value("EDITION_5/Mode").toString(), QStringLiteral("CarMode"));
    EXPECT_EQ(raw.value("EDITION_5/guest/Mode").toString(), QStringLiteral("CarMode"));
    EXPECT_EQ(raw.value("EDITION_5/guest/RunSelectionWindowWidth").toInt(), 900);
    // The single-user keys lose their "Quorvane" prefix and become entries of MostRecentUser, with
    // a version number of their own beside the edition's layout version.
    EXPECT_EQ(raw.value("EDITION_5/MostRecentUser/UserId").toString(), QStringLiteral("u1"));
    EXPECT_EQ(raw.value("EDITION_5/MostRecentUser/UserHandle").toString(), QStringLiteral("@one"));
    EXPECT_EQ(raw.value("EDITION_5/MostRecentUser/UserVersion").toInt(), 2);
    EXPECT_EQ(raw.value("EDITION_5/JyxSettingsVersion").toInt(), 2);
    // The copied keys also stay where they were.
    EXPECT_EQ(raw.value("Mode").toString(), QStringLiteral("CarMode"));
    // Another edition's group is neither migrated nor changed.
    EXPECT_EQ(raw.value("EDITION_4/Mode").toString(), QStringLiteral("SpeedwayMode"));
    // Moving the flat keys must not sweep other groups along, which would nest EDITION_4 inside
    // EDITION_5.
    EXPECT_FALSE(raw.contains("EDITION_5/EDITION_4/Mode"));
    EXPECT_EQ(raw.value("EDITION_4/QuorvaneRefreshToken").toString(), QStringLiteral("tok-OTHER-EDITION"));
    // The clear-text token of this edition's layout is removed, not carried anywhere.
    EXPECT_FALSE(settingsFileBytes().contains("tok-FLAT-SECRET"));
    // The token is not handed on to the user record either, so the migrated user is known by id
    // and handle but has no refresh token.
    EXPECT_TRUE(JyxSettings::getMostRecentUser().refreshToken.isEmpty());

    EXPECT_EQ(JyxSettings::getMode(), Jyx::MODE_CAR);
    // The snapshot is taken once the version is stored. Another opening must then leave the file
    // byte for byte the same, which shows that the migration does not repeat.
    QByteArray const migrated = settingsFileBytes();
    {
        JyxSettings settings;
    }
    EXPECT_EQ(settingsFileBytes(), migrated);
}

// An edition group written by an earlier version (layout 0) that kept its token in the edition and
// guest groups.
TEST_F(JyxSettingsTest, LayoutMigrationsRunOnAnExistingEditionGroupAndDropItsTokens)
{
    // In the ini format a backslash in a key separates groups, so the last line is
    // EDITION_5/guest/QuorvaneRefreshToken. There is no JyxSettingsVersion key, and that is what
    // marks layout 0.
    writeSettingsFile("[EDITION_5]\n"
                      "Mode=SpeedwayMode\n"
                      "QuorvaneUserId=u7\n"
                      "QuorvaneRefreshToken=tok-EDITION-SECRET\n"
                      "guest\\QuorvaneRefreshToken=tok-GUEST-SECRET\n");
    // This first access triggers the migrations; the checks below look at what it left behind.
    EXPECT_EQ(JyxSettings::getMode(), Jyx::MODE_SPEEDWAY);
    QSettings raw;
    EXPECT_EQ(raw.value("EDITION_5/guest/Mode").toString(), QStringLiteral("SpeedwayMode"));
    EXPECT_EQ(JyxSettings::getMostRecentUser().id, QStringLiteral("u7"));
    QByteArray const bytes = settingsFileBytes();
    // Both tokens end in "SECRET", so one search covers the edition and the guest copy. The key
    // name is searched too, since an entry with an emptied value would still be a leftover.
    EXPECT_FALSE(bytes.contains("SECRET"));
    EXPECT_FALSE(bytes.contains("QuorvaneRefreshToken"));
}

TEST_F(JyxSettingsTest, AFreshInstallationStoresAnEmptyMostRecentUser)
{
    // With no file content to start from, reading the user must give an empty id and still leave
    // the current layout version behind.
    EXPECT_EQ(JyxSettings::getMostRecentUser().id, QString());
    EXPECT_FALSE(JyxSettings::profileDownloaded());
    QSettings raw;
    EXPECT_EQ(raw.value("EDITION_5/JyxSettingsVersion").toInt(), 2);
    EXPECT_TRUE(raw.childGroups().contains("EDITION_5"));
}

TEST_F(JyxSettingsTest, ModeFromTheStoredText)
{
    // The mode and the three flags are listed separately because they disagree for unknown text:
    // getMode() falls back to kart, but isKartMode() stays false.
    struct Case
    {
        char const* stored; // null: no key
        Jyx::Mode mode;
        bool kart, car, speedway;
    };
    // An absent key counts as kart in both ways. "carmode" shows that the comparison is
    // case-sensitive: it is treated like "Foo", with kart as the mode and no flag set.
    Case const cases[] = {
        {nullptr, Jyx::MODE_KART, true, false, false},
        {"KartMode", Jyx::MODE_KART, true, false, false},
        {"CarMode", Jyx::MODE_CAR, false, true, false},
        {"SpeedwayMode", Jyx::MODE_SPEEDWAY, false, false, true},
        {"Foo", Jyx::MODE_KART, false, false, false},
        {"carmode", Jyx::MODE_KART, false, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(absent)");
        {
            JyxSettings settings;
            // The null case removes the key explicitly, so that a case never depends on what an
            // earlier one stored.
            if (c.stored)
                settings.setValue(MODE, QString::fromLatin1(c.stored));
            else
                settings.remove(MODE);
        }
        EXPECT_EQ(JyxSettings::getMode(), c.mode);
        EXPECT_EQ(JyxSettings::isKartMode(), c.kart);
        EXPECT_EQ(JyxSettings::isCarMode(), c.car);
        EXPECT_EQ(JyxSettings::isSpeedwayMode(), c.speedway);
    }

    JyxSettings::setMode(Jyx::MODE_SPEEDWAY);
    EXPECT_EQ(JyxSettings().value(MODE).toString(), QStringLiteral("SpeedwayMode"));
    EXPECT_EQ(JyxSettings::getModeAccessString(), QStringLiteral("speedway"));
    EXPECT_EQ(JyxSettings::getModeVehicleString(), QStringLiteral("Bike"));
    // A value that is no mode writes nothing.
    JyxSettings::setMode(Jyx::MODE_IMPORT);
    EXPECT_EQ(JyxSettings::getMode(), Jyx::MODE_SPEEDWAY);
}

TEST_F(JyxSettingsTest, UpgradeSucceededUnlessTheSavedVersionStillRuns)
{
    struct Case
    {
        int saved; // 0: absent
        bool successful;
    };
    // The program under test runs as version 125. Only a saved 125 means the update did not take;
    // a higher or lower saved number, or none, counts as success.
    for (Case const c : {Case{0, true}, Case{125, false}, Case{126, true}, Case{124, true}}) {
        SCOPED_TRACE(c.saved);
        {
            JyxSettings settings;
            if (c.saved)
                settings.setValue(SAVED_VERSION, c.saved);
            else
                settings.remove(SAVED_VERSION);
        }
        EXPECT_EQ(JyxSettings::wasUpgradeSuccessful(), c.successful);
        // This asks merely whether a version is saved, whatever its number, so it is also true for
        // 125, where the upgrade failed.
        EXPECT_EQ(JyxSettings::hasQuietlyUpgraded(), c.saved != 0);
        // An absent version counts as different as well: 0 is not 125.
        EXPECT_EQ(JyxSettings::isSavedVersionDifferent(), c.saved != 125);
    }

    // 64 characters is the length of a SHA-256 in hexadecimal, two digits for each of its 32
    // bytes.
    QString const hash(64, QLatin1Char('a'));
    JyxSettings::saveCurrentVersion(QStringLiteral("/tmp/update.pkg"), hash);
    // Saving records the running version itself, so the upgrade counts as failed until another
    // version runs or the record is cleared.
    EXPECT_FALSE(JyxSettings::wasUpgradeSuccessful());
    EXPECT_EQ(JyxSettings::getSavedUpdatePath(), QStringLiteral("/tmp/update.pkg"));
    EXPECT_EQ(JyxSettings::getSavedUpdateSha256(), hash);
    JyxSettings::clearSavedVersionAndUpdate();
    EXPECT_TRUE(JyxSettings::wasUpgradeSuccessful());
    EXPECT_FALSE(JyxSettings::hasQuietlyUpgraded());
    EXPECT_EQ(JyxSettings::getSavedUpdatePath(), QString());
    EXPECT_EQ(JyxSettings::getSavedUpdateSha256(), QString());
}

TEST_F(JyxSettingsTest, DataCollectionNeedsAnAnswer)
{
    // No stored answer means no consent; collection needs an explicit yes.
    EXPECT_FALSE(JyxSettings::getAllowedToHarvestData());
    JyxSettings::setAllowedToHarvestData(true);
    EXPECT_TRUE(JyxSettings::getAllowedToHarvestData());
    JyxSettings::setAllowedToHarvestData(false);
    EXPECT_FALSE(JyxSettings::getAllowedToHarvestData());
}

TEST_F(JyxSettingsTest, DefaultsOfTheApplicationValues)
{
    EXPECT_EQ(JyxSettings::getQuorvaneEnvironment(), 2);
    // -1 lies below the version 1 that the reset test stores, so it can stand for no agreement.
    EXPECT_EQ(JyxSettings::getAgreedEULAVersion(), -1);
    EXPECT_EQ(JyxSettings::getIncompleteBootCount(), 0);
    EXPECT_TRUE(JyxSettings::isSyncEnabled());
    EXPECT_TRUE(JyxSettings::getMainWindowGeometry().isEmpty());
    EXPECT_TRUE(JyxSettings::torvixBluetoothOnMacWarningEnabled());
    EXPECT_TRUE(JyxSettings::isQuorvaneAnonymousUser());
}

// The cloud web site's pages are opened with the user's account in the browser: an address that
// is not https is not used.
TEST_F(JyxSettingsTest, TheCloudWebSiteIsHttpsOnly)
{
    // Read before an address is stored, so this is the built-in default that the refused addresses
    // must lead back to.
    QString const fallback = JyxSettings::getQuorvaneWebSite();
    EXPECT_TRUE(fallback.startsWith(QLatin1String("https://")));
    for (char const* address : {"http://web.example", "file:///etc", "javascript:alert(1)", "https://", "web.example"}) {
        JyxSettings::setQuorvaneWebSite(QString::fromLatin1(address));
        // Created after the address is stored and anew in each round, so the one message it must
        // hold comes from reading the address.
        pellwick::test::MessageCatcher messages;
        EXPECT_EQ(JyxSettings::getQuorvaneWebSite(), fallback) << address;
        EXPECT_EQ(messages.problems(),
            QStringList{"The cloud web site address is not an https address; the default one is used."});
    }
    JyxSettings::setQuorvaneWebSite(QStringLiteral("https://web.example"));
    EXPECT_EQ(JyxSettings::getQuorvaneWebSite(), QStringLiteral("https://web.example"));
}

// Keys at group levels 0 to 5 below the start: copy reaches level 4.
TEST_F(JyxSettingsTest, CopyReachesFourGroupLevelsBelowItsStart)
{
    QTemporaryFile fromFile, toFile;
    ASSERT_TRUE(fromFile.open());
    ASSERT_TRUE(toFile.open());
    QSettings from(fromFile.fileName(), QSettings::IniFormat);
    QSettings to(toFile.fileName(), QSettings::IniFormat);
    // The array index equals the number of groups above the key, which lets the loop below use it
    // as the level. Each value repeats its key, so an entry copied to the wrong place would show.
    QString const keys[] = {"k0", "a/k1", "a/b/k2", "a/b/c/k3", "a/b/c/d/k4", "a/b/c/d/e/k5"};
    for (QString const& key : keys)
        from.setValue(key, key);
    // This key sits at level 1, well within reach, so its absence from the target is due to its
    // name and not to its depth.
    from.setValue("a/UserRefreshToken", "tok-COPY-SECRET");

    JyxSettings::copy(from, to, 0);
    for (int level = 0; level < 6; ++level)
        EXPECT_EQ(to.contains(keys[level]), level <= 4) << level;
    EXPECT_EQ(to.value("a/b/c/d/k4").toString(), QStringLiteral("a/b/c/d/k4"));
    // Secrets are not copied.
    EXPECT_FALSE(to.contains("a/UserRefreshToken"));
}

// The guest's group copied into a group inside it goes through a temporary file.
TEST_F(JyxSettingsTest, SafeCopyIntoASubgroupOfTheSource)
{
    {
        JyxSettings settings;
        settings.setValue("x/y", 1);
        settings.setValue("z", 2);
    }
    {
        // Both handles work on the same file and the target lies inside the source, so a direct
        // copy could meet its own output while walking the source.
        JyxSettings from;
        JyxSettings to;
        to.beginGroup("inner");
        JyxSettings::safeCopy(from, to);
    }
    QSettings raw;
    EXPECT_EQ(raw.value("EDITION_5/inner/x/y").toInt(), 1);
    EXPECT_EQ(raw.value("EDITION_5/inner/z").toInt(), 2);
    // The copy must not contain a copy of itself, which would appear as a second "inner" level.
    EXPECT_FALSE(raw.contains("EDITION_5/inner/inner/z"));
}

TEST_F(JyxSettingsTest, ResetToDefaultsKeepsOnlyTheStartBookkeeping)
{
    writeSettingsFile("[General]\nTopLevel=1\n\n[EDITION_4]\nMode=CarMode\n");
    QDate const firstLaunch(2020, 5, 17);
    {
        JyxSettings settings;
        settings.setValue(FIRST_LAUNCH, firstLaunch);
    }
    // The values set from here on differ from their defaults, so the checks after the reset can
    // tell a cleared value from one left alone. Boot count, first launch and sample data version
    // are the ones meant to survive.
    JyxSettings::setIncompleteBootCount(3);
    JyxSettings::setCarMode();
    JyxSettings::setAgreedEULAVersion(1);
    JyxSettings::setMostRecentUser(JyxSettings::User("u1", "@u1", "One", QPixmap(), "tok", QDateTime(), QString()));
    JyxSettings::addPreviousUser(JyxSettings::User("u2", "@u2", "Two", QPixmap(), QString(), QDateTime(), QString()));
    JyxSettings::setLastUsedTorvixBluetoothAddress(TorvixAddress(quint64(0x001122334455)), "123456");
    JyxUserSettings::setSampleDataVersion(2);
    JyxUserSettings::setGridVisibility(true);
    {
        JyxSettings guest;
        guest.setValue("guest/GraphSettings_0/Name", "Tab");
    }

    JyxSettings::resetToDefaults();

    EXPECT_EQ(JyxSettings().value(FIRST_LAUNCH).toDate(), firstLaunch);
    EXPECT_EQ(JyxSettings::getIncompleteBootCount(), 3);
    EXPECT_EQ(JyxUserSettings::getSampleDataVersion(), 2);
    EXPECT_EQ(JyxSettings::getMode(), Jyx::MODE_KART);
    EXPECT_EQ(JyxSettings::getAgreedEULAVersion(), -1);
    EXPECT_FALSE(JyxSettings::profileDownloaded());
    EXPECT_TRUE(JyxSettings::getPreviousUsers().isEmpty());
    EXPECT_TRUE(JyxSettings::loadTorvixBluetoothConnections().isEmpty());
    EXPECT_FALSE(JyxUserSettings::getGridVisibility());
    EXPECT_EQ(JyxUserSettings::getGraphTabCount(), 0);

    QSettings raw;
    raw.beginGroup("EDITION_5");
    // Inside the group allKeys() gives names relative to EDITION_5, nested groups included.
    // Sorting both sides alike makes the comparison exact, so a single leftover key fails the
    // test.
    QStringList keys = raw.allKeys();
    keys.sort();
    // Besides the kept values only the layout versions and the guest's converted (empty) country
    // filter, which every opening of a user group writes.
    EXPECT_EQ(keys, QStringList({"FirstLaunch", "IncompleteBootCount", "JyxSettingsVersion",
                                 "guest/SampleDataVersion", "guest/TrackCountryFilter/size", "guest/version"}));
    raw.endGroup();
    // Nothing outside the edition group is touched.
    EXPECT_EQ(raw.value("TopLevel").toInt(), 1);
    EXPECT_EQ(raw.value("EDITION_4/Mode").toString(), QStringLiteral("CarMode"));
}

TEST_F(JyxSettingsTest, ClearEmptiesOnlyTheHandlesGroup)
{
    writeSettingsFile("[General]\nTopLevel=1\n\n[EDITION_4]\nMode=CarMode\n");
    JyxSettings::setCarMode();
    JyxUserSettings::setGridVisibility(true);
    {
        JyxUserSettings user;
        // QSettings::clear() takes no notice of the open group and would empty the whole file, so
        // this call checks that clearing through the handle stays within the user's group.
        user.clear();
    }
    EXPECT_FALSE(JyxUserSettings::getGridVisibility());
    // The mode lives in the edition group above the user's, and must survive the clearing below
    // it.
    EXPECT_EQ(JyxSettings::getMode(), Jyx::MODE_CAR);
    {
        JyxSettings edition;
        edition.clear();
    }
    EXPECT_EQ(JyxSettings::getMode(), Jyx::MODE_KART);
    QSettings raw;
    EXPECT_EQ(raw.value("TopLevel").toInt(), 1);
    EXPECT_EQ(raw.value("EDITION_4/Mode").toString(), QStringLiteral("CarMode"));
}

} // namespace

// The reset after a change of user, the saved session selection and the adoption of the guest
// store.

#include "support_StateFixture.h"

#include "state/StatePrompts.h"

#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "settings/settingnames.h"

#include "cloud/sync/QjStore.h"
#include "cloud/sync/QjSyncLogger.h"

#include "SharedSyncLog.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using Reset = StateFixture;

// Two runs with one selected lap each, a set cursor, a begun selection and changed display
// settings are all in place before the reset, so that each kind of state shows whether it is
// cleared, kept or announced.
TEST_F(Reset, ClosesEverythingAndKeepsTheSavedSelection)
{
    RunRef const a = makeRun({60, 61}, {}, 0);
    RunRef const b = makeRun({62, 63}, {}, 10);
    state->selectRuns({a, b});
    state->selectLaps({lap(a, 0), lap(b, 1)});
    // Selecting has already written these ids to the user settings. They are read back here as the
    // baseline, because closing the runs and laps during the reset must not overwrite them with
    // empty lists.
    QList<int> const savedRuns = JyxUserSettings::getLastSelectedRunIds();
    QList<int> const savedLaps = JyxUserSettings::getLastSelectedLapIds();
    ASSERT_EQ(savedLaps.size(), 2);

    Unit const* const unit = Unit::getDefaultUnitByType(Unit::TYPE_TIME);
    state->setCursorPositionXUnit(unit);
    state->setCursorPositionRawValue(7.0);
    state->setLapCursorPosition(lap(a, 0), {7.0, 0.0});
    // The selection begins while the cursor stands at 7.0, which is why its start and end are
    // expected at 7.0 further down. The extra cursor is a copy of the same position with only the
    // raw value moved to 9.0.
    state->beginSelection();
    CursorPosition extra = state->getCursorPosition();
    extra.rawValue = 9.0;
    state->setExtraCursorPosition(extra);

    JyxUserSettings::setColorScheme(ColorScheme::COLOR_SCHEME_LIGHT);
    JyxUserSettings::setGridVisibility(true);
    QList<QLocale> switched;
    JyxUserSettings::setLanguageSwitcher([&](QLocale const& locale) { switched.append(locale); });
    // The spy is attached after the light scheme was set, so that change is not counted and any
    // signal it holds must come from the reset.
    QSignalSpy schemes(state.get(), &GlobalState::colorSchemeChanged);
    log->clear();

    state->reset();
    // Laps are closed before runs, and the reset is announced last. The two laps produce two
    // signals, while the two runs share one.
    EXPECT_EQ(log->selection(),
              (QStringList{"lapSelectionChanged", "lapSelectionChanged", "runSelectionChanged", "stateReset"}));
    EXPECT_TRUE(state->getSelectedRuns().isEmpty());
    EXPECT_TRUE(state->getSelectedLaps().isEmpty());
    EXPECT_EQ(JyxUserSettings::getLastSelectedRunIds(), savedRuns);
    EXPECT_EQ(JyxUserSettings::getLastSelectedLapIds(), savedLaps);

    // These four positions lose their lap positions but keep the unit and the raw value, so they
    // are not equal to a default CursorPosition afterwards. The extra cursor is.
    for (CursorPosition const& cursor : {state->getCursorPosition(), state->getLastValidCursorPosition(),
                                         state->getSelectionStart(), state->getSelectionEnd()}) {
        EXPECT_TRUE(cursor.lapPositions.isEmpty());
        EXPECT_EQ(cursor.xUnit, unit);
        EXPECT_EQ(cursor.rawValue, 7.0);
    }
    // Closing the laps already emptied the extra cursor.
    EXPECT_EQ(state->getExtraCursorPosition(), CursorPosition());

    EXPECT_EQ(state->getColorScheme(), ColorScheme::COLOR_SCHEME_LIGHT);
    EXPECT_TRUE(state->getGridVisibility());
    EXPECT_EQ(schemes.count(), 0);
    // The switcher is called exactly once, with the language in force, even though the language
    // did not change.
    EXPECT_EQ(switched, QList<QLocale>{JyxUserSettings::getLanguageLocale()});
}

// Empty selections are not reported as changed. Only the final signal is left.
TEST_F(Reset, WithNothingSelectedOnlyAnnouncesTheReset)
{
    state->reset();
    EXPECT_EQ(log->selection(), QStringList{"stateReset"});
}

// A lap can be selected while its run is not. A reset that looked for laps only through the
// selected runs would leave such a lap coloured and monitored.
TEST_F(Reset, LapsOfRunsThatWereNotOpenAreClosedToo)
{
    RunRef const open = makeRun({60}, {}, 0);
    RunRef const closed = makeRun({61}, {}, 10);
    state->selectRun(open);
    state->selectLaps({lap(open, 0), lap(closed, 0)});
    state->reset();
    EXPECT_TRUE(state->getUnsortedSelectedLaps().isEmpty());
    // An invalid QColor means that the lap holds no colour. The monitor check shows that the state
    // has also stopped listening to the lap.
    EXPECT_FALSE(lap(closed, 0)->getColor().isValid());
    EXPECT_FALSE(lap(closed, 0)->hasMonitor(state.get()));
    // Its colour is free again for the next user.
    RunRef const next = makeRun({62}, {}, 20);
    state->selectLap(lap(next, 0));
    // A new ColorManager has nothing checked out, so its first checkout is the colour that the
    // state must hand out again once it has taken its own colours back.
    EXPECT_EQ(lap(next, 0)->getColor(), ColorManager().checkoutColor());
}

TEST_F(Reset, TheNextUserAsksItsStoreForTheUnitScheme)
{
    // The scheme is asked for once before the store changes its answer. If the state kept that
    // first answer across the reset, the last check would still see metric.
    EXPECT_EQ(state->getUnitScheme(), UNIT_SCHEME_METRIC);
    store->scheme = UNIT_SCHEME_IMPERIAL;
    state->reset();
    EXPECT_EQ(state->getUnitScheme(), UNIT_SCHEME_IMPERIAL);
}

// ---- saved session selection ----

using SessionSelection = StateFixture;

TEST_F(SessionSelection, RestoresSavedRunsAndTheRunsOfSavedLaps)
{
    RunRef const r1 = makeRun({60, 61}, {}, 0);
    RunRef const r2 = makeRun({62}, {}, 10);
    RunRef const r3 = makeRun({63}, {}, 20);
    r2->remove();
    // Only r1 is opened from this list: its second entry is a duplicate, r2 has been removed and
    // no run has the id 999. r3 is not listed and is opened only because one of its laps is saved.
    JyxUserSettings::setLastSelectedRunIds({r1->getId(), r1->getId(), r2->getId(), 999});
    JyxUserSettings::setLastSelectedLapIds({lap(r1, 1)->getId(), lap(r3, 0)->getId(), lap(r3, 0)->getId()});

    state->loadSessionSelection();
    EXPECT_EQ(state->getSelectedRuns(), (QList<RunRef>{r1, r3}));
    EXPECT_EQ(state->getSelectedLaps(), (QList<LapRef>{lap(r1, 1), lap(r3, 0)}));
    // Two runs are opened and two run signals are seen. The repeated ids, the removed run and the
    // unknown id add none.
    EXPECT_EQ(log->selection(), (QStringList{"runSelectionChanged", "lapSelectionChanged", "runSelectionChanged"}));
}

// The first start selects the best lap, then the second best; the restore that follows selects
// the same laps again in lap order, which colours them the other way round. The selection has
// not changed, but each recoloured lap is reported as a colour change, once, after the batch, so
// that no view keeps the colours it read before. A restore that gives every lap its colour back
// reports nothing.
TEST_F(SessionSelection, RestoringTheSameLapsInOtherColoursReportsTheColours)
{
    // With times of 70, 66 and 65, lap 2 is the best and lap 1 the second best. Selecting them in
    // that order gives lap 2 the first colour.
    RunRef const run = makeRun({70, 66, 65});
    state->selectRun(run);
    state->beginSelectingLaps();
    state->selectLap(lap(run, 2));
    state->selectLap(lap(run, 1));
    state->endSelectingLaps();
    QColor const bestColour = lap(run, 2)->getColor();
    QList<QPair<LapRef, Lap::Fields>> changes;
    QObject::connect(state.get(), &GlobalState::lapChanged,
                     [&changes](LapRef const& changed, Lap::Fields field) { changes.append({changed, field}); });
    log->clear();

    state->loadSessionSelection();
    // In lap order lap 1 comes before lap 2, so it now takes the colour that lap 2 had.
    EXPECT_EQ(lap(run, 1)->getColor(), bestColour);
    EXPECT_NE(lap(run, 2)->getColor(), bestColour);
    EXPECT_EQ(log->selection(), (QStringList{"lapChanged", "lapChanged"}));
    // The laps are compared as a set, so the order of the two reports does not matter.
    // QList::value gives a default entry for an index out of range, so a missing report fails the
    // comparison instead of ending the program.
    QSet<LapRef> const reported{changes.value(0).first, changes.value(1).first};
    EXPECT_EQ(reported, (QSet<LapRef>{lap(run, 1), lap(run, 2)}));
    for (auto const& change : changes)
        EXPECT_EQ(change.second, Lap::COLOR);

    // The colours are now in lap order already, so a second restore hands each lap the one it has
    // and must stay silent.
    changes.clear();
    log->clear();
    state->loadSessionSelection();
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_TRUE(log->selection().isEmpty());
}

TEST_F(SessionSelection, NothingSavedRestoresNothing)
{
    state->loadSessionSelection();
    EXPECT_TRUE(log->selection().isEmpty());
}

// ---- guest store adoption ----

struct GuestStore : StateFixture
{
    // This folder becomes the current directory in SetUp. The store names are relative, so the
    // store files of these tests are created here.
    QTemporaryDir dataFolder;
    QString previousFolder;
    // The question handler counts its calls here and reads the answer at the time of the call, so
    // a test can still change the answer after SetUp.
    int asked = 0;
    bool answer = true;
    // An empty user id stands for the guest.
    QString const guestName = QjStore::getStoreName(QString());
    QString const userName = QjStore::getStoreName(QStringLiteral("abc"));

    void SetUp() override
    {
        StateFixture::SetUp();
        pellwick::test::sharedSyncLogger(); // before the current directory changes
        ASSERT_TRUE(dataFolder.isValid());
        previousFolder = QDir::currentPath();
        QDir::setCurrent(dataFolder.path());
        StatePrompts::setGuestStoreQuestion([this](QString const&) {
            ++asked;
            return answer;
        });
        JyxUserSettings::setGridVisibility(true); // in the guest's group
    }
    void TearDown() override
    {
        // The current directory is restored before the members are destroyed, because
        // QTemporaryDir then deletes its folder and some platforms refuse to delete a current
        // directory.
        QDir::setCurrent(previousFolder);
        StateFixture::TearDown();
    }
    static void write(QString const& name, QByteArray const& bytes)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing file and an empty one both give an empty array, so tests that care about the
    // difference also ask QFile::exists.
    static QByteArray read(QString const& name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QString syncLogText()
    {
        return QString::fromUtf8(read(pellwick::test::sharedSyncLogger().fileName()));
    }
    // Reads a named user's group directly, without making that user current. A key that was never
    // written gives an invalid QVariant, which is how the tests see that no settings were copied.
    static QVariant userValue(QString const& user, QString const& key)
    {
        JyxSettings settings;
        settings.beginGroup(user);
        return settings.value(key);
    }
};

TEST_F(GuestStore, YesMovesTheStoreWithItsSideFilesAndCopiesTheSettings)
{
    write(guestName, "guest store");
    write(guestName + "-journal", "guest journal");
    write(guestName + "-wal", "guest log");
    // The guest store has no such file to replace this one, so it has to be deleted rather than
    // overwritten. Left in place, it would be taken for the index of the log that has just been
    // moved.
    write(userName + "-shm", "stale index of a store that is not there");

    state->handleSwitchingToMissingStore(QStringLiteral("abc"), userName);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFile::exists(guestName));
    EXPECT_EQ(read(userName), "guest store");
    EXPECT_FALSE(QFile::exists(guestName + "-journal"));
    EXPECT_EQ(read(userName + "-journal"), "guest journal");
    EXPECT_EQ(read(userName + "-wal"), "guest log");
    EXPECT_FALSE(QFile::exists(userName + "-shm"));
    EXPECT_EQ(userValue("abc", GRAPHS_GRIDS).toBool(), true);
}

TEST_F(GuestStore, TheCloudStoreOfTheStateOffersTheGuestDataToANewUser)
{
    JyxReference<QjStore> const cloud = QjStore::getStore(QString(), QString(), nullptr);
    RunRef const guestRun = cloud->newRun();
    guestRun->setName(QStringLiteral("guest run"));
    state->setStore(cloud);
    state->selectRun(guestRun);
    QList<int> const saved = JyxUserSettings::getLastSelectedRunIds();
    ASSERT_EQ(saved, QList<int>{guestRun->getId()});
    // The log is shared with other tests, so its length is noted and only the text added
    // afterwards is searched.
    QString const logBefore = syncLogText();
    cloud->changeUserId(QStringLiteral("abc"), QString());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(syncLogText().mid(logBefore.size()).contains(
        QStringLiteral("[INFO]: Moving store at %1 to %2...")
            .arg(QDir::current().absoluteFilePath(guestName), QDir::current().absoluteFilePath(userName))));
    // The guest's open run was closed while its store could still be read; the saved selection
    // stays for the user's store to open again.
    EXPECT_TRUE(state->getSelectedRuns().isEmpty());
    EXPECT_EQ(JyxUserSettings::getLastSelectedRunIds(), saved);
    EXPECT_FALSE(QFile::exists(guestName));
    ASSERT_EQ(cloud->getRuns().size(), 1);
    EXPECT_EQ(cloud->getRuns().first()->getName(), QStringLiteral("guest run"));

    // Back to the guest: a new guest store. Once the store is no longer the state's, a new user
    // is not asked about it.
    cloud->changeUserId(QString(), QString());
    EXPECT_TRUE(QFile::exists(guestName));
    EXPECT_TRUE(cloud->getRuns().isEmpty());
    // Without a store the state no longer hears of the change of user. The count therefore stays
    // at 1 although a guest store exists and "def" has none.
    state->setStore(StoreRef());
    cloud->changeUserId(QStringLiteral("def"), QString());
    EXPECT_EQ(asked, 1);
    // The store is closed while its folder is still there and still the current directory.
    cloud->close();
}

TEST_F(GuestStore, NoChangesNothing)
{
    answer = false;
    write(guestName, "guest store");
    state->handleSwitchingToMissingStore(QStringLiteral("abc"), userName);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(read(guestName), "guest store");
    EXPECT_FALSE(QFile::exists(userName));
    EXPECT_FALSE(userValue("abc", GRAPHS_GRIDS).isValid());
}

TEST_F(GuestStore, NoQuestionWithoutAGuestStoreOrWithTheUsersOwn)
{
    // The first call finds no guest store. The second finds one, but the user already has a store
    // that adopting it would replace. Neither may ask.
    state->handleSwitchingToMissingStore(QStringLiteral("abc"), userName);
    write(guestName, "guest store");
    write(userName, "user store");
    state->handleSwitchingToMissingStore(QStringLiteral("abc"), userName);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(read(userName), "user store");
}

TEST_F(GuestStore, AFailedRenameIsLoggedAndCopiesNothing)
{
    write(guestName, "guest store");
    QString const logBefore = syncLogText();
    // The target folder does not exist, so the rename must fail. This calls the adoption step
    // directly, without the question. The settings are copied only after a successful move, so the
    // user's group stays empty.
    GlobalState::useGuestStoreForUser(QStringLiteral("abc"), QStringLiteral("missing-folder/") + userName, QString());
    EXPECT_TRUE(syncLogText().mid(logBefore.size()).contains(QStringLiteral("[EROR]: Guest store failed to rename")));
    EXPECT_EQ(read(guestName), "guest store");
    EXPECT_FALSE(userValue("abc", GRAPHS_GRIDS).isValid());
}

} // namespace

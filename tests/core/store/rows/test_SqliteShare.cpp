// Shares: the share row (link rows, removal flag, rewriting source and destination), a run's
// sharing with drivers and teams, and the runs shared with a driver.

#include "model/foundation/Exception.h"
#include "model/entities/Share.h"
#include "store/rows/SqliteDriver.h"
#include "store/rows/SqliteRun.h"
#include "store/rows/SqliteShare.h"
#include "store/rows/SqliteTeam.h"
#include "support_SharingFixture.h"
#include "support_StoreFixture.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

// Adds raw SQL helpers to the sharing fixture, so the tests can check what an object reports
// against what the tables hold. Link rows live in two tables, runDriverShares and runTeamShares,
// and a share's source and destination are read from them.
class SqliteShareTest : public SharingFixture
{
protected:
    // Inserts a share with column defaults only and fetches it by the row id SQLite just gave out.
    // No link row is made, so the share starts without source and destination.
    JyxReference<Share> newShare()
    {
        return store->getShareById(store->exec(QStringLiteral("INSERT INTO shares DEFAULT VALUES")).lastInsertId().toInt());
    }
    // Counts one share's rows in the named link table. The table name is pasted in with arg()
    // because SQL can't bind an identifier, so pass only literals from the test.
    int links(QString const& table, int shareId)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE shareId = %2").arg(table).arg(shareId));
    }
    // Counts removed shares too, since there is no condition on the flag. A stopped share
    // therefore still adds to the number.
    int shareRows() { return count(QStringLiteral("SELECT COUNT(*) FROM shares")); }
};

// Sets a share's two ends twice, first to a driver and then to a team, because the second call has
// to move the link from one table to the other.
TEST_F(SqliteShareTest, LinkRowsGiveSourceAndDestination)
{
    // Without a link row both ends read as null handles; asking for them is no error.
    JyxReference<Share> const share = newShare();
    EXPECT_TRUE(share->getSource().isNull());
    EXPECT_TRUE(share->getDestination().isNull());

    JyxReference<::Run> const run = store->newRun();
    JyxReference<::Run> const other = store->newRun();
    JyxReference<Driver> const driver = store->newDriver();
    JyxReference<Team> const team = store->newTeam();
    share->setSourceAndDestination(run, driver);
    // The getters return the common base handle, so the expected run and driver are converted to
    // JyxObject before the comparison.
    EXPECT_EQ(share->getSource(), JyxReference<JyxObject>(run));
    EXPECT_EQ(share->getDestination(), JyxReference<JyxObject>(driver));

    // Driver to team: one team link, no driver link; read anew at once.
    ChangeRecorder recorder;
    // The watch starts after the first setSourceAndDestination, so the recorder covers the rewrite
    // alone. The check at the end pins that rewriting the ends sends the share's watchers nothing.
    Watch watch(share.data(), recorder);
    share->setSourceAndDestination(other, team);
    // A driver link left behind would give the share two destinations, so both tables are counted:
    // one team link and zero driver links.
    EXPECT_EQ(links(QStringLiteral("runTeamShares"), share->getId()), 1);
    EXPECT_EQ(links(QStringLiteral("runDriverShares"), share->getId()), 0);
    EXPECT_EQ(share->getSource(), JyxReference<JyxObject>(other));
    EXPECT_EQ(share->getDestination(), JyxReference<JyxObject>(team));
    EXPECT_TRUE(recorder.values.isEmpty());
}

// A refused call must leave the old link in place and end its transaction. If one stayed open, the
// later team name would seem written but be lost on close, so the test uses a file, closes the
// store and reads the file again.
TEST_F(SqliteShareTest, RefusedSourceOrDestinationKeepsTheLinkAndLeavesNoTransactionOpen)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString const fileName = folder.filePath(QStringLiteral("shares.jyxdb"));
    store = SqliteStore::getStore(fileName, nullptr, false);
    JyxReference<::Run> run = store->newRun();
    JyxReference<Driver> driver = store->newDriver();
    JyxReference<Share> share = newShare();
    share->setSourceAndDestination(run, driver);
    // The ids are kept as plain numbers because the handles are released before the store closes,
    // while the queries after reopening still need them.
    int const id = share->getId();
    int const driverId = driver->getId();

    {
        // One refused pair of ends with the exact message expected. The struct and its array sit
        // in an inner block so that the handles they hold are gone before the store is closed.
        struct Case
        {
            char const* what;
            JyxReference<JyxObject> source;
            JyxReference<JyxObject> destination;
            QString message;
        };
        // getObject gives a non-null handle without looking for the row. The pair thus has the
        // right types and is refused with a different message from the four wrong pairs below.
        JyxReference<Driver> const missing = store->getObject<SqliteDriver>(999); // no such row
        Case const cases[] = {
            {"driver as source", driver, driver, QStringLiteral("Only allowed to share Run objects")},
            {"null source", JyxReference<JyxObject>::null, driver, QStringLiteral("Only allowed to share Run objects")},
            {"run as destination", run, run, QStringLiteral("Only allowed to share to Team or Driver objects")},
            {"null destination", run, JyxReference<JyxObject>::null,
                QStringLiteral("Only allowed to share to Team or Driver objects")},
            {"driver without row", run, missing,
                QStringLiteral("Could not set source and destination on share with id %1").arg(id)},
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.what);
            MessageCatcher catcher;
            // All cases run on the same share. One driver link and the same destination after each
            // of them show that no refusal removed the link, doubled it or left half a change for
            // the next case.
            Thrown const thrown = expectThrows<StoreException>([&] { share->setSourceAndDestination(c.source, c.destination); });
            EXPECT_EQ(thrown.message, c.message);
            EXPECT_EQ(links(QStringLiteral("runDriverShares"), id), 1);
            EXPECT_EQ(share->getDestination(), JyxReference<JyxObject>(driver));
        }
    }

    // A later write is committed: it is still there after the store was closed and opened again.
    JyxReference<Team> team = store->newTeam();
    team->setName(QStringLiteral("Later"));
    int const teamId = team->getId();
    // Handles to rows of the old store are let go before close, so that none of its objects lives
    // on beside the store opened next on the same file.
    team.clear();
    run.clear();
    driver.clear();
    share.clear();
    store->close();
    store.clear();
    store = SqliteStore::getStore(fileName, nullptr, false);
    EXPECT_EQ(value(QStringLiteral("SELECT name FROM teams WHERE id = %1").arg(teamId)).toString(), QStringLiteral("Later"));
    // The link set before the refused calls must be in the file as well, not just in the share
    // object's view of it.
    EXPECT_EQ(value(QStringLiteral("SELECT driverId FROM runDriverShares WHERE shareId = %1").arg(id)).toInt(), driverId);
}

// Follows the removed flag through a trigger, a repeated removal and a restoration, checking each
// time both the value and what was written or sent.
TEST_F(SqliteShareTest, RemovalFlagIsReadFromTheTable)
{
    JyxReference<::Run> const run = store->newRun();
    JyxReference<Share> const share = run->shareWith(store->newDriver());
    ASSERT_FALSE(share.isNull());
    EXPECT_FALSE(share->isRemoved());
    // The run's removal trigger marks the share; the object sees it.
    run->setRemoved(true);
    // The flag was read as false just before the run was removed, so a value remembered from that
    // read would give the wrong answer here.
    EXPECT_TRUE(share->isRemoved());

    // Already removed: nothing written, nothing sent.
    countWrites(QStringLiteral("shares"), QStringLiteral("removed"));
    // Writes and messages are counted from here on, after the trigger has done its work, so the
    // numbers below belong to the two setRemoved calls on the share.
    ChangeRecorder recorder;
    Watch watch(share.data(), recorder);
    share->setRemoved(true);
    EXPECT_EQ(writes(), 0);
    EXPECT_TRUE(recorder.values.isEmpty());
    // Restored: written, only the time stamp's 1.
    share->setRemoved(false);
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(recorder.numbers(), (QList<int>{1}));
}

// Fetching a share by id succeeds even when no row has it; the error comes with the first read of
// a column. Callers can't take a non-null handle as proof that the row exists.
TEST_F(SqliteShareTest, MissingRowSaysShare)
{
    JyxReference<Share> const share = store->getShareById(42);
    ASSERT_FALSE(share.isNull());
    MessageCatcher catcher;
    // The result of isRemoved is dropped on purpose: the call is there to force the read. The
    // detail text must name the kind of row and the id.
    Thrown const thrown = expectThrows<StoreException>([&] { share->isRemoved(); });
    EXPECT_EQ(thrown.detail, QStringLiteral("Could not retrieve share with id 42."));
}

// The run's sharing, once with a driver and once with a team.
struct Destination
{
    char const* what;
    // Plain function pointers are enough, since the lambdas in the table capture nothing. They
    // take and return base handles, which lets one test body serve drivers and teams.
    JyxReference<JyxObject> (*make)(SqliteStore& store);
    JyxReference<Share> (*share)(::Run& run, JyxReference<JyxObject> const& to);
    void (*stop)(::Run& run, JyxReference<JyxObject> const& to);
    QList<JyxReference<JyxObject>> (*list)(::Run& run);
    // The table that gets the link row when a run is shared with this kind of destination.
    char const* linkTable;
};

// Copies a typed list into a list of base handles in the same order. Qt has no conversion between
// lists of different element types, so the driver and team lists need this before they can be
// compared alike.
template <class T> QList<JyxReference<JyxObject>> toObjects(QList<JyxReference<T>> const& list)
{
    QList<JyxReference<JyxObject>> objects;
    for (JyxReference<T> const& item : list)
        objects.append(item);
    return objects;
}

// Each entry turns the base handle back into its own type before calling the run, which selects
// the right overload of shareWith or stopSharingWith. A null handle must survive that conversion,
// as the test passes one.
Destination const DESTINATIONS[] = {
    {"driver", [](SqliteStore& store) -> JyxReference<JyxObject> { return store.newDriver(); },
        [](::Run& run, JyxReference<JyxObject> const& to) { return run.shareWith(JyxReference<Driver>(to)); },
        [](::Run& run, JyxReference<JyxObject> const& to) { run.stopSharingWith(JyxReference<Driver>(to)); },
        [](::Run& run) { return toObjects(run.getDriversSharedWith()); }, "runDriverShares"},
    {"team", [](SqliteStore& store) -> JyxReference<JyxObject> { return store.newTeam(); },
        [](::Run& run, JyxReference<JyxObject> const& to) { return run.shareWith(JyxReference<Team>(to)); },
        [](::Run& run, JyxReference<JyxObject> const& to) { run.stopSharingWith(JyxReference<Team>(to)); },
        [](::Run& run) { return toObjects(run.getTeamsSharedWith()); }, "runTeamShares"},
};

// Takes one run through sharing, sharing twice, stopping, sharing anew and stopping again, for
// each kind of destination.
TEST_F(SqliteShareTest, ShareStopAndShareAgain)
{
    for (Destination const& d : DESTINATIONS) {
        SCOPED_TRACE(d.what);
        JyxReference<::Run> const run = store->newRun();
        JyxReference<JyxObject> const to = d.make(*store);
        // Stopped shares stay in the table, so counts are taken relative to this value: the driver
        // round leaves two rows, and the team round starts from 2.
        int const sharesBefore = shareRows();

        ChangeRecorder recorder;
        Watch watch(run.data(), recorder);
        JyxReference<Share> const first = d.share(*run, to);
        // The assertions must come before first is used, since a null handle would be followed. A
        // failure ends the whole test, including the round still to come.
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(first->getSource(), JyxReference<JyxObject>(run));
        EXPECT_EQ(d.list(*run), (QList<JyxReference<JyxObject>>{to}));
        EXPECT_EQ(recorder.numbers(), (QList<int>{-1}));

        // Already shared: null, nothing written, nothing sent.
        recorder.values.clear();
        EXPECT_TRUE(d.share(*run, to).isNull());
        EXPECT_EQ(shareRows(), sharesBefore + 1);
        EXPECT_TRUE(recorder.values.isEmpty());

        d.stop(*run, to);
        EXPECT_TRUE(first->isRemoved());
        EXPECT_TRUE(d.list(*run).isEmpty());
        // The recorder was cleared before the refused second share, so this single -1 comes from
        // the stop.
        EXPECT_EQ(recorder.numbers(), (QList<int>{-1}));

        // Shared again: a new share; stopping now stops the live one, not the old removed one.
        JyxReference<Share> const second = d.share(*run, to);
        ASSERT_FALSE(second.isNull());
        EXPECT_NE(second->getId(), first->getId());
        d.stop(*run, to);
        EXPECT_TRUE(second->isRemoved());
        EXPECT_TRUE(d.list(*run).isEmpty());
        // The link rows stay until the purge.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE runId = %2")
                            .arg(QString::fromLatin1(d.linkTable))
                            .arg(run->getId())),
            2);

        // Stopping what is not shared, or null, does nothing.
        recorder.values.clear();
        d.stop(*run, to);
        // A newly made destination is a real row this run was never shared with, unlike the
        // stopped one above.
        d.stop(*run, d.make(*store));
        d.stop(*run, JyxReference<JyxObject>::null);
        EXPECT_TRUE(d.share(*run, JyxReference<JyxObject>::null).isNull());
        EXPECT_TRUE(recorder.values.isEmpty());
    }
}

// A share needs its row and its link row together. When the link can't be inserted, the share row
// must go as well, or a share without source and destination would remain.
TEST_F(SqliteShareTest, FailingLinkInsertLeavesNoShare)
{
    JyxReference<::Run> const run = store->newRun();
    ChangeRecorder recorder;
    Watch watch(run.data(), recorder);
    MessageCatcher catcher;
    // Id 999 has no row, but the handle isn't null. That matters because a null destination just
    // returns a null share, whereas this one gets as far as the insert and throws.
    expectThrows<StoreException>([&] { run->shareWith(JyxReference<Driver>(store->getObject<SqliteDriver>(999))); });
    expectThrows<StoreException>([&] { run->shareWith(JyxReference<Team>(store->getObject<SqliteTeam>(999))); });
    EXPECT_EQ(shareRows(), 0);
    EXPECT_TRUE(recorder.values.isEmpty());
    // The store goes on: the next share is made and kept.
    EXPECT_FALSE(run->shareWith(store->newDriver()).isNull());
    EXPECT_EQ(shareRows(), 1);
}

// Removing the run ends its shares from both sides: the run lists no driver or team, and neither
// of them lists the run.
TEST_F(SqliteShareTest, RemovedRunNoLongerCounts)
{
    JyxReference<::Run> const run = store->newRun();
    JyxReference<Driver> const driver = store->newDriver();
    JyxReference<Team> const team = store->newTeam();
    run->shareWith(driver);
    run->shareWith(team);
    run->setRemoved(true);
    EXPECT_TRUE(run->getDriversSharedWith().isEmpty());
    EXPECT_TRUE(run->getTeamsSharedWith().isEmpty());
    EXPECT_TRUE(driver->getRunsSharedWith().isEmpty());
    EXPECT_TRUE(team->getRunsSharedWith().isEmpty());
}

// Reads the driver's list again after each change, since shares can appear or be removed without
// the driver object hearing of it.
TEST_F(SqliteShareTest, RunsSharedWithADriverAreReadPerCall)
{
    JyxReference<Driver> const driver = store->newDriver();
    EXPECT_TRUE(driver->getRunsSharedWith().isEmpty());
    JyxReference<::Run> const run = store->newRun();
    JyxReference<::Run> const other = store->newRun();
    JyxReference<Share> const first = run->shareWith(driver);
    EXPECT_EQ(driver->getRunsSharedWith(), (QList<JyxReference<::Run>>{run}));

    // A second live share of the same run (as the cloud may deliver it) lists the run twice;
    // a share made after the first call is seen.
    newShare()->setSourceAndDestination(run, driver);
    other->shareWith(driver);
    QList<JyxReference<::Run>> const runs = driver->getRunsSharedWith();
    // Counting each run leaves the list's order open, which this test doesn't pin.
    EXPECT_EQ(runs.count(run), 2);
    EXPECT_EQ(runs.count(other), 1);

    // A share removed by a trigger (no object is told) is gone at once.
    other->setRemoved(true);
    // The run had two live shares and loses one, so it is still listed, now once. The other run's
    // only share went with the run's removal.
    first->remove();
    EXPECT_EQ(driver->getRunsSharedWith(), (QList<JyxReference<::Run>>{run}));
}

} // namespace

// The team row: cut and write-through texts, the owner and its removal, members, the runs shared
// with the team, and the store's team lists.

#include "model/foundation/Exception.h"
#include "store/rows/SqliteDriver.h"
#include "store/rows/SqliteRun.h"
#include "store/rows/SqliteTeam.h"
#include "support_SharingFixture.h"
#include "support_StoreFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

// Works with two kinds of team object: those the store hands out and second ones built past it on
// the same row. The latter show what a setter does when there is no loaded value to compare with.
class SqliteTeamTest : public SharingFixture
{
protected:
    // The store returns the general team type. The tests need the row type for isDataLoaded and
    // areMemberIdsLoaded.
    JyxReference<SqliteTeam> newTeam() { return JyxReference<SqliteTeam>(store->newTeam()); }
    // A second object on the same row, nothing loaded (as after the store dropped the first).
    JyxReference<SqliteTeam> freshObject(int id) { return JyxReference<SqliteTeam>(new SqliteTeam(store, id)); }
};

// Holds one text of the team with its column, its setter and getter as member pointers, and the
// field number its change is announced with. Both texts thus run through the same steps.
struct TeamTextCase
{
    char const* column;
    void (Team::*set)(QString const&);
    QString (Team::*get)();
    int field;
};

// The setter has to cut the text before it compares it. Otherwise the long text would differ from
// the stored 256 characters each time and be written again.
TEST_F(SqliteTeamTest, TextsAreCutTo256AndEqualTextsWriteNothing)
{
    TeamTextCase const cases[] = {
        {"name", &Team::setName, &Team::getName, Team::NAME},
        {"description", &Team::setDescription, &Team::getDescription, Team::DESCRIPTION},
    };
    for (TeamTextCase const& c : cases) {
        SCOPED_TRACE(c.column);
        JyxReference<SqliteTeam> const team = newTeam();
        QString const column = QString::fromLatin1(c.column);
        // 250 times a, ten different letters and 40 times z make 300 characters. The cut at 256
        // falls among the different letters, after g, so a cut that is off by one shows in the
        // last letter.
        QString const longText = QString(250, QLatin1Char('a')) + QStringLiteral("bcdefghijk") + QString(40, QLatin1Char('z'));
        ((*team).*c.get)(); // loaded
        ChangeRecorder recorder;
        Watch watch(team.data(), recorder);
        ((*team).*c.set)(longText);
        // The column is read by its own SQL, apart from the getter below, so a right value in the
        // object cannot hide a wrong one in the row.
        QString const stored = value(QStringLiteral("SELECT %1 FROM teams WHERE id = %2").arg(column).arg(team->getId())).toString();
        EXPECT_EQ(stored, longText.left(256));
        EXPECT_EQ(((*team).*c.get)(), longText.left(256));
        // The 1 comes from the time stamp and is sent before the field number.
        EXPECT_EQ(recorder.numbers(), (QList<int>{1, c.field}));

        // The same long text again, and its cut form: nothing written, nothing sent.
        store->exec(QStringLiteral("DROP TRIGGER IF EXISTS count_teams"));
        // The second case counts another column of the same table. The trigger is therefore
        // dropped and made anew for the column of the case.
        countWrites(QStringLiteral("teams"), column);
        // The comparison is with the count at this point, so it does not matter what earlier steps
        // have added.
        int const before = writes();
        recorder.values.clear();
        ((*team).*c.set)(longText);
        ((*team).*c.set)(longText.left(256));
        EXPECT_EQ(writes(), before);
        EXPECT_TRUE(recorder.values.isEmpty());
    }
}

// Goes through three states: loaded without owner, loaded with owner, and not loaded. The write
// count runs on through the test from 0 to 1 to 2, so the blocks cannot be reordered without
// changing these numbers.
TEST_F(SqliteTeamTest, ClearingTheOwner)
{
    JyxReference<Driver> const owner = store->newDriver();
    JyxReference<SqliteTeam> const team = newTeam();
    countWrites(QStringLiteral("teams"), QStringLiteral("ownerId"));

    // Loaded and without owner: nothing to clear.
    EXPECT_TRUE(team->getOwner().isNull());
    {
        ChangeRecorder recorder;
        Watch watch(team.data(), recorder);
        team->setOwner(JyxReference<Driver>::null);
        EXPECT_EQ(writes(), 0);
        EXPECT_TRUE(recorder.values.isEmpty());
    }

    // Set and announced with 10; the owner is the store's driver object.
    {
        ChangeRecorder recorder;
        Watch watch(team.data(), recorder);
        team->setOwner(owner);
        // The second call names the owner already loaded. It adds neither a write nor a message,
        // so the count stays at 1.
        team->setOwner(owner);
        EXPECT_EQ(writes(), 1);
        EXPECT_EQ(recorder.numbers(), (QList<int>{1, Team::OWNER}));
        EXPECT_EQ(team->getOwner(), owner);
    }

    // Not loaded: NULL is written and only the time stamp's 1 is sent.
    JyxReference<SqliteTeam> const fresh = freshObject(team->getId());
    ChangeRecorder recorder;
    Watch watch(fresh.data(), recorder);
    // Empties the time stamp by hand, so that a value found there afterwards must come from
    // setOwner. The counted column ownerId is not touched by this.
    store->exec(QStringLiteral("UPDATE teams SET updatedOn = NULL WHERE id = %1").arg(team->getId()));
    fresh->setOwner(JyxReference<Driver>::null);
    // One write from setting the owner above and one from clearing it here. The object cannot know
    // that there is something to clear, so it writes.
    EXPECT_EQ(writes(), 2);
    EXPECT_TRUE(value(QStringLiteral("SELECT ownerId FROM teams WHERE id = %1").arg(team->getId())).isNull());
    EXPECT_FALSE(fresh->getUpdatedOn().isNull());
    // Without loaded values the clearing does not send Team::OWNER, unlike the setting of the
    // owner on the loaded object.
    EXPECT_EQ(recorder.numbers(), (QList<int>{1}));
    EXPECT_TRUE(fresh->getOwner().isNull());
}

// Membership is checked in the table as well as through the object, since getMembers returns a set
// and would hide a driver entered twice.
TEST_F(SqliteTeamTest, MembersAreAddedOnceAndRemoved)
{
    JyxReference<SqliteTeam> const team = newTeam();
    JyxReference<Driver> const driver = store->newDriver();
    JyxReference<Driver> const other = store->newDriver();
    QString const rows = QStringLiteral("SELECT COUNT(*) FROM teamMembers WHERE teamId = %1").arg(team->getId());

    ChangeRecorder recorder;
    Watch watch(team.data(), recorder);
    // Of the three calls the first alone has an effect: the second names a member already there,
    // the third names nobody. One row and one pair of messages are the result.
    team->addMember(driver);
    team->addMember(driver);
    team->addMember(JyxReference<Driver>::null);
    EXPECT_EQ(count(rows), 1);
    EXPECT_EQ(recorder.numbers(), (QList<int>{1, Team::MEMBERS}));
    EXPECT_EQ(team->getMembers(), (QSet<JyxReference<Driver>>{driver}));

    // Removing a driver that is no member does nothing; a member goes.
    recorder.values.clear();
    // The driver exists but is no member, so not even the time stamp is sent.
    team->removeMember(other);
    EXPECT_TRUE(recorder.values.isEmpty());
    team->removeMember(driver);
    EXPECT_EQ(count(rows), 0);
    EXPECT_EQ(recorder.numbers(), (QList<int>{1, Team::MEMBERS}));
    EXPECT_TRUE(team->getMembers().isEmpty());

    // The store's teams of a driver: live teams of live members only.
    team->addMember(driver);
    EXPECT_EQ(store->getTeamsOfDriver(driver), (QList<JyxReference<Team>>{team}));
    EXPECT_TRUE(store->getTeamsOfDriver(other).isEmpty());
    EXPECT_TRUE(store->getTeamsOfDriver(JyxReference<Driver>::null).isEmpty());
    // The driver is still a member when the team is removed, so it is the removal of the team that
    // empties the list.
    team->setRemoved(true);
    EXPECT_TRUE(store->getTeamsOfDriver(driver).isEmpty());
}

// The driver is both owner and member, two reasons for the team to react to its removal. The
// values are dropped and announced a single time all the same.
TEST_F(SqliteTeamTest, RemovedOwnerDropsTheCachesOnce)
{
    JyxReference<Driver> const owner = store->newDriver();
    JyxReference<SqliteTeam> const team = newTeam();
    team->setOwner(owner);
    team->addMember(owner);
    // These two reads fill both caches, the row's values and the member ids. Without them the
    // checks for "not loaded" below would prove nothing.
    EXPECT_EQ(team->getOwner(), owner);
    EXPECT_EQ(team->getMembers().size(), 1);
    // With the stamp emptied, the date found after the removal shows that the team was stamped
    // again.
    store->exec(QStringLiteral("UPDATE teams SET updatedOn = NULL WHERE id = %1").arg(team->getId()));

    ChangeRecorder recorder;
    Watch watch(team.data(), recorder);
    owner->setRemoved(true);
    EXPECT_FALSE(team->getUpdatedOn().isNull());
    EXPECT_FALSE(team->isDataLoaded());
    EXPECT_FALSE(team->areMemberIdsLoaded());
    // The stamp's 1 comes first, then -1, the recorder's number for an empty value: no single
    // field changed, the loaded values are gone.
    EXPECT_EQ(recorder.numbers(), (QList<int>{1, -1}));
    // The schema cleared the owner column; removed members stay listed.
    EXPECT_TRUE(team->getOwner().isNull());
    EXPECT_EQ(team->getMembers(), (QSet<JyxReference<Driver>>{owner}));
}

// The result is a list with one entry per live share and not a set of runs, so a run shared twice
// appears twice.
TEST_F(SqliteTeamTest, RunsSharedWithTheTeam)
{
    JyxReference<SqliteTeam> const team = newTeam();
    EXPECT_TRUE(team->getRunsSharedWith().isEmpty());
    JyxReference<::Run> const twice = store->newRun();
    JyxReference<::Run> const once = store->newRun();
    JyxReference<Share> const first = twice->shareWith(JyxReference<Team>(team));
    once->shareWith(JyxReference<Team>(team));
    // A second share of the same run, as the cloud may deliver it.
    JyxReference<Share> const second = store->getShareById(
        store->exec(QStringLiteral("INSERT INTO shares DEFAULT VALUES")).lastInsertId().toInt());
    // The share row was inserted empty; it joins the run and the team only with this call.
    second->setSourceAndDestination(twice, team);

    QList<JyxReference<::Run>> runs = team->getRunsSharedWith();
    EXPECT_EQ(runs.count(twice), 2);
    EXPECT_EQ(runs.count(once), 1);

    // A removed share is left out at once, however it was removed.
    first->remove();
    // This run goes out because the run itself is removed, whereas the other loses one of its two
    // shares. What remains is that run, once, through its second share.
    once->setRemoved(true);
    EXPECT_EQ(team->getRunsSharedWith(), (QList<JyxReference<::Run>>{twice}));
}

// Removing a team must take along its shares, even when it is done through an object that has
// loaded nothing.
TEST_F(SqliteTeamTest, RemovingTheTeamRemovesAllItsShares)
{
    JyxReference<SqliteTeam> const team = newTeam();
    store->newRun()->shareWith(JyxReference<Team>(team));
    store->newRun()->shareWith(JyxReference<Team>(team));
    EXPECT_EQ(store->getShares().size(), 2);

    // Not loaded: still announced with 7.
    JyxReference<SqliteTeam> const fresh = freshObject(team->getId());
    ChangeRecorder recorder;
    Watch watch(fresh.data(), recorder);
    fresh->setRemoved(true);
    EXPECT_EQ(recorder.numbers(), (QList<int>{1, Team::REMOVED}));
    // The shares are marked as removed, not deleted: both rows are still there, which is also why
    // the list with removed shares has two entries.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM shares WHERE removed = 1")), 2);
    EXPECT_TRUE(store->getShares().isEmpty());
    EXPECT_EQ(store->getSharesWithRemoved().size(), 2);
    // The removal went through the second object, yet the first one, held since the start, gives
    // the right answer too.
    EXPECT_TRUE(team->getRunsSharedWith().isEmpty());
    EXPECT_TRUE(store->getTeams().isEmpty());
    EXPECT_EQ(store->getTeamsWithRemoved(), (QList<JyxReference<Team>>{team}));
}

// An id without a row is noticed on the first read, as building the object loads nothing. The id
// is found in the detail of the exception.
TEST_F(SqliteTeamTest, MissingRowSaysTeam)
{
    MessageCatcher catcher;
    Thrown const thrown = expectThrows<StoreException>([&] { freshObject(42)->getName(); });
    EXPECT_EQ(thrown.detail, QStringLiteral("Could not retrieve team with id 42."));
}

} // namespace

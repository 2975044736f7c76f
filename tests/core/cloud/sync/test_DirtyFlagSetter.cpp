// The dirty-flag passes of a sync cycle: which objects change and which are fetched, failed-upload
// counts, steps of 500 objects, failures, and objects edited while a cycle runs.

#include "cloud/client/QuorvaneIds.h"
#include "cloud/sync/DirtyFlagSetter.h"
#include "cloud/sync/SyncStateBuilder.h"
#include "model/channels/Channel.h"
#include "model/entities/Run.h"
#include "model/values/Data.h"
#include "store/rows/SqliteData.h"
#include "support_CloudFixture.h"
#include "support_SyncPasses.h"
#include "TestSupport.h"

#include <QSignalSpy>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace dirty_flag_setter_test {

namespace {

using namespace pellwick::test;

QString const RUN_PROPERTIES = QStringLiteral("runProperties");

class DirtyFlagSetterTest : public CloudFolderTest
{
protected:
    void SetUp() override
    {
        CloudFolderTest::SetUp();
        store = openUserStore();
    }
    void TearDown() override
    {
        store->close();
        store = nullptr;
        CloudFolderTest::TearDown();
    }

    // Runs a pass to its end; returns the index of the end signal (complete, error, stopped).
    int pass(WithDirtyFlag::DirtyFlag from, WithDirtyFlag::DirtyFlag to, bool reset,
        DirtyFlagSnapshot const* snapshot = nullptr)
    {
        setter.reset(new DirtyFlagSetter(nullptr, store, from, to, reset));
        if (snapshot)
            setter->setSnapshot(*snapshot);
        steps.reset(new QSignalSpy(setter.get(), &DirtyFlagSetter::settingUpdated));
        return runPass(setter.get(), &DirtyFlagSetter::settingComplete, &DirtyFlagSetter::settingError,
            &DirtyFlagSetter::stopped);
    }

    // A run with a flag (invalid: none) and a failed-upload count (invalid: none).
    int run(QVariant const& flag, QVariant const& count = QVariant())
    {
        int const id = store->newRun()->getId();
        if (flag.isValid())
            setRowProperty(*store, RUN_PROPERTIES, id, WithProperties::DIRTY_FLAG, flag);
        if (count.isValid())
            setRowProperty(*store, RUN_PROPERTIES, id, WithProperties::UNSYNCABLE_COUNT, count);
        return id;
    }

    QVariant flag(int id) { return rowProperty(*store, RUN_PROPERTIES, id, WithProperties::DIRTY_FLAG); }
    QVariant count(int id) { return rowProperty(*store, RUN_PROPERTIES, id, WithProperties::UNSYNCABLE_COUNT); }

    JyxReference<SqliteStore> store;
    std::unique_ptr<DirtyFlagSetter> setter;
    std::unique_ptr<QSignalSpy> steps;
};

TEST_F(DirtyFlagSetterTest, FirstPassLeavesObjectsThatFailedThreeTimes)
{
    int const failedThrice = run(3, 3);
    int const failedTwice = run(0, 2);
    int const clean = run(2);
    int const fresh = run(QVariant());
    // Series of the last session: one failed thrice, one once.
    JyxReference<::Run> const session = store->getRunById(fresh);
    for (int failed : {3, 1}) {
        JyxReference<Data> const data = session->newData(store->getChannelByType(Channel::TYPE_SPEED), false);
        int const id = dynamic_cast<SqliteData&>(*data).getId();
        setRowProperty(*store, QStringLiteral("dataProperties"), id, WithProperties::UNSYNCABLE_COUNT, failed);
    }

    ASSERT_EQ(pass(WithDirtyFlag::ANY, WithDirtyFlag::PROCESSING, false), 0);
    EXPECT_EQ(setter->getObjectsToSetCount(), 4);
    EXPECT_EQ(setter->getObjectsSetCount(), 4);
    EXPECT_EQ(flag(failedThrice), 3);
    EXPECT_EQ(count(failedThrice), 3);
    for (int id : {failedTwice, clean, fresh})
        EXPECT_EQ(flag(id), 1) << id;
    EXPECT_EQ(count(failedTwice), 2);

    // With reset every object is taken and its count cleared.
    ASSERT_EQ(pass(WithDirtyFlag::ANY, WithDirtyFlag::PROCESSING, true), 0);
    EXPECT_EQ(setter->getObjectsToSetCount(), 6);
    EXPECT_EQ(flag(failedThrice), 1);
    EXPECT_FALSE(count(failedThrice).isValid());
    EXPECT_FALSE(count(failedTwice).isValid());
}

// Made on the turn that ends the downloads, a pass reads nothing until its first step: the count
// includes a row added in between.
TEST_F(DirtyFlagSetterTest, CountedByTheFirstStep)
{
    run(0);
    setter.reset(new DirtyFlagSetter(nullptr, store, WithDirtyFlag::ANY, WithDirtyFlag::PROCESSING, false));
    EXPECT_EQ(setter->getObjectsToSetCount(), 0);
    int const later = run(0);
    ASSERT_EQ(runPass(setter.get(), &DirtyFlagSetter::settingComplete), 0);
    EXPECT_EQ(setter->getObjectsToSetCount(), 2);
    EXPECT_EQ(flag(later), 1);
}

// The final pass fetches only the objects it may change: after a pull, thousands of rows are
// clean already and reading each of them held the window for milliseconds per step.
TEST_F(DirtyFlagSetterTest, FinalPassCleansOnlyProcessing)
{
    int const edited = run(0);
    int const processing = run(1);
    int const clean = run(2);
    int const unsyncable = run(3);
    int const failedTwice = run(1, 2);
    int const failedThrice = run(1, 3);
    int const asText = run(QStringLiteral("1"));
    int const noFlag = run(QVariant());
    store->exec(QStringLiteral("DELETE FROM runProperties WHERE objectId = %1").arg(noFlag));
    // A flag left behind by a run removed while the store's foreign keys were off.
    int const orphan = noFlag + 100;
    store->exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    setRowProperty(*store, RUN_PROPERTIES, orphan, WithProperties::DIRTY_FLAG, 1);
    store->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    store->clearCache();

    ASSERT_EQ(pass(WithDirtyFlag::PROCESSING, WithDirtyFlag::CLEAN, false), 0);
    struct Expected
    {
        int id;
        int flag; // -1: none
        bool fetched;
    };
    for (Expected const& row : {Expected{edited, 0, false}, Expected{processing, 2, true}, Expected{clean, 2, false},
             Expected{unsyncable, 3, false}, Expected{failedTwice, 2, true}, Expected{failedThrice, 1, false},
             Expected{asText, 2, true}, Expected{noFlag, -1, false}, Expected{orphan, 1, false}}) {
        QVariant const stored = flag(row.id);
        EXPECT_EQ(stored.isValid() ? stored.toInt() : -1, row.flag) << row.id;
        EXPECT_EQ(store->getObjectCache().findLive(Store::RUN, row.id) != nullptr, row.fetched) << row.id;
    }
    EXPECT_EQ(setter->getObjectsSetCount(), 3);
}

// A step takes up to 500 objects; a full step is followed by one more read. Rows deleted between
// steps never make the next step skip rows.
TEST_F(DirtyFlagSetterTest, StepsOfFiveHundredObjects)
{
    QList<int> const ids = addRuns(*store, 500);
    ASSERT_EQ(pass(WithDirtyFlag::ANY, WithDirtyFlag::PROCESSING, false), 0);
    EXPECT_EQ(steps->count(), 7 + 2);
    EXPECT_EQ(flag(ids.last()), 1);

    QList<int> const more = addRuns(*store, 20);
    setter.reset(new DirtyFlagSetter(nullptr, store, WithDirtyFlag::PROCESSING, WithDirtyFlag::CLEAN, false));
    bool deleted = false;
    QObject::connect(setter.get(), &DirtyFlagSetter::settingUpdated, [&] {
        if (deleted || flag(ids.at(499)) != 2)
            return;
        deleted = true;
        store->exec(QStringLiteral("DELETE FROM runProperties WHERE objectId <= %1").arg(ids.at(49)));
        store->exec(QStringLiteral("DELETE FROM runs WHERE id <= %1").arg(ids.at(49)));
    });
    // The new runs are processing too.
    for (int id : more)
        setRowProperty(*store, RUN_PROPERTIES, id, WithProperties::DIRTY_FLAG, 1);
    ASSERT_EQ(runPass(setter.get(), &DirtyFlagSetter::settingComplete), 0);
    ASSERT_TRUE(deleted);
    for (int id : more)
        EXPECT_EQ(flag(id), 2) << id;
}

// The final pass reads the flags a page at a time too, however few objects it changes: a step
// never reads a whole large table.
TEST_F(DirtyFlagSetterTest, FinalPassReadsFlagsInPages)
{
    addRuns(*store, 500);
    store->exec(QStringLiteral("REPLACE INTO runProperties (objectId, key, property) SELECT id, 16, 2 FROM runs"));
    ASSERT_EQ(pass(WithDirtyFlag::PROCESSING, WithDirtyFlag::CLEAN, false), 0);
    EXPECT_EQ(steps->count(), 7 + 2);
    EXPECT_EQ(setter->getObjectsSetCount(), 0);
}

// A failing step is rolled back whole; the steps before it stay committed.
TEST_F(DirtyFlagSetterTest, FailingStepRollsBack)
{
    JyxReference<Track> const track = store->newTrack();
    JyxReference<TrackLayout> const layout = track->newTrackLayout();
    int const first = run(0);
    int const refused = run(0);
    store->exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON runProperties WHEN NEW.key = 16 AND "
                               "NEW.objectId = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .arg(refused));
    {
        MessageCatcher catcher;
        EXPECT_EQ(pass(WithDirtyFlag::ANY, WithDirtyFlag::PROCESSING, false), 1);
    }
    // Layouts come before runs, tracks after them.
    EXPECT_EQ(layout->getDirtyFlag(), WithDirtyFlag::PROCESSING);
    EXPECT_EQ(flag(first), 0);
    EXPECT_EQ(flag(refused), 0);
    EXPECT_EQ(track->getDirtyFlag(), WithDirtyFlag::MODIFIED);
    EXPECT_TRUE(takeSyncLog().contains(QStringLiteral("[EROR]: Unable to set dirty flags")));
    // No savepoint was left open: a later pass commits.
    store->exec(QStringLiteral("DROP TRIGGER refuse"));
    ASSERT_EQ(pass(WithDirtyFlag::ANY, WithDirtyFlag::PROCESSING, false), 0);
    EXPECT_EQ(flag(refused), 1);
}

TEST_F(DirtyFlagSetterTest, StopBetweenSteps)
{
    JyxReference<Track> const track = store->newTrack();
    JyxReference<TrackLayout> const layout = track->newTrackLayout();
    setter.reset(new DirtyFlagSetter(nullptr, store, WithDirtyFlag::ANY, WithDirtyFlag::PROCESSING, false));
    QObject::connect(setter.get(), &DirtyFlagSetter::settingUpdated, setter.get(), &DirtyFlagSetter::stop);
    EXPECT_EQ(runPass(setter.get(), &DirtyFlagSetter::settingComplete, &DirtyFlagSetter::stopped), 1);
    // The first syncable table with a row holds its new flag; the track was never reached.
    EXPECT_EQ(track->getDirtyFlag(), WithDirtyFlag::MODIFIED);
}

// An object edited between the client state's read and the first pass keeps its modified flag
// through the cycle, so the next cycle uploads it; objects new since the read are left alone.
TEST_F(DirtyFlagSetterTest, ObjectsEditedDuringTheCycleStayModified)
{
    RunRef const edited = store->newRun();
    RunRef const untouched = store->newRun();
    for (RunRef const& r : {edited, untouched})
        r->setDirtyFlag(WithDirtyFlag::CLEAN);

    SyncStateBuilder builder(store, &Quorvane::generateObjectId, WithProperties::CLOUD_ID, WithProperties::ROW_VERSION,
        WithProperties::OWNER_ID, QStringLiteral("u1"));
    ASSERT_EQ(runPass(&builder, &SyncStateBuilder::syncStateBuilt), 0);
    edited->setName(QStringLiteral("changed while the state was on its way"));
    ASSERT_EQ(edited->getDirtyFlag(), WithDirtyFlag::MODIFIED);
    RunRef const created = store->newRun();

    DirtyFlagSnapshot const snapshot = builder.getDirtyFlagSnapshot();
    ASSERT_EQ(pass(WithDirtyFlag::ANY, WithDirtyFlag::PROCESSING, false, &snapshot), 0);
    EXPECT_EQ(edited->getDirtyFlag(), WithDirtyFlag::MODIFIED);
    EXPECT_EQ(untouched->getDirtyFlag(), WithDirtyFlag::PROCESSING);
    EXPECT_EQ(created->getDirtyFlag(), WithDirtyFlag::MODIFIED);

    ASSERT_EQ(pass(WithDirtyFlag::PROCESSING, WithDirtyFlag::CLEAN, false), 0);
    EXPECT_EQ(edited->getDirtyFlag(), WithDirtyFlag::MODIFIED);
    EXPECT_EQ(untouched->getDirtyFlag(), WithDirtyFlag::CLEAN);
    EXPECT_EQ(created->getDirtyFlag(), WithDirtyFlag::MODIFIED);
}

} // namespace

} // namespace dirty_flag_setter_test

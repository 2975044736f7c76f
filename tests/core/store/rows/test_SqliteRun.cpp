// The run row: lazy loading, the column setters and what they send, references and their
// watches, removal and restoration with the rows the removal took, a damaged split source, and
// the run's channel data (map, data lookups, new series, watches of the map).

#include "TestSupport.h"
#include "model/entities/Driver.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/foundation/ChangeMonitor.h"
#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteChannel.h"
#include "store/rows/SqliteData.h"
#include "store/rows/SqliteRun.h"
#include "store/rows/SqliteTrack.h"
#include "support_StoreFixture.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

// Drives SqliteRun through its public calls and checks each effect from outside: the row as plain
// SQL reads it back, the values sent to a RunRecorder added as a monitor, and the watches the
// store's object cache holds for the run. The fixture opens a store before a test and closes it
// after. Its helpers make objects through the store or rows by SQL, so a test can change a column
// behind a loaded object and see whether the object reads it again. A recorder lives on the stack
// and is added by address, so it must be taken off before its scope ends.
struct RunRecorder : ChangeMonitor
{
    // Kept in order of arrival and as whole variants, because some tests check the type of a value
    // (Run::Fields or plain int) and not just its number.
    QList<QVariant> values;
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
    {
        values.append(value);
    }
    // Run::Fields numbers; 1 for the update stamp; 0 for an empty value; 23 for a plain 23.
    QList<int> fields() const
    {
        QList<int> result;
        // An invalid value is turned into 0 by hand, so a stamp followed by an empty value reads
        // as {1, 0}. The type is lost here; a test that needs it looks at values.
        for (QVariant const& value : values)
            result.append(value.isValid() ? value.toInt() : 0);
        return result;
    }
};

class SqliteRunTest : public ::testing::Test
{
protected:
    // Many statements below have no WHERE clause or use literal ids such as 1. They hit the
    // intended row because the test starts with a store that has no runs, drivers, vehicles,
    // tracks or shares of its own.
    void SetUp() override { store = SqliteStore::getStore(true); }
    void TearDown() override
    {
        // close() goes first because it needs the handle that clear() lets go. The references
        // local to the test body are already gone when this runs.
        store->close();
        store.clear();
    }

    // The store hands out the general run type; the cast gives access to what only the row class
    // has, such as getId(), ensureData() and forgetDataMap().
    JyxReference<SqliteRun> newRun() { return JyxReference<SqliteRun>(store->newRun()); }
    // A second object for the same row, with nothing loaded.
    JyxReference<SqliteRun> freshObject(int id) { return JyxReference<SqliteRun>(new SqliteRun(store, id)); }
    // The default type is not one of the distance types, so a channel made without an argument is
    // no candidate in the test of the distance channel.
    JyxReference<SqliteChannel> newChannel(Channel::Type type = Channel::TYPE_OTHER)
    {
        JyxReference<SqliteChannel> const channel(store->newChannel());
        channel->setType(type);
        return channel;
    }
    // A data row of the run written by SQL, with a series of one sample or none.
    int insertData(int runId, int channelId, bool withSample, bool removed = false)
    {
        // The row goes in past the run object, so the tests insert their series before the run's
        // data map is first read, or forget the map before they look at it.
        SqliteStore::Query query = store->makeQuery(QStringLiteral(
            "INSERT INTO data (runId, channelId, removed, data) VALUES (:run, :channel, :removed, :data)"));
        query.bindValue(QStringLiteral(":run"), runId);
        query.bindValue(QStringLiteral(":channel"), channelId);
        query.bindValue(QStringLiteral(":removed"), removed ? 1 : 0);
        // A null variant of the byte array type is bound as SQL NULL, which makes the series
        // empty. Otherwise the column gets one measurement, 1.0 at one second.
        query.bindValue(QStringLiteral(":data"),
            withSample ? SqliteStore::formatMeasurements({Measurement(TD_ONE_SECOND, 1.0)}) : QVariant(QVariant::ByteArray));
        query.exec();
        return query.lastInsertId().toInt();
    }
    // First column of the first row. No row gives an invalid variant, so a missing row and a NULL
    // column both answer isNull() with true and toInt() with 0.
    QVariant value(QString const& sql)
    {
        SqliteStore::Query query = store->exec(sql);
        return query.next() ? query.value(0) : QVariant();
    }
    // A key pairs an object type with an id. A run that watches driver 1 and vehicle 1 therefore
    // counts 1 for Store::DRIVER and 1 for Store::VEHICLE.
    int registrations(SqliteRun* run, Store::ObjectType type)
    {
        int count = 0;
        for (auto const& key : store->getObjectCache().getRegistrations(run))
            count += key.first == type ? 1 : 0;
        return count;
    }

    JyxReference<SqliteStore> store;
};

TEST_F(SqliteRunTest, NewRunHasTheSchemaDefaults)
{
    RunRecorder storeRecorder;
    JyxReference<SqliteRun> const run = newRun();
    int const id = run->getId();
    // The columns are read by SQL before any getter is called, so these are the values in the row
    // itself and not defaults filled in by the object.
    EXPECT_EQ(value(QStringLiteral("SELECT preferGPSDistance FROM runs WHERE id = %1").arg(id)).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT parserType FROM runs WHERE id = %1").arg(id)).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT visibility FROM runs WHERE id = %1").arg(id)).toInt(), 0);
    EXPECT_FALSE(value(QStringLiteral("SELECT updatedOn FROM runs WHERE id = %1").arg(id)).isNull());
    EXPECT_TRUE(value(QStringLiteral("SELECT createdOn FROM runs WHERE id = %1").arg(id)).isNull());
    // Must stay ahead of the getters below: the first of them loads the row. Making the run and
    // asking for its id have not done so.
    EXPECT_FALSE(run->isDataLoaded());
    EXPECT_TRUE(run->getPreferGPSDistance());
    EXPECT_FALSE(run->isRemoved());
    EXPECT_EQ(run->getName(), QString());
    EXPECT_FALSE(run->getStartTime().isValid());
    EXPECT_EQ(run->getSplitSource(), SplitSource());
    EXPECT_TRUE(run->getSetup().isEmpty());
    // The two handles have different static types, so both pointers are brought to the same base
    // before they are compared for identity.
    EXPECT_EQ(static_cast<JyxObject*>(run->getStore().data()), static_cast<JyxObject*>(store.data()));
}

TEST_F(SqliteRunTest, ColumnsLoadOnceOnFirstUse)
{
    int const id = newRun()->getId();
    JyxReference<SqliteRun> const run = freshObject(id);
    // Nothing was read when the object was made: a change made now is seen by the first getter.
    store->exec(QStringLiteral("UPDATE runs SET name = 'first', notes = 'n' WHERE id = %1").arg(id));
    EXPECT_FALSE(run->isDataLoaded());
    EXPECT_EQ(run->getName(), QStringLiteral("first"));
    EXPECT_TRUE(run->isDataLoaded());
    // Later getters do not read the row again.
    store->exec(QStringLiteral("UPDATE runs SET name = 'second', notes = 'm' WHERE id = %1").arg(id));
    EXPECT_EQ(run->getName(), QStringLiteral("first"));
    // Notes were not asked for before the second update, yet the old 'n' comes back and not 'm':
    // the first getter loaded this column together with the name.
    EXPECT_EQ(run->getNotes(), QStringLiteral("n"));
    // Dropping the loaded columns is what makes the next getter go to the row again; without it
    // the object would go on answering 'first'.
    run->forgetData();
    EXPECT_EQ(run->getName(), QStringLiteral("second"));

    // An object for a row that does not exist is made without complaint and fails on first use.
    JyxReference<SqliteRun> const missing = freshObject(999);
    MessageCatcher catcher;
    EXPECT_EQ(expectThrows<StoreException>([&] { missing->getName(); }).getDetail(),
        QStringLiteral("Could not retrieve run with id 999."));
    // A failed load must not count as a load, or later getters would answer with defaults for a
    // row that is not there.
    EXPECT_FALSE(missing->isDataLoaded());
}

TEST_F(SqliteRunTest, TextsAreCutBeforeComparingAndWriting)
{
    JyxReference<SqliteRun> const run = newRun();
    // Loads the row, so that the setters below have a value to compare with. The check that an
    // equal text is skipped depends on it.
    run->getName();
    struct Case
    {
        char const* column;
        int limit;
        std::function<void(QString const&)> set;
        std::function<QString()> get;
    };
    Case const cases[] = {
        {"name", 256, [&](QString const& s) { run->setName(s); }, [&] { return run->getName(); }},
        {"notes", 524288, [&](QString const& s) { run->setNotes(s); }, [&] { return run->getNotes(); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.column);
        // 44 characters over the limit: for the name 256 + 44 = 300 are passed in, and 256 must
        // arrive both in the row and in the getter.
        QString const text(c.limit + 44, QLatin1Char('x'));
        c.set(text);
        EXPECT_EQ(value(QStringLiteral("SELECT length(%1) FROM runs").arg(QLatin1String(c.column))).toInt(), c.limit);
        EXPECT_EQ(c.get(), text.left(c.limit));
        // Equal after cutting: nothing happens.
        RunRecorder recorder;
        run->addMonitor(&recorder);
        // For the name this is 304 characters, whose first 256 are the ones already held. A
        // comparison made before the cut would see a difference and send a change.
        c.set(text + QStringLiteral("more"));
        EXPECT_TRUE(recorder.values.isEmpty());
        run->removeMonitor(&recorder);
    }
    // A name stored longer is cut when loaded.
    store->exec(QStringLiteral("UPDATE runs SET name = '%1'").arg(QString(300, QLatin1Char('y'))));
    // Read through a new object, because run still holds the name it has loaded and would not see
    // the longer text in the row.
    EXPECT_EQ(freshObject(run->getId())->getName().size(), 256);
}

TEST_F(SqliteRunTest, SettersNotifyTheirFieldLoadedOrNot)
{
    int const id = newRun()->getId();
    // One setter with what it should leave behind. check is the column to compare with stored, or
    // null where the column holds an encoded value; those two are read back through getters after
    // the loop. reset is the SQL assignment that takes the column back to its starting value.
    struct Case
    {
        char const* what;
        std::function<void(SqliteRun&)> set;
        char const* check;
        QVariant stored;
        int field;
        char const* reset;
    };
    // Has to differ from what a NULL column loads as, or the loaded object would treat the call as
    // no change and send nothing.
    SplitSource source;
    source.type = 2;
    source.info.magnetCount = 3;
    Case const cases[] = {
        {"name", [](SqliteRun& r) { r.setName(QStringLiteral("Heat 1")); }, "name", QStringLiteral("Heat 1"), 14,
            "name = NULL"},
        {"setup name", [](SqliteRun& r) { r.setSetupName(QStringLiteral("Wet")); }, "setupName", QStringLiteral("Wet"),
            11, "setupName = NULL"},
        {"notes", [](SqliteRun& r) { r.setNotes(QStringLiteral("oil")); }, "notes", QStringLiteral("oil"), 19,
            "notes = NULL"},
        {"checksum", [](SqliteRun& r) { r.setSourceFileChecksum(QStringLiteral("abc")); }, "sourceFileChecksum",
            QStringLiteral("abc"), 21, "sourceFileChecksum = NULL"},
        {"parser type", [](SqliteRun& r) { r.setParserType(ParserType(5)); }, "parserType", 5, 22, "parserType = 0"},
        {"visibility", [](SqliteRun& r) { r.setVisibility(SessionVisibility(1)); }, "visibility", 1, 24,
            "visibility = 0"},
        {"setup",
            [](SqliteRun& r) {
                r.setSetup({{QStringLiteral("tyre"), QStringLiteral("soft")}});
            },
            nullptr, {}, 10, "setup = NULL"},
        {"split source", [&](SqliteRun& r) { r.setSplitSource(source); }, nullptr, {}, 18, "splitSource = NULL"},
    };
    // A round takes one column through several states. For the name: reset to NULL, written as
    // "Heat 1" by an unloaded object, skipped by a loaded object that already holds "Heat 1",
    // reset to NULL behind that object, loaded again and written once more.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        store->exec(QStringLiteral("UPDATE runs SET %1").arg(QLatin1String(c.reset)));
        // Not loaded: written; the update stamp and the field are sent (the edit counts for
        // observers of local edits, though nobody saw the old value).
        JyxReference<SqliteRun> const unloaded = freshObject(id);
        RunRecorder silent;
        unloaded->addMonitor(&silent);
        c.set(*unloaded);
        // The order counts as well: the update stamp comes first and the field after it, so the
        // name gives {1, 14}.
        EXPECT_EQ(silent.fields(), QList<int>({1, c.field}));
        // The setter writes its column without loading the others, so a write through a new object
        // does not bring the whole row into memory.
        EXPECT_FALSE(unloaded->isDataLoaded());
        if (c.check) {
            EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM runs").arg(QLatin1String(c.check))), c.stored);
        }
        unloaded->removeMonitor(&silent);

        // Loaded: the same value is skipped; a new one sends the stamp and the field.
        JyxReference<SqliteRun> const loaded = freshObject(id);
        // Picks up the value the unloaded object has just written, which is why the next call
        // finds it equal.
        loaded->ensureData();
        RunRecorder recorder;
        loaded->addMonitor(&recorder);
        c.set(*loaded);
        EXPECT_TRUE(recorder.values.isEmpty());
        store->exec(QStringLiteral("UPDATE runs SET %1").arg(QLatin1String(c.reset)));
        // The reset above went past the object. Forgetting and loading again makes it hold the
        // reset value, so the same setter call is now a real change.
        loaded->forgetData();
        loaded->ensureData();
        c.set(*loaded);
        EXPECT_EQ(recorder.fields(), QList<int>({1, c.field}));
        EXPECT_EQ(Run::toField(recorder.values.last()), Run::Fields(c.field));
        loaded->removeMonitor(&recorder);
    }
    // The last round left the split source written, and no later round reset the setup, so both
    // encoded columns can be read back here through new objects.
    EXPECT_EQ(freshObject(id)->getSplitSource(), source);
    EXPECT_EQ(freshObject(id)->getSetup().value(QStringLiteral("tyre")), QStringLiteral("soft"));
}

TEST_F(SqliteRunTest, StartTimeComparesWithTheLoadedValue)
{
    JyxReference<SqliteRun> const run = newRun();
    RunRecorder recorder;
    run->addMonitor(&recorder);
    // The odd 123 milliseconds show that the column keeps the full precision; a value stored in
    // whole seconds would not match below.
    QDateTime const start = QDateTime::fromMSecsSinceEpoch(1700000000123LL);
    run->setStartTime(start);
    EXPECT_EQ(recorder.fields(), QList<int>({1, 13}));
    EXPECT_EQ(value(QStringLiteral("SELECT startTime FROM runs")).toLongLong(), 1700000000123LL);
    recorder.values.clear();
    freshObject(run->getId())->setStartTime(start);
    run->setStartTime(start);
    EXPECT_TRUE(recorder.values.isEmpty());
    // An invalid time stands for "no start time" and is stored as NULL, not as a number.
    run->setStartTime(QDateTime());
    EXPECT_TRUE(value(QStringLiteral("SELECT startTime FROM runs")).isNull());
    run->removeMonitor(&recorder);
}

TEST_F(SqliteRunTest, NullReferencesReadAsMinusOneAndNullHandles)
{
    JyxReference<SqliteRun> const run = newRun();
    EXPECT_EQ(run->getDriverId(), -1);
    EXPECT_EQ(run->getVehicleId(), -1);
    EXPECT_EQ(run->getTrackLayoutId(), -1);
    EXPECT_FALSE(run->getDriver());
    EXPECT_FALSE(run->getVehicle());
    EXPECT_FALSE(run->getTrackLayout());
    // The getters have been through the references by now. A reference that is null must not leave
    // a watch behind, neither for its own kind nor under id -1.
    EXPECT_EQ(store->getObjectCache().getRegistrations(run.data()).size(), 0);
}

TEST_F(SqliteRunTest, ClearingAReferenceWritesNullAndMovesTheWatch)
{
    // Rows with defaults are enough, as only their ids are used. No track layout is made, so the
    // third case clears a reference that is already null.
    store->exec(QStringLiteral("INSERT INTO drivers DEFAULT VALUES"));
    store->exec(QStringLiteral("INSERT INTO vehicles DEFAULT VALUES"));
    JyxReference<SqliteRun> const run = newRun();
    int const id = run->getId();
    int const driverId = value(QStringLiteral("SELECT id FROM drivers")).toInt();
    int const vehicleId = value(QStringLiteral("SELECT id FROM vehicles")).toInt();
    store->exec(QStringLiteral("UPDATE runs SET driverId = %1, vehicleId = %2").arg(driverId).arg(vehicleId));

    struct Case
    {
        char const* column;
        Store::ObjectType type;
        std::function<void(SqliteRun&)> clear;
        int field;
    };
    Case const cases[] = {
        {"driverId", Store::DRIVER, [](SqliteRun& r) { r.setDriver(JyxReference<Driver>::null); }, 8},
        {"vehicleId", Store::VEHICLE, [](SqliteRun& r) { r.setVehicle(JyxReference<Vehicle>::null); }, 9},
        {"trackLayoutId", Store::TRACK_LAYOUT, [](SqliteRun& r) { r.setTrackLayout(JyxReference<TrackLayout>::null); },
            12},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.column);
        JyxReference<SqliteRun> const object = freshObject(id);
        RunRecorder recorder;
        object->addMonitor(&recorder);
        // Has to be read before the clear. It is true for the driver and the vehicle, which then
        // send {1, 8} and {1, 9}, and false for the layout, where nothing may be sent even though
        // the object has not been loaded.
        bool const hadOne = !value(QStringLiteral("SELECT %1 FROM runs").arg(QLatin1String(c.column))).isNull();
        c.clear(*object);
        EXPECT_TRUE(value(QStringLiteral("SELECT %1 FROM runs").arg(QLatin1String(c.column))).isNull());
        EXPECT_EQ(registrations(object.data(), c.type), 0);
        if (hadOne)
            EXPECT_EQ(recorder.fields(), QList<int>({1, c.field}));
        else
            EXPECT_TRUE(recorder.values.isEmpty());
        object->removeMonitor(&recorder);
    }
    // Loading watches what the row refers to; the vehicle's watch went with the clear above.
    store->exec(QStringLiteral("UPDATE runs SET driverId = %1").arg(driverId));
    JyxReference<SqliteRun> const loaded = freshObject(id);
    loaded->ensureData();
    EXPECT_EQ(registrations(loaded.data(), Store::DRIVER), 1);
    EXPECT_EQ(registrations(loaded.data(), Store::VEHICLE), 0);
    // The watches belong to the loaded columns: whoever forgets the columns must give up the
    // watches too, or the run would go on reacting to a driver it no longer knows of.
    loaded->forgetData();
    EXPECT_EQ(registrations(loaded.data(), Store::DRIVER), 0);
}

TEST_F(SqliteRunTest, ReactsToChangesOfWhatItRefersTo)
{
    // Rows of another store stand in for the referenced rows: only their kind and their change
    // values matter to the run.
    JyxReference<MemoryStore> const memory(new MemoryStore);
    JyxReference<Driver> const driver = memory->newDriver();
    JyxReference<Vehicle> const vehicle = memory->newVehicle();
    JyxReference<TrackLayout> const layout = memory->newTrack()->newTrackLayout();
    store->exec(QStringLiteral("INSERT INTO drivers DEFAULT VALUES"));
    store->exec(QStringLiteral("INSERT INTO vehicles DEFAULT VALUES"));
    store->exec(QStringLiteral("INSERT INTO tracks DEFAULT VALUES"));
    store->exec(QStringLiteral("INSERT INTO trackLayouts (trackId) VALUES (1)"));
    JyxReference<SqliteRun> const run = newRun();
    // The run needs a reference of each kind before it is loaded. The id 1 is that of the first
    // row just inserted into each table.
    store->exec(QStringLiteral("UPDATE runs SET driverId = 1, vehicleId = 1, trackLayoutId = 1"));

    struct Case
    {
        char const* what;
        JyxMonitorableObject* source;
        std::function<void()> change;
        QList<int> expected;
        bool forgetsColumns;
    };
    // The expected lists show three reactions: a change of a driver's name or icon or of a
    // vehicle's name only stamps the run, a vehicle's setup or a layout's name does nothing, and a
    // removal stamps the run, sends an empty value and drops the loaded columns. The removals come
    // last, after the other changes to the same objects.
    Case const cases[] = {
        {"driver renamed", driver.data(), [&] { driver->setName(QStringLiteral("Ann")); }, {1}, false},
        {"driver icon", driver.data(), [&] { driver->setIcon(QStringLiteral("helmet")); }, {1}, false},
        {"vehicle setup", vehicle.data(),
            [&] {
                vehicle->setCurrentSetup({{QStringLiteral("a"), QStringLiteral("b")}});
            },
            {}, false},
        {"vehicle renamed", vehicle.data(), [&] { vehicle->setName(QStringLiteral("Kart")); }, {1}, false},
        {"layout renamed", layout.data(), [&] { layout->setName(QStringLiteral("Short")); }, {}, false},
        {"driver removed", driver.data(), [&] { driver->setRemoved(true); }, {1, 0}, true},
        {"vehicle removed", vehicle.data(), [&] { vehicle->setRemoved(true); }, {1, 0}, true},
        {"layout removed", layout.data(), [&] { layout->setRemoved(true); }, {1, 0}, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed in each round, because a removal in the round before has dropped the columns and
        // the check of isDataLoaded() below would otherwise start from false.
        run->ensureData();
        // The run is itself a monitor. Adding it by hand delivers the change straight to its own
        // handler, without the watches of the store's cache.
        c.source->addMonitor(run.data());
        RunRecorder recorder;
        run->addMonitor(&recorder);
        c.change();
        EXPECT_EQ(recorder.fields(), c.expected);
        EXPECT_EQ(run->isDataLoaded(), !c.forgetsColumns);
        run->removeMonitor(&recorder);
        // Taken off before the next round, since several rounds in a row use the same source.
        c.source->removeMonitor(run.data());
    }
}

TEST_F(SqliteRunTest, ReferenceSettersCompareObjectsAndMoveTheWatch)
{
    JyxReference<SqliteTrack> const track(store->newTrack());
    // The three kinds of reference share one loop, so objects travel as plain JyxObject handles
    // and the set functions cast them back to the type the setter takes.
    struct Case
    {
        char const* column;
        Store::ObjectType type;
        std::function<JyxReference<JyxObject>()> make;
        std::function<void(SqliteRun&, JyxReference<JyxObject> const&)> set;
        std::function<JyxObject*(SqliteRun&)> get;
        int field;
    };
    Case const cases[] = {
        {"driverId", Store::DRIVER, [&] { return JyxReference<JyxObject>(store->newDriver()); },
            [](SqliteRun& r, JyxReference<JyxObject> const& o) { r.setDriver(JyxReference<Driver>(o)); },
            [](SqliteRun& r) -> JyxObject* { return r.getDriver().data(); }, 8},
        {"vehicleId", Store::VEHICLE, [&] { return JyxReference<JyxObject>(store->newVehicle()); },
            [](SqliteRun& r, JyxReference<JyxObject> const& o) { r.setVehicle(JyxReference<Vehicle>(o)); },
            [](SqliteRun& r) -> JyxObject* { return r.getVehicle().data(); }, 9},
        {"trackLayoutId", Store::TRACK_LAYOUT, [&] { return JyxReference<JyxObject>(track->newTrackLayout()); },
            [](SqliteRun& r, JyxReference<JyxObject> const& o) { r.setTrackLayout(JyxReference<TrackLayout>(o)); },
            [](SqliteRun& r) -> JyxObject* { return r.getTrackLayout().data(); }, 12},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.column);
        JyxReference<SqliteRun> const run = newRun();
        JyxReference<JyxObject> const first = c.make();
        // Both objects exist before the recorder is added, so what it hears comes from the setter
        // calls alone.
        JyxReference<JyxObject> const second = c.make();
        QString const select
            = QStringLiteral("SELECT %1 FROM runs WHERE id = %2").arg(QLatin1String(c.column)).arg(run->getId());
        RunRecorder recorder;
        run->addMonitor(&recorder);

        // Null on a run without one: nothing.
        c.set(*run, JyxReference<JyxObject>());
        EXPECT_TRUE(recorder.values.isEmpty());

        c.set(*run, first);
        EXPECT_EQ(recorder.fields(), QList<int>({1, c.field}));
        EXPECT_EQ(c.get(*run), first.data());
        EXPECT_EQ(registrations(run.data(), c.type), 1);

        // The same object again writes nothing (a column changed behind its back stays).
        store->exec(QStringLiteral("UPDATE runs SET %1 = NULL").arg(QLatin1String(c.column)));
        recorder.values.clear();
        c.set(*run, first);
        EXPECT_TRUE(recorder.values.isEmpty());
        EXPECT_TRUE(value(select).isNull());

        // The run still holds first although its column is NULL by now. The comparison is with the
        // held object, so second counts as a change and is written.
        c.set(*run, second);
        EXPECT_EQ(recorder.fields(), QList<int>({1, c.field}));
        EXPECT_EQ(c.get(*run), second.data());
        // One watch on the new object here and one watch of this kind in total below: together
        // they show that the watch on first was given up and not merely joined by another.
        EXPECT_EQ(store->getObjectCache()
                      .getRegistrations(run.data())
                      .count(ObjectCache::Key(c.type, dynamic_cast<Identifiable*>(second.data())->getId())),
            1);
        EXPECT_EQ(registrations(run.data(), c.type), 1);
        // A different run object leads to the very same referenced object, not to a second one for
        // the same row, which is why pointers can be compared.
        EXPECT_EQ(c.get(*freshObject(run->getId())), second.data());
        run->removeMonitor(&recorder);
    }
}

TEST_F(SqliteRunTest, RemovedDriverIsDroppedFromTheRun)
{
    JyxReference<Driver> const driver = store->newDriver();
    JyxReference<SqliteRun> const run = newRun();
    run->setDriver(driver);
    RunRecorder recorder;
    run->addMonitor(&recorder);
    driver->setRemoved(true);
    // The driver knows nothing of this test's run; the news arrives through the watch that
    // setDriver() placed. It has to be checked before getDriver() below, which loads the row
    // again.
    EXPECT_FALSE(run->isDataLoaded());
    // Only the last value is pinned: after the stamps comes the empty value that tells monitors to
    // read everything anew.
    EXPECT_EQ(recorder.fields().last(), 0);
    // The schema's trigger cleared the reference.
    EXPECT_FALSE(run->getDriver());
    run->removeMonitor(&recorder);
}

TEST_F(SqliteRunTest, PreferGPSDistanceResetsTheDistanceChannelEvenUnloaded)
{
    JyxReference<SqliteRun> const run = newRun();
    JyxReference<SqliteChannel> const gps = newChannel(Channel::TYPE_GPS_DISTANCE);
    JyxReference<SqliteChannel> const wheel = newChannel(Channel::TYPE_DISTANCE);
    insertData(run->getId(), gps->getId(), true);
    insertData(run->getId(), wheel->getId(), true);
    // Both channels have a sample and a new run prefers GPS, so the GPS channel wins. This call
    // also loads the data map that the setter is expected to drop.
    EXPECT_EQ(run->getDistanceChannel().data(), static_cast<Channel*>(gps.data()));

    RunRecorder recorder;
    run->addMonitor(&recorder);
    // The setter has to drop the map even when the columns are not loaded and there is no old
    // preference at hand to compare with.
    run->forgetData();
    run->setPreferGPSDistance(false);
    EXPECT_FALSE(run->isDataMapLoaded());
    // Stamp, then the empty value for the dropped map, then the field itself, which is 15 in the
    // second check below. Monitors that ask for the distance channel on any of these must not get
    // the old choice from a kept map.
    EXPECT_EQ(recorder.fields(), QList<int>({1, 0, int(Run::PREFER_GPS_DISTANCE)}));
    EXPECT_EQ(value(QStringLiteral("SELECT preferGPSDistance FROM runs")).toInt(), 0);
    EXPECT_EQ(run->getDistanceChannel().data(), static_cast<Channel*>(wheel.data()));

    recorder.values.clear();
    run->setPreferGPSDistance(false);
    EXPECT_TRUE(recorder.values.isEmpty());
    run->setPreferGPSDistance(true);
    EXPECT_EQ(recorder.fields(), QList<int>({1, 0, 15}));
    EXPECT_EQ(run->getDistanceChannel().data(), static_cast<Channel*>(gps.data()));
    run->removeMonitor(&recorder);
}

TEST_F(SqliteRunTest, DamagedSplitSourceFallsBackToTheDefault)
{
    JyxReference<SqliteRun> const run = newRun();
    SplitSource source;
    source.type = 2;
    source.info.splitPoints = {Location2D(47.1, 8.2), Location2D(47.2, 8.3)};
    QByteArray const whole = SqliteStore::formatSplitSource(source).toByteArray();
    // Six bytes are missing at the end, so the value starts out well formed and runs out while it
    // is being read.
    QByteArray const cut = whole.left(whole.size() - 6);
    SqliteStore::Query query = store->makeQuery(QStringLiteral("UPDATE runs SET splitSource = :s, name = 'kept'"));
    query.bindValue(QStringLiteral(":s"), cut);
    query.exec();

    JyxReference<SqliteRun> const object = freshObject(run->getId());
    MessageCatcher catcher;
    // The damage is confined to its own column: the load does not throw, and the name from the
    // same row still arrives.
    EXPECT_EQ(object->getName(), QStringLiteral("kept"));
    EXPECT_EQ(object->getSplitSource(), SplitSource());
    QStringList const problems = catcher.problems();
    // Two getters but one message, because the row is loaded, and its damage reported, once.
    ASSERT_EQ(problems.size(), 1) << problems.join('\n').toStdString();
    EXPECT_TRUE(problems.first().contains(QStringLiteral("run with id %1").arg(run->getId())));
    // Loading does not write the default back over the bytes it could not read; the row keeps them
    // as they were.
    EXPECT_EQ(value(QStringLiteral("SELECT splitSource FROM runs")).toByteArray(), cut);
}

TEST_F(SqliteRunTest, RemovalTakesTheLiveRowsAndRestorationBringsBackExactlyThose)
{
    JyxReference<SqliteRun> const run = newRun();
    int const id = run->getId();
    JyxReference<SqliteChannel> const speed = newChannel();
    JyxReference<SqliteChannel> const rpm = newChannel();
    JyxReference<SqliteChannel> const old = newChannel();
    int const liveData = insertData(id, speed->getId(), true);
    int const otherData = insertData(id, rpm->getId(), true);
    // Removed before the run is. Restoration has to tell this row from the two the run's removal
    // takes, though all three are marked removed in between.
    int const removedBefore = insertData(id, old->getId(), true, true);
    store->exec(QStringLiteral("INSERT INTO laps (runId) VALUES (%1)").arg(id));
    store->exec(QStringLiteral("INSERT INTO laps (runId, removed) VALUES (%1, 1)").arg(id));
    store->exec(QStringLiteral("INSERT INTO shares DEFAULT VALUES"));
    store->exec(QStringLiteral("INSERT INTO drivers DEFAULT VALUES"));
    store->exec(QStringLiteral("INSERT INTO runDriverShares (shareId, runId, driverId) VALUES (1, %1, 1)").arg(id));

    // Holds an object for one of the series, to see that the removal reaches objects in memory and
    // not just the rows.
    JyxReference<Data> const data = run->getData(JyxReference<Channel>(speed), false);
    ASSERT_TRUE(data);
    RunRecorder dataRecorder;
    data->addMonitor(&dataRecorder);
    RunRecorder recorder;
    run->addMonitor(&recorder);

    run->setRemoved(true);
    EXPECT_EQ(value(QStringLiteral("SELECT removed FROM runs")).toInt(), 1);
    EXPECT_TRUE(run->isRemoved());
    EXPECT_TRUE(data->isRemoved());
    // value(0) gives an invalid variant for an empty list, so if nothing was sent this fails as 0
    // instead of running past the end.
    EXPECT_EQ(dataRecorder.values.value(0).toInt(), 1);
    // 7 once, as a Run::Fields value (the data rows' reactions may stamp the run afterwards).
    ASSERT_EQ(recorder.fields().count(7), 1);
    EXPECT_EQ(recorder.values.at(recorder.fields().indexOf(7)).userType(), qMetaTypeId<Run::Fields>());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM data WHERE removed = 0")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM laps WHERE removed = 0")).toInt(), 0);

    // Removing again does nothing.
    recorder.values.clear();
    run->setRemoved(true);
    EXPECT_TRUE(recorder.values.isEmpty());

    run->setRemoved(false);
    EXPECT_EQ(value(QStringLiteral("SELECT removed FROM runs")).toInt(), 0);
    EXPECT_EQ(recorder.fields().count(7), 1);
    for (int dataId : {liveData, otherData})
        EXPECT_EQ(value(QStringLiteral("SELECT removed FROM data WHERE id = %1").arg(dataId)).toInt(), 0) << dataId;
    EXPECT_EQ(value(QStringLiteral("SELECT removed FROM data WHERE id = %1").arg(removedBefore)).toInt(), 1);
    // The first lap was live and comes back as 0; the second was already removed and stays 1.
    EXPECT_EQ(
        value(QStringLiteral("SELECT group_concat(removed) FROM laps ORDER BY id")).toString(), QStringLiteral("0,1"));
    // Restoring the run brings back its series and laps but not the share, which stays removed.
    EXPECT_EQ(value(QStringLiteral("SELECT removed FROM shares")).toInt(), 1);
    EXPECT_FALSE(data->isRemoved());
    // Speed and rpm. The third channel's series was removed before the run was and must not show
    // up again.
    EXPECT_EQ(run->getChannelsWithData().size(), 2);
    data->removeMonitor(&dataRecorder);
    run->removeMonitor(&recorder);
}

TEST_F(SqliteRunTest, RestoringLeavesSeriesOfARemovedChannelRemoved)
{
    JyxReference<SqliteRun> const run = newRun();
    JyxReference<SqliteChannel> const channel = newChannel();
    int const dataId = insertData(run->getId(), channel->getId(), true);
    run->setRemoved(true);
    // Happens while the run and its series are already removed. The restoration must therefore
    // look at the channel's state as it is then, not as it was when the run was removed.
    channel->setRemoved(true);
    run->setRemoved(false);
    EXPECT_EQ(value(QStringLiteral("SELECT removed FROM data WHERE id = %1").arg(dataId)).toInt(), 1);
    EXPECT_TRUE(run->getChannelsWithData().isEmpty());
}

TEST_F(SqliteRunTest, ChannelDataMapListsChannelsOnceAndHidesRemovedOrEmptySeries)
{
    JyxReference<SqliteRun> const run = newRun();
    int const id = run->getId();
    JyxReference<SqliteChannel> const twice = newChannel();
    JyxReference<SqliteChannel> const removed = newChannel();
    JyxReference<SqliteChannel> const empty = newChannel();
    insertData(id, twice->getId(), true);
    // A second series for the same channel. The map has one entry per channel, and the series read
    // last takes it, here the one inserted later.
    int const lastRead = insertData(id, twice->getId(), true);
    insertData(id, removed->getId(), true, true);
    int const emptyId = insertData(id, empty->getId(), false);
    // A series of another run is not this run's.
    insertData(newRun()->getId(), newChannel()->getId(), true);

    // Three channels from four rows: twice counts once, and the removed and the empty series are
    // included. The series of the other run is not.
    ChannelSet const all = run->getChannelsWithDataWithRemoved();
    EXPECT_EQ(all.size(), 3);
    EXPECT_TRUE(all.contains(JyxReference<Channel>(removed)));
    EXPECT_EQ(JyxReference<SqliteData>(run->getDataWithRemoved(JyxReference<Channel>(twice)))->getId(), lastRead);

    ChannelSet const live = run->getChannelsWithData();
    EXPECT_EQ(live, ChannelSet({JyxReference<Channel>(twice)}));
    EXPECT_FALSE(run->getData(JyxReference<Channel>(removed), false));
    EXPECT_TRUE(run->getDataWithRemoved(JyxReference<Channel>(removed)));
    // An empty series is left out of the list of channels with data but can still be fetched by
    // its channel, unlike the removed one above.
    JyxReference<Data> const emptyData = run->getData(JyxReference<Channel>(empty), false);
    ASSERT_TRUE(emptyData);
    EXPECT_EQ(JyxReference<SqliteData>(emptyData)->getId(), emptyId);
    EXPECT_FALSE(run->getData(JyxReference<Channel>(), false));
    EXPECT_FALSE(run->getData(JyxReference<Channel>(newChannel()), false));
}

TEST_F(SqliteRunTest, NewDataSendsAPlainIntAndIsListedAtOnce)
{
    JyxReference<SqliteRun> const run = newRun();
    JyxReference<SqliteChannel> const channel = newChannel();
    // Also loads the map while it is still empty, so newData() has to enter its series into a
    // loaded map for the checks below to hold.
    EXPECT_TRUE(run->getChannelsWithDataWithRemoved().isEmpty());
    RunRecorder recorder;
    run->addMonitor(&recorder);
    JyxReference<Data> const data = run->newData(JyxReference<Channel>(channel), false);
    ASSERT_EQ(recorder.values.size(), 1);
    // Other notices of the run carry a Run::Fields value; this one is a plain int and comes alone,
    // without an update stamp. Monitors that test the type tell the two apart.
    EXPECT_EQ(recorder.values.first().userType(), int(QMetaType::Int));
    EXPECT_EQ(recorder.values.first().toInt(), 23);
    EXPECT_EQ(run->getChannelsWithDataWithRemoved().size(), 1);
    // Without samples the new series is hidden from this list. It appears once raw values are set,
    // with no call on the run to reload anything.
    EXPECT_TRUE(run->getChannelsWithData().isEmpty());
    data->setRawValues({Measurement(TD_ONE_SECOND, 1.0)});
    EXPECT_EQ(run->getChannelsWithData().size(), 1);
    EXPECT_FALSE(run->newData(JyxReference<Channel>(), false));
    run->removeMonitor(&recorder);
}

TEST_F(SqliteRunTest, ReloadingTheDataMapDoesNotMultiplyItsWatches)
{
    JyxReference<SqliteRun> const run = newRun();
    JyxReference<SqliteChannel> const channel = newChannel();
    insertData(run->getId(), channel->getId(), true);
    for (int i = 0; i < 3; ++i) {
        // Loading places the watches and forgetting has to take them back. After three rounds
        // there must still be one on the channel and one on the series, not one for each load.
        run->forgetDataMap();
        run->ensureDataMap();
    }
    EXPECT_EQ(registrations(run.data(), Store::CHANNEL), 1);
    EXPECT_EQ(registrations(run.data(), Store::DATA), 1);
    run->forgetDataMap();
    EXPECT_EQ(registrations(run.data(), Store::CHANNEL), 0);
    EXPECT_EQ(registrations(run.data(), Store::DATA), 0);
}

TEST_F(SqliteRunTest, RemovalOfAWatchedSeriesOrChannelForgetsTheMap)
{
    JyxReference<SqliteRun> const run = newRun();
    JyxReference<SqliteChannel> const channel = newChannel();
    JyxReference<SqliteChannel> const other = newChannel();
    insertData(run->getId(), channel->getId(), true);
    insertData(run->getId(), other->getId(), true);
    JyxReference<Data> const data = run->getData(JyxReference<Channel>(channel), false);
    ASSERT_TRUE(run->isDataMapLoaded());

    // A series' own update stamp changes nothing on the map.
    data->setUpdatedOn(QDateTime::currentDateTime());
    EXPECT_TRUE(run->isDataMapLoaded());
    RunRecorder recorder;
    run->addMonitor(&recorder);
    data->setRemoved(true);
    EXPECT_FALSE(run->isDataMapLoaded());
    // The stamp alone: unlike a change of the GPS preference, a removed series drops the map
    // without sending an empty value.
    EXPECT_EQ(recorder.fields(), QList<int>({1}));
    // Loads the map again, now without the removed series, and so places the watch on the other
    // channel that the next step relies on.
    EXPECT_EQ(run->getChannelsWithData(), ChannelSet({JyxReference<Channel>(other)}));

    // This time the channel goes and not its series. The run watches both kinds, so this has to
    // drop the map as well.
    other->setRemoved(true);
    EXPECT_FALSE(run->isDataMapLoaded());
    EXPECT_TRUE(run->getChannelsWithData().isEmpty());
    run->removeMonitor(&recorder);
}

TEST_F(SqliteRunTest, FreshRunIsSharedWithNobodyAndWritesItsRecord)
{
    JyxReference<SqliteRun> const run = newRun();
    EXPECT_TRUE(run->getDriversSharedWith().isEmpty());
    EXPECT_TRUE(run->getTeamsSharedWith().isEmpty());
    QByteArray bytes;
    JyxDataStream stream(&bytes, QIODevice::WriteOnly);
    // A run with no name, references or series must still write a record.
    run->writeToStream(stream);
    EXPECT_FALSE(bytes.isEmpty());
}

} // namespace

// The track, driver and vehicle rows: write-through setters with their time stamps and change
// values (one table over the three rows), removal with its triggers, and the package records
// read from hand-written fixtures.

#include "model/foundation/ChangeMonitor.h"
#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"
#include "model/foundation/TextUtilities.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteDriver.h"
#include "store/rows/SqliteTrack.h"
#include "store/rows/SqliteVehicle.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace pellwick::test;

namespace {

using Row = SqliteStore::SyncableObjectWithAlternateNames;

// Keeps every value in the order it arrives, so a test can compare the whole sequence of
// notifications instead of asking whether one came. A second or missing notification therefore
// fails the comparison too.
struct LibraryRowsRecorder : ChangeMonitor
{
    QList<QVariant> values;
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
    {
        values.append(value);
    }
    // The values as ints; a track's fields travel as Track::Fields.
    QList<int> fields() const
    {
        // A variant holding Track::Fields is unpacked by its own type and anything else goes
        // through toInt(), so both kinds end up in one list. A track rename that sends the int 1
        // and then the Track::Fields value 8 gives {1, 8}, the same shape a driver or vehicle
        // gives with plain ints.
        QList<int> result;
        for (QVariant const& value : values)
            result.append(value.userType() == qMetaTypeId<Track::Fields>() ? int(value.value<Track::Fields>())
                                                                          : value.toInt());
        return result;
    }
};

// One of the three row classes: how to make a row and a fresh object for it.
struct Kind
{
    // Pasted into SQL text as it stands by ageRow, updatedOn and the name queries, so it has to be
    // the exact table name.
    char const* table;
    // Builds an object straight over an existing id. The tests use it a second time on the same id
    // to see what the table holds, apart from what the first object remembers.
    std::function<JyxReference<Row>(JyxReference<SqliteStore> const&, int)> object;
    // Hands back just the id. The test then makes its own object with the member above and decides
    // itself whether that object gets loaded.
    std::function<int(SqliteStore&)> create;
    // The name as the row reads it.
    std::function<QString(Row&)> name;
    // The row arrives as the common base, so the lambdas cast it to the concrete interface. These
    // are reference casts: pairing a row with the wrong Kind throws std::bad_cast instead of
    // giving a null pointer.
    std::function<void(Row&, QString const&)> setName;
};

// The setter cases refer to this object by address, and one test compares that address to decide
// which variant type to expect. Pass pointers to it around; a copy would no longer compare equal.
Kind const LIBRARY_ROWS_TRACK{"tracks",
    [](JyxReference<SqliteStore> const& s, int id) { return JyxReference<Row>(new SqliteTrack(s, id)); },
    [](SqliteStore& s) { return s.newTrack()->getId(); },
    [](Row& r) { return dynamic_cast<Track&>(r).getName(); },
    [](Row& r, QString const& n) { dynamic_cast<Track&>(r).setName(n); }};
Kind const LIBRARY_ROWS_DRIVER{"drivers",
    [](JyxReference<SqliteStore> const& s, int id) { return JyxReference<Row>(new SqliteDriver(s, id)); },
    [](SqliteStore& s) { return s.newDriver()->getId(); },
    [](Row& r) { return dynamic_cast<Driver&>(r).getName(); },
    [](Row& r, QString const& n) { dynamic_cast<Driver&>(r).setName(n); }};
Kind const LIBRARY_ROWS_VEHICLE{"vehicles",
    [](JyxReference<SqliteStore> const& s, int id) { return JyxReference<Row>(new SqliteVehicle(s, id)); },
    [](SqliteStore& s) { return s.newVehicle()->getId(); },
    [](Row& r) { return dynamic_cast<Vehicle&>(r).getName(); },
    [](Row& r, QString const& n) { dynamic_cast<Vehicle&>(r).setName(n); }};

// Row does not offer the removal calls itself, so this casts across to the interface that does. A
// row class without that interface throws std::bad_cast here.
JyxRemovableObject& removable(Row& row)
{
    return dynamic_cast<JyxRemovableObject&>(row);
}

// Loads a row's values through one of its getters.
void load(Row& row)
{
    // The answer is thrown away; the read is what counts. isRemoved() is used because all three
    // kinds have it, which a getter such as getLocation() does not offer. Loading matters because
    // a setter skips an equal value on a loaded row but writes it again on an unloaded one.
    removable(row).isRemoved();
}

// One entry drives three tests: the setter on a loaded row, on an unloaded row, and with its
// statement refused. The value that set writes must differ from what a new row holds, or the
// loaded row would see no change and send nothing.
struct LibraryRowsSetterCase
{
    // Goes into SCOPED_TRACE, so a failure inside the shared loop names the case that caused it.
    char const* label;
    Kind const* kind;
    std::function<void(Row&)> set;
    // The getter's answer, compared as text, after set.
    std::function<QString(Row&)> read;
    QString expected;
    // The number expected right after the 1 that announces the new time stamp. It has a meaning
    // only together with the kind: 8 is the name for a track, the icon for a driver and the
    // current setup for a vehicle.
    int field;
    // The statement the failing trigger stops.
    char const* failOn;
};

// Kept outside the table because the setter takes a whole map while the getter's answer is checked
// through the single key "tyres".
QMap<QString, QString> const SETUP{{QStringLiteral("tyres"), QStringLiteral("slick")}};

// A new setter is covered by all three loops once it has an entry here. The last member has to
// name the table that the kind writes to, otherwise the refusing trigger sits on another table and
// the failure test sees a write that succeeds.
QList<LibraryRowsSetterCase> const LIBRARY_ROWS_SETTERS = {
    {"track name", &LIBRARY_ROWS_TRACK, [](Row& r) { dynamic_cast<Track&>(r).setName(QStringLiteral("Spa")); },
        [](Row& r) { return dynamic_cast<Track&>(r).getName(); }, QStringLiteral("Spa"), 8, "UPDATE ON tracks"},
    {"track official", &LIBRARY_ROWS_TRACK, [](Row& r) { dynamic_cast<Track&>(r).setOfficial(true); },
        [](Row& r) { return QString::number(dynamic_cast<Track&>(r).isOfficial()); }, QStringLiteral("1"), 9,
        "UPDATE ON tracks"},
    {"track location", &LIBRARY_ROWS_TRACK, [](Row& r) { dynamic_cast<Track&>(r).setLocation(Location2D(50.5, 5.25)); },
        [](Row& r) {
            // The location is turned into text so that it fits the common QString comparison. Both
            // 50.5 and 5.25 are exact in binary, so they print as "50.5 5.25" without rounding
            // digits.
            Location2D const l = dynamic_cast<Track&>(r).getLocation();
            return QStringLiteral("%1 %2").arg(l.latitude).arg(l.longitude);
        },
        QStringLiteral("50.5 5.25"), 10, "UPDATE ON tracks"},
    {"track country", &LIBRARY_ROWS_TRACK, [](Row& r) { dynamic_cast<Track&>(r).setCountry(QLocale::Belgium); },
        [](Row& r) { return QString::number(int(dynamic_cast<Track&>(r).getCountry())); },
        QString::number(int(QLocale::Belgium)), 11, "UPDATE ON tracks"},
    {"driver icon", &LIBRARY_ROWS_DRIVER, [](Row& r) { dynamic_cast<Driver&>(r).setIcon(QStringLiteral("Flags/be")); },
        [](Row& r) { return dynamic_cast<Driver&>(r).getIcon(); }, QStringLiteral("Flags/be"), 8, "UPDATE ON drivers"},
    {"driver name", &LIBRARY_ROWS_DRIVER, [](Row& r) { dynamic_cast<Driver&>(r).setName(QStringLiteral("Ana")); },
        [](Row& r) { return dynamic_cast<Driver&>(r).getName(); }, QStringLiteral("Ana"), 9, "UPDATE ON drivers"},
    {"vehicle current setup", &LIBRARY_ROWS_VEHICLE, [](Row& r) { dynamic_cast<Vehicle&>(r).setCurrentSetup(SETUP); },
        [](Row& r) { return dynamic_cast<Vehicle&>(r).getCurrentSetup().value(QStringLiteral("tyres")); },
        QStringLiteral("slick"), 8, "UPDATE ON vehicles"},
    {"vehicle name", &LIBRARY_ROWS_VEHICLE, [](Row& r) { dynamic_cast<Vehicle&>(r).setName(QStringLiteral("Kart")); },
        [](Row& r) { return dynamic_cast<Vehicle&>(r).getName(); }, QStringLiteral("Kart"), 10, "UPDATE ON vehicles"},
};

// Tests count on starting with empty tables: some name layout ids 1 to 4 outright, some select
// without a WHERE clause, and fillTo works out ids from 1. Sharing a store between tests would
// break all of these.
class LibraryRowTest : public ::testing::Test
{
protected:
    void SetUp() override { store = SqliteStore::getStore(true); }
    void TearDown() override
    {
        // Closing comes first because it needs the reference that clear() then gives up.
        store->close();
        store.clear();
    }

    // Gives the first column of the first result row. Without any row the variant is invalid and
    // toInt() turns it into 0, so a missing row and a stored 0 look alike to callers that convert.
    QVariant value(QString const& sql)
    {
        SqliteStore::Query query = store->exec(sql);
        return query.next() ? query.value(0) : QVariant();
    }
    // Puts the row's updatedOn far in the past, so that a new stamp shows.
    void ageRow(Kind const& kind, int id)
    {
        // Goes straight to the table, so the row object and its monitors hear nothing of it. That
        // is why a test may age a row while a recorder is attached and still expect an exact list
        // of notifications.
        store->exec(QStringLiteral("UPDATE %1 SET updatedOn = 1000 WHERE id = %2").arg(kind.table).arg(id));
    }
    // Reads the table, not the object. A NULL stamp comes out as 0, which still fails a check for
    // more than 1000.
    qlonglong updatedOn(Kind const& kind, int id)
    {
        return value(QStringLiteral("SELECT updatedOn FROM %1 WHERE id = %2").arg(kind.table).arg(id)).toLongLong();
    }
    // Makes every statement of the kind fail ("UPDATE ON tracks", "INSERT ON setups").
    void refuse(char const* what)
    {
        // The text must be three words with single spaces: "UPDATE ON tracks" splits into
        // "UPDATE", "ON" and "tracks", and parts 0 and 2 go into the trigger. The trigger has a
        // fixed name, so a second call needs a DROP TRIGGER first. It also stops ageRow on the
        // same table, so ageRow has to run before this.
        QStringList const parts = QString::fromLatin1(what).split(QLatin1Char(' '));
        store->exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                        .arg(parts[0], parts[2]));
    }

    // Also handed to the row objects that the tests build themselves, so those work on the same
    // connection as the fixture's own queries.
    JyxReference<SqliteStore> store;
};

// Follows one changed value to every place it must reach: the monitor, the time stamp, the object
// and the table. The second half sets the same value again and expects none of them to move.
TEST_F(LibraryRowTest, SettersOnLoadedRowsWriteStampAndNotify)
{
    for (LibraryRowsSetterCase const& c : LIBRARY_ROWS_SETTERS) {
        SCOPED_TRACE(c.label);
        int const id = c.kind->create(*store);
        JyxReference<Row> const row = c.kind->object(store, id);
        // Without this the second set below would be written again, since an unloaded row has no
        // old value to compare with.
        load(*row);
        ageRow(*c.kind, id);
        LibraryRowsRecorder recorder;
        row->addMonitor(&recorder);
        c.set(*row);
        // The time stamp is announced before the field, so "track official" must give {1, 9} in
        // just this order.
        EXPECT_EQ(recorder.fields(), (QList<int>{1, c.field}));
        // The track's own values travel as Track::Fields, the others' as plain ints.
        int const expectedType = c.kind == &LIBRARY_ROWS_TRACK ? qMetaTypeId<Track::Fields>() : int(QMetaType::Int);
        EXPECT_EQ(recorder.values.value(1).userType(), expectedType);
        EXPECT_GT(updatedOn(*c.kind, id), 1000);
        EXPECT_EQ(c.read(*row), c.expected);
        // Asking a newly built object over the same id shows that the value was stored and is not
        // merely remembered by row.
        EXPECT_EQ(c.read(*c.kind->object(store, id)), c.expected) << "not in the file";

        // The same value again: no statement (a refusing trigger would throw), no stamp, no value.
        ageRow(*c.kind, id);
        // Silence from the monitor alone would not prove that no statement ran. With the trigger
        // in place an UPDATE would throw out of set and end the test.
        refuse(c.failOn);
        recorder.values.clear();
        c.set(*row);
        EXPECT_TRUE(recorder.values.isEmpty());
        EXPECT_EQ(updatedOn(*c.kind, id), 1000);
        // The next case may write to the same table and will create a trigger of the same name, so
        // this one has to go now.
        store->exec(QStringLiteral("DROP TRIGGER refuse"));
        // The recorder lives for one turn of the loop while the row holds a pointer to it, so it
        // is detached before it goes out of scope.
        row->removeMonitor(&recorder);
    }
}

// Setting a value does not load the row, so the object has nothing to compare the second, equal
// value with. For "driver icon" the two calls therefore give {1, 8, 1, 8}, where a loaded row
// would stop after {1, 8}.
TEST_F(LibraryRowTest, SettersOnUnloadedRowsWriteAndSendTheStampAndTheField)
{
    for (LibraryRowsSetterCase const& c : LIBRARY_ROWS_SETTERS) {
        SCOPED_TRACE(c.label);
        int const id = c.kind->create(*store);
        JyxReference<Row> const row = c.kind->object(store, id);
        LibraryRowsRecorder recorder;
        row->addMonitor(&recorder);
        ageRow(*c.kind, id);
        c.set(*row);
        c.set(*row); // still not loaded: written again
        EXPECT_EQ(recorder.fields(), (QList<int>{1, c.field, 1, c.field}));
        EXPECT_GT(updatedOn(*c.kind, id), 1000);
        // Reads through a separate object, since the point is what reached the table.
        EXPECT_EQ(c.read(*c.kind->object(store, id)), c.expected);
        row->removeMonitor(&recorder);
    }
}

// A refused statement must leave four things as they were: the monitor's list, the object's
// answer, the stamp and the stored value.
TEST_F(LibraryRowTest, FailedWriteChangesNothing)
{
    for (LibraryRowsSetterCase const& c : LIBRARY_ROWS_SETTERS) {
        SCOPED_TRACE(c.label);
        int const id = c.kind->create(*store);
        JyxReference<Row> const row = c.kind->object(store, id);
        // This read does two jobs: it records the old value and it loads the row, so the check
        // after the failure also covers the values held in memory.
        QString const before = c.read(*row);
        ageRow(*c.kind, id);
        refuse(c.failOn);
        LibraryRowsRecorder recorder;
        row->addMonitor(&recorder);
        {
            MessageCatcher catcher;
            EXPECT_THROW(c.set(*row), StoreException);
        }
        // In a successful set the 1 for the time stamp arrives first. An empty list here shows
        // that even that one is held back until the write has gone through.
        EXPECT_TRUE(recorder.values.isEmpty());
        EXPECT_EQ(c.read(*row), before);
        store->exec(QStringLiteral("DROP TRIGGER refuse"));
        // The stamp is still the 1000 set by ageRow, so no part of the refused change was kept.
        EXPECT_EQ(updatedOn(*c.kind, id), 1000);
        EXPECT_EQ(c.read(*c.kind->object(store, id)), before);
        row->removeMonitor(&recorder);
    }
}

// A rollback undoes the table but does not reach into live objects; clearCache() is the step that
// makes them read again. Code that rolls back while objects are in use has to call it, or they go
// on answering with values the store no longer has.
TEST_F(LibraryRowTest, ClearCacheMakesLiveTracksAndLayoutsReadTheRolledBackRowsAgain)
{
    JyxReference<Track> const track = store->newTrack();
    track->setName(QStringLiteral("Spa"));
    JyxReference<TrackLayout> const layout = track->newTrackLayout();
    layout->setName(QStringLiteral("Spa"));
    layout->setMagnetCount(2);
    // Loaded, so that the setters below change the objects' values too.
    ASSERT_EQ(track->getName(), QStringLiteral("Spa"));
    // These two reads are needed for the result further down: an unloaded object would fetch the
    // restored row by itself, and the stale "Zolder" could not show.
    ASSERT_EQ(layout->getName(), QStringLiteral("Spa"));
    store->beginTransaction(QStringLiteral("edit"), 1);
    track->setName(QStringLiteral("Zolder"));
    layout->setName(QStringLiteral("Zolder"));
    layout->setMagnetCount(5);
    // Takes the same name and number that beginTransaction was given.
    store->rollback(QStringLiteral("edit"), 1);
    // The objects still hold what they wrote; the file does not.
    EXPECT_EQ(layout->getName(), QStringLiteral("Zolder"));
    store->clearCache();
    // The same objects are asked again, not new ones, so this shows that existing references
    // recover.
    EXPECT_EQ(track->getName(), QStringLiteral("Spa"));
    EXPECT_EQ(layout->getName(), QStringLiteral("Spa"));
    EXPECT_EQ(layout->getMagnetCount(), 2);
    // Reading again must not break the link between the two: the layout's track still compares
    // equal to the one it was made from.
    EXPECT_EQ(layout->getTrack(), track);
}

TEST_F(LibraryRowTest, NamesAreCutTo256AndNormalized)
{
    // 300 characters with accented capitals.
    QString const longName = QString::fromUtf8("ÉcoleÑ").repeated(50);
    // The sample has 6 characters, repeated 50 times. Cutting at 256 falls inside a repeat: 42
    // whole ones make 252 characters, and "Écol" fills the rest.
    ASSERT_EQ(longName.size(), 300);
    for (Kind const* kind : {&LIBRARY_ROWS_TRACK, &LIBRARY_ROWS_DRIVER, &LIBRARY_ROWS_VEHICLE}) {
        SCOPED_TRACE(kind->table);
        int const id = kind->create(*store);
        JyxReference<Row> const row = kind->object(store, id);
        load(*row);
        kind->setName(*row, longName);
        EXPECT_EQ(kind->name(*row), longName.left(256));
        EXPECT_EQ(value(QStringLiteral("SELECT name FROM %1 WHERE id = %2").arg(kind->table).arg(id)).toString(),
            longName.left(256));
        // The normalized name has to be derived from the cut name. Taken from all 300 characters
        // it would be longer than the name it stands for.
        EXPECT_EQ(value(QStringLiteral("SELECT normalizedName FROM %1 WHERE id = %2").arg(kind->table).arg(id)).toString(),
            normalize(longName.left(256)));
        EXPECT_TRUE(normalize(longName.left(256)).startsWith(QStringLiteral("ecolen")));

        // The same 300 characters again equal the cut name: nothing is written.
        LibraryRowsRecorder recorder;
        row->addMonitor(&recorder);
        // Shows that the input is cut before it is compared. Compared at its full 300 characters
        // it would differ from the stored 256 and be written each time.
        kind->setName(*row, longName);
        EXPECT_TRUE(recorder.values.isEmpty());
        row->removeMonitor(&recorder);

        // A longer stored name is cut when it is loaded.
        store->exec(QStringLiteral("UPDATE %1 SET name = '%2' WHERE id = %3")
                        .arg(kind->table, QString(300, QLatin1Char('y')))
                        .arg(id));
        // The 300 letters were put in by plain SQL, past the setter, so the limit has to hold on
        // the loading side as well.
        EXPECT_EQ(kind->name(*kind->object(store, id)).size(), 256);
    }
}

// NaN compares unequal to everything, itself included, so the check for an equal value cannot skip
// the second call.
TEST_F(LibraryRowTest, NaNLocationIsAlwaysWritten)
{
    JyxReference<Track> const track = store->newTrack();
    // Besides checking the default, this loads the row. The repeated write below is then due to
    // the NaN and not to a row that was never read.
    EXPECT_EQ(track->getLocation(), Location2D(0.0, 0.0)); // no location reads as (0, 0)
    LibraryRowsRecorder recorder;
    track->addMonitor(&recorder);
    Location2D const nan(std::nan(""), 5.0);
    track->setLocation(nan);
    track->setLocation(nan);
    EXPECT_EQ(recorder.fields(), (QList<int>{1, 10, 1, 10}));
    // Written as a 16-byte blob each time; the stored form reads a NaN position as (0, 0).
    EXPECT_EQ(value(QStringLiteral("SELECT length(location) FROM tracks")).toInt(), 16);
    // Just the latitude was NaN, yet the longitude of 5.0 is lost too: the pair is dropped as a
    // whole.
    EXPECT_EQ(JyxReference<Track>(new SqliteTrack(store, track->getId()))->getLocation(), Location2D(0.0, 0.0));
}

// An object may be built over an id that has no row. The error comes from the first getter, so
// callers must expect StoreException there and not at construction.
TEST_F(LibraryRowTest, MissingRowThrowsOnFirstRead)
{
    for (Kind const* kind : {&LIBRARY_ROWS_TRACK, &LIBRARY_ROWS_DRIVER, &LIBRARY_ROWS_VEHICLE}) {
        JyxReference<Row> const row = kind->object(store, 77);
        MessageCatcher catcher;
        try {
            load(*row);
            // Reached when load() returns normally; the table name tells which kind failed to
            // throw.
            ADD_FAILURE() << kind->table;
        } catch (StoreException const& e) {
            // The full stop belongs to the searched text, so a longer id that merely starts with
            // 77 does not match.
            EXPECT_TRUE(e.getDetail().contains(QStringLiteral("with id 77."))) << e.getDetail().toStdString();
        }
    }
}

// ---- Removal ----------------------------------------------------------------------------

TEST_F(LibraryRowTest, RemovalNotifiesEvenUnloadedAndSkipsEqualFlags)
{
    for (Kind const* kind : {&LIBRARY_ROWS_TRACK, &LIBRARY_ROWS_DRIVER, &LIBRARY_ROWS_VEHICLE}) {
        SCOPED_TRACE(kind->table);
        int const id = kind->create(*store);
        JyxReference<Row> const row = kind->object(store, id);
        LibraryRowsRecorder recorder;
        row->addMonitor(&recorder);
        ageRow(*kind, id);
        // The row is still unloaded here, yet the equal flag is noticed. This differs from the
        // other setters, which write again on an unloaded row.
        removable(*row).setRemoved(false); // equal to the stored flag: nothing
        EXPECT_TRUE(recorder.values.isEmpty());
        EXPECT_EQ(updatedOn(*kind, id), 1000);
        removable(*row).setRemoved(true);
        // The stamp is sent first, then 7 for the removed flag, with the same numbers for all
        // three kinds.
        EXPECT_EQ(recorder.fields(), (QList<int>{1, 7}));
        EXPECT_TRUE(removable(*kind->object(store, id)).isRemoved());
        removable(*row).setRemoved(false);
        // Asks both the object that made the change and a new one, so restoring has to reach the
        // memory and the table.
        EXPECT_FALSE(removable(*row).isRemoved());
        EXPECT_FALSE(removable(*kind->object(store, id)).isRemoved());
        row->removeMonitor(&recorder);
    }
}

TEST_F(LibraryRowTest, RemovingVehicleOrDriverClearsItFromRuns)
{
    JyxReference<Vehicle> const vehicle = store->newVehicle();
    JyxReference<Driver> const driver = store->newDriver();
    // arg() replaces every occurrence of a marker, so both runs get the same vehicle and the same
    // driver.
    store->exec(QStringLiteral("INSERT INTO runs (vehicleId, driverId) VALUES (%1, %2), (%1, %2)")
                    .arg(vehicle->getId())
                    .arg(driver->getId()));
    vehicle->remove();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM runs WHERE vehicleId IS NULL")).toInt(), 2);
    // Removing the vehicle must leave the driver's column alone; the two links are cleared
    // independently.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM runs WHERE driverId IS NULL")).toInt(), 0);
    driver->remove();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM runs WHERE driverId IS NULL")).toInt(), 2);
    // Restoring is not the reverse of removal here: the runs keep their NULLs, because nothing
    // puts the cleared ids back.
    vehicle->setRemoved(false);
    driver->setRemoved(false);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM runs WHERE vehicleId IS NULL AND driverId IS NULL")).toInt(), 2);
}

TEST_F(LibraryRowTest, TrackRemovalTakesItsLayoutsAndRestorationGivesBackOnlyThose)
{
    JyxReference<Track> const track = store->newTrack();
    JyxReference<Track> const other = store->newTrack();
    // Layout 1 was removed on its own before; 2 and 3 are live; 4 belongs to another track.
    store->exec(QStringLiteral("INSERT INTO trackLayouts (trackId, removed) VALUES (%1, 1), (%1, 0), (%1, 0), (%2, 0)")
                    .arg(track->getId())
                    .arg(other->getId()));
    // The inner ORDER BY fixes the sequence, so the text lists the flags of layouts 1 to 4 from
    // left to right. "1,0,0,0" means that just layout 1 is removed.
    QString const states
        = QStringLiteral("SELECT group_concat(removed) FROM (SELECT removed FROM trackLayouts ORDER BY id)");

    track->remove();
    // Layouts 2 and 3 go with their track, layout 1 was already removed, and layout 4 stays
    // because its track was not touched.
    EXPECT_EQ(value(states).toString(), QStringLiteral("1,1,1,0"));
    // Restored through another object for the row: the store, not the object, keeps the record.
    JyxReference<Track>(new SqliteTrack(store, track->getId()))->setRemoved(false);
    // Layouts 2 and 3 come back while 1 does not, so the store must tell layouts taken by the
    // track's removal from those removed earlier.
    EXPECT_EQ(value(states).toString(), QStringLiteral("1,0,0,0"));

    // A layout removed on its own while the track is live stays removed through the next round.
    store->exec(QStringLiteral("UPDATE trackLayouts SET removed = 1 WHERE id = 2"));
    track->remove();
    track->setRemoved(false);
    // Layout 2 was already removed when the track went, so this round took and returned layout 3
    // alone.
    EXPECT_EQ(value(states).toString(), QStringLiteral("1,1,0,0"));

    // Nothing is left to bring back once the track is restored.
    store->exec(QStringLiteral("UPDATE tracks SET removed = 1 WHERE id = %1").arg(track->getId()));
    // Both flags are set by plain SQL, past remove(). If the record of the earlier round were
    // still there, restoring the track would wrongly bring layout 3 back and give "1,1,0,0".
    store->exec(QStringLiteral("UPDATE trackLayouts SET removed = 1 WHERE id = 3"));
    JyxReference<Track>(new SqliteTrack(store, track->getId()))->setRemoved(false);
    EXPECT_EQ(value(states).toString(), QStringLiteral("1,1,1,0"));
}

// ---- Package records --------------------------------------------------------------------

class LibraryRecordTest : public LibraryRowTest
{
protected:
    // Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value. If
    // the file cannot be opened, the test goes on with empty bytes and fails later as well.
    QByteArray fixture(QString const& name)
    {
        QFile file(testDataPath(QStringLiteral("store/") + name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }
    // Reads the record as the package reader does: the id first, then the object's own fields.
    template <class T> void read(QByteArray const& bytes, JyxReference<T> const& object, int version)
    {
        QBuffer buffer;
        // The data has to be set before the buffer is opened, since QBuffer ignores setData()
        // while it is open.
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream stream(&buffer);
        // Pins the Qt serialization format, so that the fixture bytes are read alike whichever Qt
        // the tests are built with.
        stream.setVersion(17);
        qint32 id = 0;
        // The id is read to move past its four bytes and is then dropped; the row keeps the id the
        // store gave it.
        stream >> id;
        ExportablePackage package;
        EXPECT_TRUE(object->readFromStream(stream, package, version));
        // A reader that stops too early would still have returned true; leftover bytes give it
        // away.
        EXPECT_TRUE(stream.atEnd()) << "record not read to its end";
    }
    // The output begins with the object's id, as the record does. A byte comparison with a fixture
    // therefore works only if the row has the fixture's id, which is what fillTo arranges.
    template <class T> QByteArray written(JyxReference<T> const& object)
    {
        QByteArray out;
        JyxDataStream stream(&out, QIODevice::WriteOnly);
        object->writeToStream(stream);
        return out;
    }
    // Rows with ids below the fixture's, so that the new row gets the fixture's id.
    void fillTo(char const* table, int id)
    {
        // Stops one short of the wanted id: for 3 it adds rows 1 and 2, and the next insert gets
        // 3. The table must be empty beforehand.
        for (int i = 1; i < id; ++i)
            store->exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table));
    }
    static QDateTime ms(qint64 value) { return QDateTime::fromMSecsSinceEpoch(value); }
};

TEST_F(LibraryRecordTest, TrackVersion39RestoresEverythingAndWritesTheSameBytes)
{
    QByteArray const bytes = fixture(QStringLiteral("track_v39.bin"));
    fillTo("tracks", 3);
    JyxReference<SqliteTrack> const track(store->newTrack());
    // An ASSERT, because with another id the byte comparison at the end could not match and would
    // hide the real cause.
    ASSERT_EQ(track->getId(), 3);
    read(bytes, track, 39);
    JyxReference<Track> const reread(new SqliteTrack(store, 3));
    EXPECT_EQ(reread->getName(), QStringLiteral("Circuit de Spa"));
    EXPECT_TRUE(reread->isOfficial());
    EXPECT_EQ(reread->getLocation(), Location2D(50.4372, 5.9714));
    EXPECT_EQ(reread->getCountry(), QLocale::Belgium);
    EXPECT_EQ(reread->getCreatedOn(), ms(1500000000000));
    // Applied last: the setters' own stamps do not survive.
    EXPECT_EQ(reread->getUpdatedOn(), ms(1600000000123));
    // Hex text makes a mismatch readable in the failure message, which raw bytes would not.
    EXPECT_EQ(written(track).toHex(), bytes.toHex());
}

TEST_F(LibraryRecordTest, DriverAndVehicleRecords)
{
    struct Case
    {
        char const* file;
        int version;
        bool isDriver;
        QString name;
        QString icon;
        QDateTime created; // null: stays NULL
        QDateTime updated; // null: the time of reading
    };
    // The cases pair an older record version with a newer one for both classes. They cover records
    // without dates, with both dates, and with an update date alone.
    QList<Case> const cases = {
        {"driver_v14.bin", 14, true, QStringLiteral("Ana"), QStringLiteral("People/ana"), {}, {}},
        {"driver_v39.bin", 39, true, QStringLiteral("Bruno"), QStringLiteral("Smileys/grin"), ms(1500000000000),
            ms(1600000000123)},
        {"vehicle_v14.bin", 14, false, QStringLiteral("Kart 125"), {}, {}, {}},
        {"vehicle_v39.bin", 39, false, QStringLiteral("Rotax"), {}, {}, ms(1600000000123)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.file);
        QByteArray const bytes = fixture(QString::fromLatin1(c.file));
        // Taken before anything is read, so it is a lower bound for a stamp made during reading.
        qint64 const before = QDateTime::currentMSecsSinceEpoch();
        JyxReference<Row> row;
        if (c.isDriver) {
            JyxReference<SqliteDriver> const driver(store->newDriver());
            read(bytes, driver, c.version);
            // The checks use a new object over the same id, so they see what the reading stored
            // and not what the reading object remembers.
            row = JyxReference<Row>(new SqliteDriver(store, driver->getId()));
            EXPECT_EQ(dynamic_cast<Driver&>(*row).getName(), c.name);
            EXPECT_EQ(dynamic_cast<Driver&>(*row).getIcon(), c.icon);
        } else {
            JyxReference<SqliteVehicle> const vehicle(store->newVehicle());
            read(bytes, vehicle, c.version);
            row = JyxReference<Row>(new SqliteVehicle(store, vehicle->getId()));
            EXPECT_EQ(dynamic_cast<Vehicle&>(*row).getName(), c.name);
        }
        EXPECT_EQ(row->getCreatedOn(), c.created);
        // A record without an update date leaves the row with the time of reading. That cannot be
        // known exactly, so it is compared with the bound taken above.
        if (c.updated.isNull())
            EXPECT_GE(row->getUpdatedOn().toMSecsSinceEpoch(), before);
        else
            EXPECT_EQ(row->getUpdatedOn(), c.updated);
    }
}

TEST_F(LibraryRecordTest, DriverAndVehicleWriteTheirFixturesAgain)
{
    fillTo("drivers", 5);
    JyxReference<SqliteDriver> const driver(store->newDriver());
    QByteArray const driverBytes = fixture(QStringLiteral("driver_v39.bin"));
    read(driverBytes, driver, 39);
    EXPECT_EQ(written(driver).toHex(), driverBytes.toHex());

    fillTo("vehicles", 7);
    JyxReference<SqliteVehicle> const vehicle(store->newVehicle());
    // Like the driver's 5 above, 7 is the id inside the fixture; it is written out again as part
    // of the record.
    ASSERT_EQ(vehicle->getId(), 7);
    QByteArray const vehicleBytes = fixture(QStringLiteral("vehicle_v39.bin"));
    read(vehicleBytes, vehicle, 39);
    EXPECT_EQ(written(vehicle).toHex(), vehicleBytes.toHex());
}

// Tries every length from 4 to one byte short of the whole. A reader that ignores the stream's
// state at a single field would accept the cut that falls there, and the trace names that length.
TEST_F(LibraryRecordTest, RecordCutAnywhereThrowsDataException)
{
    struct Case
    {
        char const* file;
        // Called once per cut, so a half-read object from one length cannot influence the next.
        std::function<JyxReference<JyxExportableObject>()> make;
    };
    QList<Case> const cases = {
        {"track_v39.bin", [this] { return JyxReference<JyxExportableObject>(store->newTrack()); }},
        {"driver_v39.bin", [this] { return JyxReference<JyxExportableObject>(store->newDriver()); }},
        {"vehicle_v39.bin", [this] { return JyxReference<JyxExportableObject>(store->newVehicle()); }},
    };
    for (Case const& c : cases) {
        QByteArray const bytes = fixture(QString::fromLatin1(c.file));
        // Every cut after the id and before the end.
        for (int length = 4; length < bytes.size(); ++length) {
            SCOPED_TRACE(QStringLiteral("%1 cut at %2").arg(QLatin1String(c.file)).arg(length).toStdString());
            QBuffer buffer;
            buffer.setData(bytes.left(length));
            buffer.open(QIODevice::ReadOnly);
            QDataStream stream(&buffer);
            stream.setVersion(17);
            qint32 id = 0;
            // Even the shortest cut holds these four bytes, so the id is complete and any failure
            // belongs to the object's own fields.
            stream >> id;
            ExportablePackage package;
            JyxReference<JyxExportableObject> const object = c.make();
            try {
                object->readFromStream(stream, package, 39);
                ADD_FAILURE() << "nothing thrown";
            } catch (DataException const& e) {
                // The exception has to carry a text of its own; an empty or general one would not
                // tell the user what is wrong with the package.
                EXPECT_FALSE(e.getMessage().isEmpty());
                EXPECT_NE(e.getMessage(), QStringLiteral("Unknown error"));
            }
        }
    }
}

} // namespace

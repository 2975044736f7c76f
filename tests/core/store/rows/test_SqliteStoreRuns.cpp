// Run queries of the SQLite store: which runs the lists hold, the run count, the run browser's
// filters and every sort order, over fixture rows written with SQL.

#include "TestSupport.h"
#include "model/foundation/Exception.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteRun.h"
#include "store/rows/SqliteTrackLayout.h"
#include "support_StoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pellwick::test;

namespace {

using NameSet = QSet<QString>;

// These tests fill the store with runs and the rows they point to, then check which runs the
// queries return and in what order. The base fixture opens the store, adds one track and offers a
// helper for each kind of row. The filter and sort fixtures call its SetUp first and then add
// their own runs, keeping the ids in members that the tests compare against. Where order matters a
// test compares ids as returned, and elsewhere it sorts them first.
class SqliteStoreRunsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = SqliteStore::getStore(true);
        // layout() writes trackId 1 into each row, so this track has to exist before a layout is
        // added.
        sql(QStringLiteral("INSERT INTO tracks (id, name) VALUES (1, 'Track')"));
    }
    void TearDown() override
    {
        store->close();
        store.clear();
    }

    // Runs one statement with positional values; returns the last insert id.
    int sql(QString const& text, QVariantList const& values = {})
    {
        SqliteStore::Query query = store->makeQuery(text);
        for (QVariant const& value : values)
            query.addBindValue(value);
        query.exec();
        return query.lastInsertId().toInt();
    }
    // Name and normalised name are passed separately, so a test can give several layouts one
    // normalised name, or pass null for both.
    int layout(QVariant const& name, QVariant const& normalizedName, bool removed = false)
    {
        return sql(QStringLiteral("INSERT INTO trackLayouts (trackId, name, normalizedName, removed) VALUES (1, ?, ?, ?)"),
            {name, normalizedName, removed ? 1 : 0});
    }
    int entity(QString const& table, QVariant const& name, QVariant const& normalizedName, bool removed = false)
    {
        return sql(QStringLiteral("INSERT INTO %1 (name, normalizedName, removed) VALUES (?, ?, ?)").arg(table),
            {name, normalizedName, removed ? 1 : 0});
    }
    // An argument left out is an invalid QVariant and is stored as NULL. To reach a later
    // argument, pass null for the ones before it, as in run(null, null, null, null, null, 25) for
    // a run with only a parser type.
    int run(QVariant const& name = {}, QVariant const& startTime = {}, QVariant const& layoutId = {},
        QVariant const& driverId = {}, QVariant const& vehicleId = {}, int parserType = 0, bool removed = false)
    {
        return sql(QStringLiteral("INSERT INTO runs (name, startTime, trackLayoutId, driverId, vehicleId, parserType, "
                                  "removed) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {name, startTime, layoutId, driverId, vehicleId, parserType, removed ? 1 : 0});
    }
    void runProperty(int runId, int key, QVariant const& value)
    {
        sql(QStringLiteral("INSERT INTO runProperties (objectId, key, property) VALUES (?, ?, ?)"), {runId, key, value});
    }
    // Calls add up: laps(r3, 1) followed by laps(r3, 2, true) leaves three rows, of which one is
    // live.
    void laps(int runId, int count, bool removed = false)
    {
        for (int i = 0; i < count; ++i)
            sql(QStringLiteral("INSERT INTO laps (runId, removed) VALUES (?, ?)"), {runId, removed ? 1 : 0});
    }
    void tag(int runId, QString const& tag) { sql(QStringLiteral("INSERT INTO runTags (runId, tag) VALUES (?, ?)"), {runId, tag}); }

    // Keeps the order the store returned, which the sort tests compare directly.
    static QList<int> ids(RunList const& runs)
    {
        QList<int> result;
        for (JyxReference<::Run> const& run : runs)
            result.append(run->getId());
        return result;
    }
    // For lists whose order is not under test.
    static QList<int> sortedIds(RunList const& runs)
    {
        QList<int> result = ids(runs);
        std::sort(result.begin(), result.end());
        return result;
    }

    JyxReference<SqliteStore> store;
    // Stands for SQL NULL in the calls to run().
    QVariant const null = QVariant();
};

// ---- Lists and count ---------------------------------------------------------------------

TEST_F(SqliteStoreRunsTest, ListsHoldRunsByRemovalAndParserType)
{
    // The six runs cross removal with parser type. Types 25 and 30 are the ones the plain lists
    // leave out, while 0, 14 and 15 are kept.
    int const live = run();
    int const removed = run(null, null, null, null, null, 0, true);
    int const iracing = run(null, null, null, null, null, 25);
    int const assetto = run(null, null, null, null, null, 30);
    int const removedXrk = run(null, null, null, null, null, 14, true);
    int const drk = run(null, null, null, null, null, 15);

    EXPECT_EQ(sortedIds(store->getRuns()), (QList<int>{live, drk}));
    // This list lifts the parser limit but still leaves out removed runs. The next one does the
    // reverse: it adds removed runs and keeps the parser limit, so neither list contains the
    // other.
    EXPECT_EQ(sortedIds(store->getRunsOfAllParsers()), (QList<int>{live, iracing, assetto, drk}));
    EXPECT_EQ(sortedIds(store->getRunsWithRemoved()), (QList<int>{live, removed, removedXrk, drk}));
    EXPECT_EQ(store->getRunWithRemoved(removed)->getId(), removed);
    // The parser limit holds for the lookup by id too, so an existing run of type 25 or 30 gives a
    // null reference just as an unknown id does.
    EXPECT_FALSE(store->getRunWithRemoved(iracing));
    EXPECT_FALSE(store->getRunWithRemoved(assetto));
    EXPECT_FALSE(store->getRunWithRemoved(9999));
    EXPECT_EQ(store->getRunCount(QString()), store->getRuns().size());
    // The fixed number is checked as well, because count and list would still agree if both let in
    // the same wrong run.
    EXPECT_EQ(store->getRunCount(QString()), 2);
    // The lists hand out the identity map's objects.
    EXPECT_EQ(store->getRuns().first(), JyxReference<::Run>(store->getObject<SqliteRun>(live)));
    // No run here has a layout, so asking for the runs without one gives the same two runs as
    // asking with three empty filters.
    for (auto const& list : {store->getTDVFilteredRuns({}, {}, {}), store->getRuns(JyxReference<TrackLayout>::null)})
        EXPECT_EQ(sortedIds(list), (QList<int>{live, drk}));
}

TEST_F(SqliteStoreRunsTest, RunsOfLayoutAndOfSourceFile)
{
    // Of the two runs on this layout one is removed, so only the live one may be found through it.
    int const layoutId = layout(QStringLiteral("Full"), QStringLiteral("full"));
    int const onLayout = run(null, null, layoutId);
    int const without = run();
    run(null, null, layoutId, null, null, 0, true);
    sql(QStringLiteral("UPDATE runs SET sourceFileChecksum = 'abc' WHERE id IN (?, ?)"), {onLayout, without});

    JyxReference<TrackLayout> const layoutObject(store->getObject<SqliteTrackLayout>(layoutId));
    EXPECT_EQ(ids(store->getRuns(layoutObject)), QList<int>{onLayout});
    // A null layout means the runs that have none, not the runs of every layout.
    EXPECT_EQ(ids(store->getRuns(JyxReference<TrackLayout>::null)), QList<int>{without});
    EXPECT_EQ(sortedIds(store->getRuns(QStringLiteral("abc"))), (QList<int>{onLayout, without}));
    // The checksum is compared whole, so a leading part of it finds nothing.
    EXPECT_TRUE(store->getRuns(QStringLiteral("ab")).isEmpty());
}

TEST_F(SqliteStoreRunsTest, EmptyChecksumRunsNoStatement)
{
    run();
    // The run now has an empty checksum, so a query for empty text would have a row to find. The
    // empty lists below therefore come from the early return.
    sql(QStringLiteral("UPDATE runs SET sourceFileChecksum = ''"));
    // With the connection closed, any statement would throw.
    QSqlDatabase connection = store->getConnection();
    // QSqlDatabase is a handle, and its copies share one connection, so closing this one closes
    // the store's.
    connection.close();
    EXPECT_TRUE(store->getRuns(QString()).isEmpty());
    EXPECT_TRUE(store->getRuns(QStringLiteral("")).isEmpty());
    // A checksum that is not empty does reach the database and throws. Without this line the two
    // checks above would not show that the connection was really unusable.
    expectThrows<StoreClosedException>([&] { store->getRuns(QStringLiteral("abc")); });
}

// An owner's count leaves out removed runs and runs of parser type 25, as the plain count does.
// Three runs have "owner-1" as owner, but only run a is counted.
TEST_F(SqliteStoreRunsTest, RunCountOfOwnerBindsTheOwnerId)
{
    int const a = run();
    int const b = run();
    int const c = run();
    int const removed = run(null, null, null, null, null, 0, true);
    int const iracing = run(null, null, null, null, null, 25);
    runProperty(a, WithProperties::OWNER_ID, QStringLiteral("owner-1"));
    // "property" is also the name of the column that holds the owner id. Put into the statement
    // between double quotes, it would be read as that column and match every owner row instead of
    // one.
    runProperty(b, WithProperties::OWNER_ID, QStringLiteral("property"));
    runProperty(c, WithProperties::OWNER_ID, QStringLiteral("say \"hi\""));
    runProperty(removed, WithProperties::OWNER_ID, QStringLiteral("owner-1"));
    runProperty(iracing, WithProperties::OWNER_ID, QStringLiteral("owner-1"));
    // The same text under another key. It must not raise the count for "owner-1" to 2.
    runProperty(c, WithProperties::CLOUD_ID, QStringLiteral("owner-1"));

    struct Case
    {
        QString owner;
        int count;
    };
    // An owner id that reads as a column name, or that holds double quotes, is only a value.
    for (Case const& item : {Case{QStringLiteral("owner-1"), 1}, Case{QStringLiteral("property"), 1},
             Case{QStringLiteral("say \"hi\""), 1}, Case{QStringLiteral("nobody"), 0},
             Case{QStringLiteral("\" OR 1=1 OR \""), 0}})
        EXPECT_EQ(store->getRunCount(item.owner), item.count) << item.owner.toStdString();
}

// ---- Filters -----------------------------------------------------------------------------

class SqliteStoreRunFilterTest : public SqliteStoreRunsTest
{
protected:
    // The base SetUp has to run first, since it opens the store and adds the track that the
    // layouts refer to.
    void SetUp() override
    {
        SqliteStoreRunsTest::SetUp();
        QString const unknown = QCoreApplication::translate("QObject", "Unknown");
        // Here kart is the id of the driver Ann, not of a layout or a vehicle, and car is the id
        // of the vehicle.
        int const kart = entity(QStringLiteral("drivers"), QStringLiteral("Ann"), QStringLiteral("ann"));
        int const car = entity(QStringLiteral("vehicles"), QStringLiteral("Car"), QStringLiteral("car"));
        kartRun = run(null, null, layout(QStringLiteral("Kart"), QStringLiteral("kart")), kart);
        // This layout, the one before and the one after share the normalised name "kart" but
        // differ in their stored name. A filter on the normalised name would return all three
        // runs.
        lowerKartRun = run(null, null, layout(QStringLiteral("kart"), QStringLiteral("kart")), null, car);
        accentRun = run(null, null, layout(QStringLiteral("Kärt"), QStringLiteral("kart")), kart, car);
        noLayoutRun = run();
        // The run is live and only its layout is removed, so it has to show up under the unknown
        // layout.
        removedLayoutRun = run(null, null, layout(QStringLiteral("Gone"), QStringLiteral("gone"), true));
        unnamedLayoutRun = run(null, null, layout(null, null));
        // A layout whose real name is the word for unknown. It cannot be told from a run without a
        // layout, so one filter entry finds both.
        namedUnknownRun = run(null, null, layout(unknown, unknown.toLower()));
        quoteRun = run(null, null, layout(QStringLiteral("O'Hare"), QStringLiteral("o'hare")));
        // The name holds "%1", which QString::arg would replace if names were pasted into the
        // statement, and a per cent sign, which is a wildcard in LIKE.
        percentRun = run(null, null, layout(QStringLiteral("%1 50%"), QStringLiteral("%1 50%")));
        // This run has the layout name "Kart" but parser type 30, so no filter may return it. Its
        // id is not kept because no test expects it.
        run(null, null, layout(QStringLiteral("Kart"), QStringLiteral("kart")), null, null, 30);
    }

    int kartRun = 0, lowerKartRun = 0, accentRun = 0, noLayoutRun = 0, removedLayoutRun = 0, unnamedLayoutRun = 0,
        namedUnknownRun = 0, quoteRun = 0, percentRun = 0;
};

// An empty set leaves its column unfiltered, the names within a set are alternatives, and the
// three sets must all match.
TEST_F(SqliteStoreRunFilterTest, FiltersCompareStoredNamesAndUnknownStandsForNone)
{
    QString const unknown = QCoreApplication::translate("QObject", "Unknown");
    struct Case
    {
        char const* what;
        NameSet layouts, drivers, vehicles;
        QList<int> expected;
    };
    // For "sets combine" the two layouts give kartRun and accentRun, Ann drives both, and only
    // accentRun has the vehicle. For "unknown driver and vehicle" kartRun has a driver and
    // lowerKartRun has a vehicle, so neither fits both sets and the list is empty.
    QList<Case> const cases = {
        {"exact case", {QStringLiteral("Kart")}, {}, {}, {kartRun}},
        {"lower case", {QStringLiteral("kart")}, {}, {}, {lowerKartRun}},
        {"accent", {QStringLiteral("Kärt")}, {}, {}, {accentRun}},
        {"unknown layout", {unknown}, {}, {},
            {noLayoutRun, removedLayoutRun, unnamedLayoutRun, namedUnknownRun}},
        {"quote and per cent", {QStringLiteral("O'Hare"), QStringLiteral("%1 50%")}, {}, {}, {quoteRun, percentRun}},
        {"quote alone", {QStringLiteral("'")}, {}, {}, {}},
        {"driver", {}, {QStringLiteral("Ann")}, {}, {kartRun, accentRun}},
        {"sets combine", {QStringLiteral("Kart"), QStringLiteral("Kärt")}, {QStringLiteral("Ann")},
            {QStringLiteral("Car")}, {accentRun}},
        {"unknown driver and vehicle", {QStringLiteral("Kart"), QStringLiteral("kart")}, {unknown}, {unknown}, {}},
        {"unknown vehicle", {QStringLiteral("Kart"), QStringLiteral("kart")}, {}, {unknown}, {kartRun}},
    };
    for (Case const& item : cases) {
        QList<int> expected = item.expected;
        // The table names runs in whatever order reads best, so they are sorted to match
        // sortedIds().
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sortedIds(store->getTDVFilteredRuns(item.layouts, item.drivers, item.vehicles)), expected) << item.what;
        // Every sorted list filters alike.
        EXPECT_EQ(sortedIds(store->getRunsSortedByTags(item.layouts, item.drivers, item.vehicles, true)), expected)
            << item.what;
        // Sorted in descending order, where the tag list above is ascending, so the filter is
        // checked in both directions.
        EXPECT_EQ(sortedIds(store->getRunsSortedByLapCount(item.layouts, item.drivers, item.vehicles, false)), expected)
            << item.what;
    }
}

TEST_F(SqliteStoreRunFilterTest, SortsUseNormalisedNames)
{
    // "Kart", "kart" and "Kärt" share one normalised name, so they sort together.
    RunList const sorted = store->getRunsSortedByTrack(
        {QStringLiteral("Kart"), QStringLiteral("kart"), QStringLiteral("Kärt"), QStringLiteral("O'Hare")}, {}, {}, true);
    // Has to stop the test on a wrong size, because at(3) below needs four entries.
    ASSERT_EQ(sorted.size(), 4);
    // The three runs have equal sort keys, so nothing fixes their order among themselves and they
    // are compared as a group. "o'hare" comes after "kart", which puts quoteRun last.
    EXPECT_EQ(sortedIds(sorted.mid(0, 3)), (QList<int>{kartRun, lowerKartRun, accentRun}));
    EXPECT_EQ(sorted.at(3)->getId(), quoteRun);
}

// ---- Sort orders -------------------------------------------------------------------------

using SortOperation = RunList (Store::*)(NameSet const&, NameSet const&, NameSet const&, bool);

// Each run gets a different key for each order, so there are no ties and a whole list can be
// compared exactly. The runs are also given different places in different orders, so that sorting
// by the wrong column shows.
class SqliteStoreRunSortTest : public SqliteStoreRunsTest
{
protected:
    // Four runs with a distinct key for every order, a run of an unreadable parser type and a
    // removed run, which no list holds.
    void SetUp() override
    {
        SqliteStoreRunsTest::SetUp();
        QString const drivers = QStringLiteral("drivers");
        QString const vehicles = QStringLiteral("vehicles");
        int const ann = entity(drivers, QStringLiteral("Ann"), QStringLiteral("ann"));
        int const bob = entity(drivers, QStringLiteral("Bob"), QStringLiteral("bob"));
        int const zoe = entity(drivers, QStringLiteral("Zoe"), QStringLiteral("zoe"));
        // Aaron would sort before Ann, but the driver is removed. The driver order expects r3
        // last, so a removed driver has to count as no driver.
        int const removedDriver = entity(drivers, QStringLiteral("Aaron"), QStringLiteral("aaron"), true);
        // The owner order finds the owner's name through these cloud ids: a run's owner id is
        // matched with the cloud id of a driver.
        sql(QStringLiteral("INSERT INTO driverProperties (objectId, key, property) VALUES (?, 0, 'c-ann'), (?, 0, "
                           "'c-bob'), (?, 0, 'c-zoe'), (?, 0, 'c-aaron')"),
            {ann, bob, zoe, removedDriver});
        int const kart = entity(vehicles, QStringLiteral("Kart"), QStringLiteral("kart"));
        int const car = entity(vehicles, QStringLiteral("Car"), QStringLiteral("car"));
        int const van = entity(vehicles, QStringLiteral("Van"), QStringLiteral("van"));

        r1 = run(QStringLiteral("b run"), 300, layout(QStringLiteral("Zed"), QStringLiteral("zed")), ann, kart);
        // r2 is the only run without a vehicle, which puts it last when vehicles ascend.
        r2 = run(QStringLiteral("A run"), 100, layout(QStringLiteral("鈴鹿"), QStringLiteral("鈴鹿")), bob, null);
        r3 = run(null, null, null, removedDriver, car);
        r4 = run(QStringLiteral("c run"), 200, layout(QStringLiteral("Mid"), QStringLiteral("mid")), zoe, van);
        // This run and the next have the name "a" and start time 1, which would place them near
        // the front. If a list let them in, the expected order would break at once.
        int const iracing = run(QStringLiteral("a"), 1, null, ann, kart, 25);
        int const removed = run(QStringLiteral("a"), 1, null, ann, kart, 0, true);

        laps(r1, 2);
        laps(r3, 1);
        // Counted, these would give r3 three laps and a tie with r4. Left out, the counts are 0
        // for r2, 1 for r3, 2 for r1 and 3 for r4.
        laps(r3, 2, true);
        laps(r4, 3);
        laps(iracing, 1);

        // Tags are sorted before they are joined: r1 reads "Alpha,wet", r4 "alpha,zulu".
        tag(r1, QStringLiteral("wet"));
        // Added after "wet" on purpose. Joined in insertion order, r1 would read "wet,Alpha" and
        // r4 "zulu,alpha", and r2 with "beta" would wrongly come first.
        tag(r1, QStringLiteral("Alpha"));
        tag(r2, QStringLiteral("beta"));
        tag(r4, QStringLiteral("zulu"));
        tag(r4, QStringLiteral("alpha"));

        // Owners differ from drivers: Ann drives r1 but Bob owns it, and the reverse holds for r2.
        // The owner order therefore starts r2, r1 where the driver order starts r1, r2.
        runProperty(r1, WithProperties::OWNER_ID, QStringLiteral("c-bob"));
        runProperty(r2, WithProperties::OWNER_ID, QStringLiteral("c-ann"));
        runProperty(r3, WithProperties::OWNER_ID, QStringLiteral("c-aaron"));
        runProperty(r4, WithProperties::OWNER_ID, QStringLiteral("c-zoe"));

        // r3 gets no flag and is ranked as 4, after the 2 of r1. The ascending order of the keys
        // is 0, 1, 2, 4 for r2, r4, r1, r3.
        runProperty(r1, WithProperties::DIRTY_FLAG, 2);
        runProperty(r2, WithProperties::DIRTY_FLAG, 0);
        runProperty(r2, WithProperties::DATA_DOWNLOADED, true);
        runProperty(r4, WithProperties::DIRTY_FLAG, 1);
        for (int id : {iracing, removed})
            runProperty(id, WithProperties::DIRTY_FLAG, 0);
    }

    int r1 = 0, r2 = 0, r3 = 0, r4 = 0;
};

// A missing value does not land on the same side in each order. Ascending, a missing name or start
// time comes first, while a missing driver, vehicle, owner or tag comes last. A missing layout
// sorts as "~", so the track keys run mid, zed, ~, 鈴鹿.
TEST_F(SqliteStoreRunSortTest, EverySortOrder)
{
    struct Case
    {
        char const* what;
        SortOperation operation;
        QList<int> ascending;
    };
    // r3 has no layout, a removed driver and owner, no name, no start time, no tags, no flag.
    QList<Case> const cases = {
        {"track: '~' after ASCII, before 鈴鹿", &Store::getRunsSortedByTrack, {r4, r1, r3, r2}},
        {"start time: NULL first", &Store::getRunsSortedByStartTime, {r3, r2, r4, r1}},
        {"lap count: none is 0, removed laps do not count", &Store::getRunsSortedByLapCount, {r2, r3, r1, r4}},
        {"owner: driver cloud id = run owner id", &Store::getRunsSortedByOwner, {r2, r1, r4, r3}},
        {"driver", &Store::getRunsSortedByDriver, {r1, r2, r4, r3}},
        {"vehicle", &Store::getRunsSortedByVehicle, {r3, r1, r4, r2}},
        {"name: NULL first, no case", &Store::getRunsSortedByName, {r3, r2, r1, r4}},
        {"tags: sorted, joined, no case", &Store::getRunsSortedByTags, {r1, r4, r2, r3}},
        {"sync state: no flag counts as 4", &Store::getRunsSortedBySyncState, {r2, r4, r1, r3}},
    };
    // The table holds pointers to members of Store, so they are called through a Store reference.
    Store& base = *store;
    for (Case const& item : cases) {
        EXPECT_EQ(ids((base.*item.operation)({}, {}, {}, true)), item.ascending) << item.what << " ascending";
        // Descending has to be the exact reverse, missing values included: a NULL start time that
        // is first when ascending is last here. This works because no two runs share a key.
        QList<int> descending = item.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(ids((base.*item.operation)({}, {}, {}, false)), descending) << item.what << " descending";
    }
}

TEST_F(SqliteStoreRunSortTest, SyncStateThenDownloadMarker)
{
    // Equal flags: the download marker decides, a missing marker first when ascending.
    sql(QStringLiteral("UPDATE runProperties SET property = 0 WHERE key = 16 AND objectId = ?"), {r4});
    // r4 already had a flag row to update, but r3 has none, so one is inserted. Now r2, r3 and r4
    // all have flag 0 and only r2 has the download marker.
    runProperty(r3, WithProperties::DIRTY_FLAG, 0);
    RunList const sorted = store->getRunsSortedBySyncState({}, {}, {}, true);
    ASSERT_EQ(sorted.size(), 4);
    EXPECT_EQ(sorted.at(2)->getId(), r2);
    // r1 still has flag 2. The flag is compared before the marker, so r1 stays last although it
    // has no marker.
    EXPECT_EQ(sorted.at(3)->getId(), r1);
    // r3 and r4 are equal in both flag and marker, so their order is left open.
    EXPECT_EQ(sortedIds(sorted.mid(0, 2)), (QList<int>{r3, r4}));
}

// Sorting may only reorder runs, not drop them. r3 has no layout, tags or flag and r2 has no
// vehicle, so an order that joined those tables strictly would lose a run here.
TEST_F(SqliteStoreRunSortTest, EmptyFiltersGiveTheRunsOfGetRuns)
{
    QList<int> const all = sortedIds(store->getRuns());
    // The fixed list comes first, so that the comparisons below do not rest on a getRuns() that is
    // itself wrong.
    ASSERT_EQ(all, (QList<int>{r1, r2, r3, r4}));
    EXPECT_EQ(sortedIds(store->getTDVFilteredRuns({}, {}, {})), all);
    for (SortOperation operation : {&Store::getRunsSortedByTrack, &Store::getRunsSortedByStartTime,
             &Store::getRunsSortedByLapCount, &Store::getRunsSortedByOwner, &Store::getRunsSortedByDriver,
             &Store::getRunsSortedByVehicle, &Store::getRunsSortedByName, &Store::getRunsSortedByTags,
             &Store::getRunsSortedBySyncState}) {
        Store& base = *store;
        EXPECT_EQ(sortedIds((base.*operation)({}, {}, {}, true)), all);
    }
}

} // namespace

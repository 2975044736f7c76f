// The store's library queries: track lists by official and removed flags, lookups by name,
// the run counts behind the run browser's filters, membership and the most similar entity.

#include "model/foundation/Exception.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteDriver.h"
#include "store/rows/SqliteTrack.h"
#include "store/rows/SqliteTrackLayout.h"
#include "store/rows/SqliteVehicle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

// Reduces a list of handles to sorted ids, so the comparisons say which rows were returned and not
// in which order. A null handle becomes -1 and shows up in the result without being followed.
template <class T> QList<int> storeLibraryIds(QList<JyxReference<T>> const& list)
{
    QList<int> result;
    for (JyxReference<T> const& item : list)
        result.append(item ? item->getId() : -1);
    std::sort(result.begin(), result.end());
    return result;
}

// (name or "-" for the null handle, count) in list order.
template <class T> QStringList pairs(QList<QPair<JyxReference<T>, int>> const& list)
{
    // Order is kept here, because the callers check sorting as well as counts. A null handle with
    // one run, for example, becomes "-:1".
    QStringList result;
    for (auto const& pair : list)
        result.append((pair.first ? pair.first->getName() : QStringLiteral("-")) + QLatin1Char(':')
            + QString::number(pair.second));
    return result;
}

// Each test starts with an empty store, so rows get the ids 1, 2, 3 in the order of insertion. The
// expected id lists rely on that.
class SqliteStoreLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override { store = SqliteStore::getStore(true); }
    void TearDown() override
    {
        store->close();
        store.clear();
    }
    // Runs SQL directly, which lets a test write values such as a NULL official flag and many rows
    // at once, without going through the row objects.
    void run(QString const& sql) { store->exec(sql); }

    JyxReference<SqliteStore> store;
};

// The five rows cover the combinations that matter for two flags, including an official flag that
// is NULL.
TEST_F(SqliteStoreLibraryTest, TrackListsByOfficialAndRemovedFlags)
{
    // 1 official NULL, 2 official, 3 user, 4 removed user, 5 removed official.
    run(QStringLiteral("INSERT INTO tracks (official, removed) VALUES (NULL, 0), (1, 0), (0, 0), (0, 1), (1, 1)"));
    EXPECT_EQ(storeLibraryIds(store->getTracks()), (QList<int>{1, 2, 3}));
    EXPECT_EQ(storeLibraryIds(store->getTracksWithRemoved()), (QList<int>{1, 2, 3, 4, 5}));
    // Row 1, with a NULL official flag, is in getTracks but counts neither as official here nor as
    // a user track below.
    EXPECT_EQ(storeLibraryIds(store->getOfficialTracks()), (QList<int>{2}));
    EXPECT_EQ(storeLibraryIds(store->getOfficialTracksWithRemoved()), (QList<int>{2, 5}));
    EXPECT_EQ(storeLibraryIds(store->getUserTracks()), (QList<int>{3}));
    EXPECT_EQ(storeLibraryIds(store->getUserTracksWithRemoved()), (QList<int>{3, 4}));
    // The lists hand out the live objects of the identity map.
    EXPECT_EQ(store->getTracks().first().data(), store->getTracksWithRemoved().first().data());
}

// Lookups by name also find removed rows, unlike the plain lists. They compare whole names but
// overlook case and, as the drivers show, accents.
TEST_F(SqliteStoreLibraryTest, LookupsByNameIncludeRemovedRows)
{
    JyxReference<Track> const user = store->newTrack();
    user->setName(QStringLiteral("Spa"));
    user->remove();
    JyxReference<Track> const official = store->newTrack();
    official->setName(QStringLiteral("Spa"));
    official->setOfficial(true);
    // Both tracks are called "Spa". Only the user track may be returned, although it is the
    // removed one and the official one is live.
    EXPECT_EQ(storeLibraryIds(store->getUserTracksByName(QStringLiteral("SPA"))), (QList<int>{user->getId()}));
    // The start of a name is not enough for a match.
    EXPECT_TRUE(store->getUserTracksByName(QStringLiteral("Sp")).isEmpty());

    JyxReference<Driver> const removed = store->newDriver();
    removed->setName(QString::fromUtf8("Zoë"));
    removed->remove();
    JyxReference<Driver> const live = store->newDriver();
    live->setName(QStringLiteral("ZOE"));
    // "zoe" finds both the removed "Zoë" and the live "ZOE", so case and accent are folded on both
    // sides of the comparison.
    EXPECT_EQ(storeLibraryIds(store->getDriversByName(QStringLiteral("zoe"))), (QList<int>{removed->getId(), live->getId()}));
    EXPECT_EQ(storeLibraryIds(store->getDrivers()), (QList<int>{live->getId()}));
    EXPECT_EQ(storeLibraryIds(store->getDriversWithRemoved()), (QList<int>{removed->getId(), live->getId()}));
}

TEST_F(SqliteStoreLibraryTest, NewRowsAreEnteredAndAnnounced)
{
    JyxReference<Vehicle> const vehicle = store->newVehicle();
    // value(0) gives a null handle for an empty list, so a missing row fails the comparison and
    // doesn't crash. Comparing data() asks for the very same object, not just the same id.
    EXPECT_EQ(store->getVehicles().value(0).data(), vehicle.data());
    vehicle->remove();
    EXPECT_TRUE(store->getVehicles().isEmpty());
    EXPECT_EQ(storeLibraryIds(store->getVehiclesWithRemoved()), (QList<int>{vehicle->getId()}));
    // createdOn is not written by the row.
    JyxReference<Driver> const driver = store->newDriver();
    EXPECT_TRUE(driver->getUpdatedOn().isValid());
}

// Fills the store with runs whose vehicle, driver and layout are partly missing, unnamed or oddly
// named. The tests below count the five live runs of visible parser types from different sides.
class RunCountTest : public SqliteStoreLibraryTest
{
protected:
    // The base SetUp has to run first, since it opens the store that the inserts need.
    void SetUp() override
    {
        SqliteStoreLibraryTest::SetUp();
        // Layouts: 1 "Spa", 2 unnamed, 3 "Unknown". Vehicles: 1 "Kart", 2 "Bravo", 3 "O'Neil %1".
        // Drivers: 1 "Ann", 2 "Bob".
        run(QStringLiteral("INSERT INTO tracks DEFAULT VALUES"));
        // Besides an ordinary layout there is one without a name and one whose real name equals
        // the fallback text. The three must be counted apart but be matched by the same filter
        // name.
        run(QStringLiteral("INSERT INTO trackLayouts (trackId, name) VALUES (1, 'Spa'), (1, NULL), (1, 'Unknown')"));
        // The vehicles are created in this order so that they get the ids 1 to 3 used by the run
        // inserts. The third name holds an apostrophe and a %1 to try the way the queries are put
        // together.
        for (QString const& name : {QStringLiteral("Kart"), QStringLiteral("Bravo"), QStringLiteral("O'Neil %1")})
            store->newVehicle()->setName(name);
        for (QString const& name : {QStringLiteral("Ann"), QStringLiteral("Bob")})
            store->newDriver()->setName(name);
        // Live runs of valid parser types (0 and 15):
        //   Kart/Ann/Spa, Kart/Bob/none, Bravo/Ann/unnamed, none/Ann/"Unknown", O'Neil/Bob/Spa
        run(QStringLiteral("INSERT INTO runs (vehicleId, driverId, trackLayoutId, parserType) VALUES "
                           "(1, 1, 1, 0), (1, 2, NULL, 15), (2, 1, 2, 0), (NULL, 1, 3, 0), (3, 2, 1, 15)"));
        // Not counted: a removed run and runs of parser types the run lists hide.
        run(QStringLiteral("INSERT INTO runs (vehicleId, driverId, trackLayoutId, parserType, removed) VALUES "
                           "(1, 1, 1, 0, 1), (2, 2, 1, 25, 0), (NULL, NULL, 1, 30, 0)"));
    }
    // The text the caller shows for a missing or unnamed entity. It is passed into each count
    // query, so that a filter list containing it also selects such runs.
    QString const unknown = QStringLiteral("Unknown");
};

// An empty filter list means no restriction. The vehicle counts 1, 1, 2 and 1 and the driver
// counts 3 and 2 both add up to the five visible live runs. Runs without a vehicle are gathered
// under a null handle, which sorts first when ascending and last when descending.
TEST_F(RunCountTest, EmptyListsCountEveryLiveRunOnce)
{
    EXPECT_EQ(pairs(store->getVehiclesWithCountSortedByName({}, {}, unknown, Qt::AscendingOrder)),
        (QStringList{QStringLiteral("-:1"), QStringLiteral("Bravo:1"), QStringLiteral("Kart:2"),
            QStringLiteral("O'Neil %1:1")}));
    EXPECT_EQ(pairs(store->getVehiclesWithCountSortedByName({}, {}, unknown, Qt::DescendingOrder)),
        (QStringList{QStringLiteral("O'Neil %1:1"), QStringLiteral("Kart:2"), QStringLiteral("Bravo:1"),
            QStringLiteral("-:1")}));
    EXPECT_EQ(pairs(store->getDriversWithCountSortedByName({}, {}, unknown, Qt::AscendingOrder)),
        (QStringList{QStringLiteral("Ann:3"), QStringLiteral("Bob:2")}));
}

// The results go into a map by layout id, because an unnamed layout and a missing one can't be
// told apart by name. The order of the list is therefore not checked here.
TEST_F(RunCountTest, LayoutCountsFollowTheSameRule)
{
    QMap<int, int> counts; // layout id (0: none) to count
    for (auto const& pair : store->getTrackLayoutsWithCountSortedByName({}, {}, unknown, Qt::AscendingOrder))
        counts.insert(pair.first ? pair.first->getId() : 0, pair.second);
    // Of the five runs one has no layout, two are on layout 1 and one each on layouts 2 and 3.
    EXPECT_EQ(counts, (QMap<int, int>{{0, 1}, {1, 2}, {2, 1}, {3, 1}}));
    // Driver "Bob" ran layout 1 and no layout.
    counts.clear();
    for (auto const& pair :
        store->getTrackLayoutsWithCountSortedByName({QStringLiteral("Bob")}, {}, unknown, Qt::DescendingOrder))
        counts.insert(pair.first ? pair.first->getId() : 0, pair.second);
    EXPECT_EQ(counts, (QMap<int, int>{{0, 1}, {1, 1}}));
    // The layout list with runs does count every parser type.
    run(QStringLiteral("INSERT INTO trackLayouts (trackId, name) VALUES (1, 'Sim')"));
    // Layout 4 has only this run, and the count queries hide its parser type 30. It must still be
    // in the list of layouts with runs.
    run(QStringLiteral("INSERT INTO runs (trackLayoutId, parserType) VALUES (4, 30)"));
    EXPECT_EQ(storeLibraryIds(store->getTrackLayoutsWithRuns()), (QList<int>{1, 2, 3, 4}));
}

// The store answers with one grouped query where the base class walks through the runs. The call
// qualified with Store:: reaches the base version past the override, so that both results can be
// compared.
TEST_F(RunCountTest, RunCountsOfAllLayoutsAtOnceMatchTheCountOfEach)
{
    QHash<JyxReference<TrackLayout>, int> const counts = store->getRunCountsByTrackLayout();
    // The grouped query against the one-by-one count and against the generic pass over getRuns().
    EXPECT_EQ(counts, store->Store::getRunCountsByTrackLayout());
    // value() gives 0 for a layout that isn't in the hash, which would look like an ordinary
    // count. The layouts really present are therefore counted with contains().
    int layouts = 0;
    for (JyxReference<TrackLayout> const& layout : store->getTrackLayouts()) {
        EXPECT_EQ(counts.value(layout), store->getRunCount(layout)) << layout->getId();
        layouts += counts.contains(layout) ? 1 : 0;
    }
    EXPECT_EQ(layouts, 3);
    // Three layouts were found above, so a size of 3 means there is no further key, such as a null
    // handle for the run without a layout.
    EXPECT_EQ(counts.size(), 3);
}

// The first list of the vehicle and driver queries filters by layout name, and the second list of
// the driver query by vehicle name. Several lists must all match: with "Spa" and "Kart", Kart/Bob
// fails on the layout and O'Neil/Bob on the vehicle, which leaves Kart/Ann.
TEST_F(RunCountTest, FallbackNameStandsForMissingUnnamedOrLikeNamedEntity)
{
    // Runs without a layout, with the unnamed layout or with the layout named "Unknown".
    EXPECT_EQ(pairs(store->getVehiclesWithCountSortedByName({unknown}, {}, unknown, Qt::AscendingOrder)),
        (QStringList{QStringLiteral("-:1"), QStringLiteral("Bravo:1"), QStringLiteral("Kart:1")}));
    // A vehicle list of the fallback only: the run without a vehicle.
    EXPECT_EQ(pairs(store->getDriversWithCountSortedByName({}, {unknown}, unknown, Qt::AscendingOrder)),
        (QStringList{QStringLiteral("Ann:1")}));
    // Two lists at once.
    EXPECT_EQ(pairs(store->getDriversWithCountSortedByName(
                  {QStringLiteral("Spa")}, {QStringLiteral("Kart")}, unknown, Qt::AscendingOrder)),
        (QStringList{QStringLiteral("Ann:1")}));
}

// Filter names must reach the query as plain values. An apostrophe could end the SQL string, and a
// %1 could be filled by a later arg() call.
TEST_F(RunCountTest, NamesWithQuotesAndPlaceholdersMatchThemselves)
{
    // The vehicle O'Neil %1 has one visible run, driven by Bob. Any change to the name on its way
    // into the query would leave the list empty.
    EXPECT_EQ(pairs(store->getDriversWithCountSortedByName({}, {QStringLiteral("O'Neil %1")}, unknown, Qt::AscendingOrder)),
        (QStringList{QStringLiteral("Bob:1")}));
    // "%1" in a name is not filled with the fallback or another value.
    EXPECT_TRUE(store->getDriversWithCountSortedByName({}, {QStringLiteral("%1")}, unknown, Qt::AscendingOrder).isEmpty());
    // No vehicle has this name, so the list must be empty. If its quotes took part in the SQL, the
    // OR would let other runs through and drivers would be listed.
    EXPECT_TRUE(
        store->getDriversWithCountSortedByName({}, {QStringLiteral("x') OR ('1'='1")}, unknown, Qt::AscendingOrder).isEmpty());
}

// Uses six layouts that differ in platform, removed and official flags for the lists, then renames
// two of them for the lookups by name and by similarity.
TEST_F(SqliteStoreLibraryTest, LayoutListsAndLookups)
{
    // The track is there only to be row 1, which the trackId column of the inserted layouts refers
    // to.
    JyxReference<Track> const track = store->newTrack();
    // Platforms: 1 none (0), 2 NULL, 3 iRacing, 4 Assetto Corsa, 5 removed real-world, 6 official.
    run(QStringLiteral("INSERT INTO trackLayouts (trackId, simulatorPlatform, removed, official) VALUES "
                       "(1, 0, 0, 0), (1, NULL, 0, 0), (1, 1, 0, 0), (1, 2, 0, 0), (1, 0, 1, 0), (1, 0, 0, 1)"));
    // A parser type of a real-world logger takes the layouts without a platform, where 0 and NULL
    // count alike. Layout 5 would fit as well but is removed.
    EXPECT_EQ(storeLibraryIds(store->getTrackLayoutsForParserType(PARSER_TYPE_AIM_DRK)), (QList<int>{1, 2, 6}));
    EXPECT_EQ(storeLibraryIds(store->getTrackLayoutsForParserType(PARSER_TYPE_IRACING_2)), (QList<int>{3}));
    EXPECT_EQ(storeLibraryIds(store->getTrackLayoutsForParserType(PARSER_TYPE_ASSETTO_CORSA)), (QList<int>{4}));
    EXPECT_EQ(storeLibraryIds(store->getTrackLayouts()), (QList<int>{1, 2, 3, 4, 6}));
    EXPECT_EQ(storeLibraryIds(store->getTrackLayoutsWithRemoved()), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(storeLibraryIds(store->getOfficialTrackLayouts()), (QList<int>{6}));
    EXPECT_EQ(storeLibraryIds(store->getUserTrackLayouts()), (QList<int>{1, 2, 3, 4}));
    // Position 3 in the list is expected to be layout 4, so this relies on the list being in id
    // order. The same object must come from the list and from the lookup by id.
    EXPECT_EQ(store->getTrackLayoutById(4).data(), store->getTrackLayouts().value(3).data());
    EXPECT_FALSE(store->getTrackLayoutById(99).isNull()); // no look at the table

    // By name: user layouts, removed ones included.
    store->getTrackLayoutById(5)->setName(QStringLiteral("Club"));
    store->getTrackLayoutById(6)->setName(QStringLiteral("Club"));
    // Layouts 5 and 6 are both called "Club" now. The official layout 6 is left out, while the
    // removed user layout 5 is found.
    EXPECT_EQ(storeLibraryIds(store->getTrackLayoutsByName(QStringLiteral("CLUB"))), (QList<int>{5}));

    // Most similar: the base rule over the live layouts first, then a user layout of that name,
    // removed or not.
    JyxReference<SqliteStore> const other = SqliteStore::getStore(true);
    JyxReference<TrackLayout> const theirs = other->newTrack()->newTrackLayout();
    theirs->setName(QStringLiteral("club"));
    // Both layouts named "Club" would match "club", but the live layout 6 is tried before the
    // removed layout 5.
    EXPECT_EQ(store->getMostSimilarTrackLayout(theirs)->getId(), 6);
    // With layout 6 renamed no live layout matches any more, so the second step is reached and
    // finds the removed user layout.
    store->getTrackLayoutById(6)->setName(QStringLiteral("Other"));
    EXPECT_EQ(store->getMostSimilarTrackLayout(theirs)->getId(), 5);
    EXPECT_TRUE(store->getMostSimilarTrackLayout(JyxReference<TrackLayout>::null).isNull());

    // Membership: null counts as belonging, another store's row of the same id does not.
    ASSERT_EQ(theirs->getId(), 1);
    // A null layout is accepted because a run may have no layout. Vehicles, drivers and channels
    // are stricter: their checks say false for null.
    EXPECT_TRUE(store->trackLayoutExists(JyxReference<TrackLayout>::null));
    EXPECT_TRUE(store->trackLayoutExists(store->getTrackLayoutById(1)));
    EXPECT_FALSE(store->trackLayoutExists(theirs));
    other->close();
}

// Membership of vehicles and drivers has to be decided by the store, not by the id.
TEST_F(SqliteStoreLibraryTest, ExistsOnlyForRowsOfThisStore)
{
    JyxReference<SqliteStore> const other = SqliteStore::getStore(true);
    JyxReference<Vehicle> const mine = store->newVehicle();
    JyxReference<Vehicle> const theirs = other->newVehicle();
    JyxReference<Driver> const myDriver = store->newDriver();
    JyxReference<Driver> const theirDriver = other->newDriver();
    // These assertions secure the setting of the test: only when both stores gave out the same id
    // does a false answer below prove that more than the id was compared.
    ASSERT_EQ(mine->getId(), theirs->getId());
    ASSERT_EQ(myDriver->getId(), theirDriver->getId());
    EXPECT_TRUE(store->vehicleExists(mine));
    EXPECT_FALSE(store->vehicleExists(theirs));
    EXPECT_FALSE(store->vehicleExists(JyxReference<Vehicle>::null));
    EXPECT_TRUE(store->driverExists(myDriver));
    EXPECT_FALSE(store->driverExists(theirDriver));
    EXPECT_FALSE(store->driverExists(JyxReference<Driver>::null));
    other->close();
}

// Vehicles and drivers can have alternate names. They are tried only after the main names gave no
// match, and removed rows are not considered in either step, unlike the removed user layouts in
// the layout search.
TEST_F(SqliteStoreLibraryTest, MostSimilarVehicleTriesAlternateNamesAfterTheBaseRule)
{
    JyxReference<SqliteStore> const other = SqliteStore::getStore(true);
    JyxReference<Vehicle> const byName = store->newVehicle();
    byName->setName(QStringLiteral("Rotax"));
    JyxReference<Vehicle> const byAlias = store->newVehicle();
    byAlias->setName(QStringLiteral("Rotax Max"));
    // This alternate name equals the main name of the first vehicle, so a lookup of "ROTAX" has
    // two candidates and shows which rule goes first.
    byAlias->addAlternateName(QStringLiteral("Rotax"));
    byAlias->addAlternateName(QStringLiteral("Max"));
    JyxReference<Vehicle> const removed = store->newVehicle();
    removed->setName(QStringLiteral("Old"));
    removed->addAlternateName(QStringLiteral("Vintage"));
    removed->remove();

    // Makes a new vehicle in the other store for each name. The searched vehicle is thus foreign
    // to the store under test, and its own list of candidates doesn't grow.
    auto foreign = [&other](QString const& name) {
        JyxReference<Vehicle> const vehicle = other->newVehicle();
        vehicle->setName(name);
        return vehicle;
    };
    // The base rule (same normalised name) wins over an alternate name.
    EXPECT_EQ(store->getMostSimilarVehicle(foreign(QStringLiteral("ROTAX"))).data(), byName.data());
    EXPECT_EQ(store->getMostSimilarVehicle(foreign(QStringLiteral("max"))).data(), byAlias.data());
    // The removed vehicle is found neither by its alternate name nor, in the next check, by its
    // main name.
    EXPECT_TRUE(store->getMostSimilarVehicle(foreign(QStringLiteral("Vintage"))).isNull());
    EXPECT_TRUE(store->getMostSimilarVehicle(foreign(QStringLiteral("Old"))).isNull());
    EXPECT_TRUE(store->getMostSimilarVehicle(JyxReference<Vehicle>::null).isNull());

    JyxReference<Driver> const driver = store->newDriver();
    driver->setName(QStringLiteral("Anna"));
    driver->addAlternateName(QStringLiteral("Annie"));
    JyxReference<Driver> const theirs = other->newDriver();
    theirs->setName(QStringLiteral("annie"));
    // Drivers follow the same second step: "annie" differs from the main name "Anna" and matches
    // the alternate name "Annie" regardless of case.
    EXPECT_EQ(store->getMostSimilarDriver(theirs).data(), driver.data());
    other->close();
}

} // namespace

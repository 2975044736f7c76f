// The lookups the store interface implements on top of a store's runs: by id, driver, vehicle
// and layout, counts, the best time on a layout and the most recent session.

#include "support_StoreFixture.h"

#include "model/entities/Driver.h"
#include "model/foundation/Exception.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Each test builds a few runs in a fresh in-memory store and compares the answer of one lookup
// with the runs it has just made. The fixture supplies the store and one layout; makeRun adds a
// run with the given lap times, layout and start time. Several tests give two runs the same start
// time, so the order in which runs are created is part of the test data. The tests outside the
// fixture cover QDateTime at its extremes, the ordering of runs and a closed store.
constexpr qint64 S = TD_ONE_SECOND;

struct StoreLookups : ::testing::Test
{
    // Has to stay above layout: members are initialised in declaration order, and the initialiser
    // of layout already calls store.
    JyxReference<Store> store{new MemoryStore};
    JyxReference<TrackLayout> layout = store->newTrack()->newTrackLayout();
};

TEST_F(StoreLookups, MostRecentSessionPrefersTheLargerIdOnEqualStartTimes)
{
    RunRef const a = makeRun(store, {}, layout, at(10));
    RunRef const b = makeRun(store, {}, layout, at(10));
    EXPECT_EQ(store->getMostRecentSession(layout, JyxReference<Driver>(), RunRef()), b);
    // Confirms the premise of the line above: b wins the tie because its id is the larger one.
    EXPECT_LT(a->getId(), b->getId());
}

TEST_F(StoreLookups, MostRecentSessionNeverReturnsTheRunItselfAndNothingBeforeTheEarliest)
{
    RunRef const early = makeRun(store, {}, layout, at(0));
    RunRef const late = makeRun(store, {}, layout, at(30));
    RunRef const sameTime = makeRun(store, {}, layout, at(30));
    // The other two runs start at 30, after early, and early itself is left out, so nothing
    // remains.
    EXPECT_EQ(store->getMostRecentSession(layout, JyxReference<Driver>(), early), RunRef());
    // The run passed in sets the time limit and is itself excluded. An equal start time still
    // qualifies, whichever id is larger, so late and sameTime each name the other.
    EXPECT_EQ(store->getMostRecentSession(layout, JyxReference<Driver>(), late), sameTime);
    EXPECT_EQ(store->getMostRecentSession(layout, JyxReference<Driver>(), sameTime), late);
    EXPECT_EQ(late->getPreviousRun(), sameTime);
    // Without a layout there is no answer, although the store holds three runs.
    EXPECT_EQ(store->getMostRecentSession(JyxReference<TrackLayout>(), JyxReference<Driver>(), late), RunRef());
}

TEST_F(StoreLookups, MostRecentSessionOfOneDriverAndAtATime)
{
    JyxReference<Driver> const ana = store->newDriver();
    RunRef const anas = makeRun(store, {}, layout, at(0));
    anas->setDriver(ana);
    RunRef const other = makeRun(store, {}, layout, at(20));
    // The run at 20 is later but has not been given this driver, so the one at 0 is the answer.
    EXPECT_EQ(store->getMostRecentSession(layout, ana, RunRef()), anas);
    EXPECT_EQ(store->getMostRecentSession(layout, JyxReference<Driver>(), at(19), RunRef()), anas);
    // The time limit is inclusive: 19 still misses the run that starts at 20, while 20 finds it.
    EXPECT_EQ(store->getMostRecentSession(layout, JyxReference<Driver>(), at(20), RunRef()), other);
    // A null time sets no limit, so the latest run is found.
    EXPECT_EQ(store->getMostRecentSession(layout, JyxReference<Driver>(), QDateTime(), RunRef()), other);
    EXPECT_EQ(store->getMostRecentDriven(layout, ana), at(0));
    // With no run on the layout the result is a null time, not an exception.
    EXPECT_TRUE(store->getMostRecentDriven(store->newTrack()->newTrackLayout(), ana).isNull());
}

TEST(TimeStamps, FromMSecsSinceEpochEdgeValues)
{
    // The moment the three-argument form of the most recent session starts from: valid and later
    // than every session.
    QDateTime const latest = QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::max(), Qt::UTC);
    EXPECT_TRUE(latest.isValid());
    EXPECT_FALSE(latest.isNull());
    EXPECT_TRUE(QDateTime::currentDateTimeUtc() < latest);
    EXPECT_TRUE(QDateTime(QDate(9999, 12, 31), QTime(23, 59), Qt::UTC) < latest);
    QDateTime const earliest = QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min(), Qt::UTC);
    EXPECT_TRUE(earliest < QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    // Zero milliseconds is a real moment. Only a default-constructed QDateTime stands for a
    // missing start time, so the two must not be confused.
    QDateTime const epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    EXPECT_TRUE(epoch.isValid());
    EXPECT_EQ(epoch.toMSecsSinceEpoch(), 0);
    // A run without a start time (an invalid time) is never "after" the moment asked for.
    EXPECT_FALSE(latest < QDateTime());
}

TEST_F(StoreLookups, MostRecentSessionFindsARunWithoutStartTime)
{
    // No start time is passed. Such a run must pass the time filter, which works because an
    // invalid time does not compare as later than the limit.
    RunRef const noStart = makeRun(store, {}, layout);
    EXPECT_EQ(store->getMostRecentSession(layout, JyxReference<Driver>(), RunRef()), noStart);
}

TEST_F(StoreLookups, BestTimeOverTheLayoutsRuns)
{
    // -1 means that there is no best time. It must not enter the comparison as a value, or the run
    // without laps below would beat 65 s.
    EXPECT_EQ(store->getBestTime(layout), -1);
    makeRun(store, {}, layout); // no lap: best time -1
    makeRun(store, {65 * S, 70 * S}, layout); // 65 s
    EXPECT_EQ(store->getBestTime(layout), 65 * S);
    makeRun(store, {64 * S}, layout);
    EXPECT_EQ(store->getBestTime(layout), 64 * S);
    EXPECT_EQ(store->getBestTime(store->newTrack()->newTrackLayout()), -1);
}

// Zero is smaller than any real lap, so a plain minimum would answer 0. The zero run is added both
// before and after the 65 s run, because the result must not depend on which is visited first.
TEST_F(StoreLookups, ABestTimeOfZeroDoesNotStickAndHideTheRealLaps)
{
    makeRun(store, {0}, layout); // a zero-length lap is that run's best lap
    makeRun(store, {65 * S}, layout);
    EXPECT_EQ(store->getBestTime(layout), 65 * S);
    makeRun(store, {0}, layout);
    EXPECT_EQ(store->getBestTime(layout), 65 * S);
}

TEST_F(StoreLookups, RunsAndLapsById)
{
    RunRef const run = makeRun(store, {10, 20}, layout);
    JyxReference<Lap> const lap = run->getLapAt(1);
    EXPECT_EQ(store->getRunById(run->getId()), run);
    EXPECT_EQ(store->getLapById(lap->getId()), lap);
    EXPECT_EQ(store->getLapById(9999), JyxReference<Lap>());
    // Removing a run hides it from getRunById, but the object and its id stay usable and
    // getRunWithRemoved still returns it.
    run->remove();
    EXPECT_EQ(store->getRunById(run->getId()), RunRef());
    EXPECT_EQ(store->getRunWithRemoved(run->getId()), run);
}

TEST_F(StoreLookups, DriversAndVehiclesOfALayoutIncludeTheNullEntry)
{
    JyxReference<Driver> const d = store->newDriver();
    makeRun(store, {}, layout);
    makeRun(store, {}, layout)->setDriver(d);
    makeRun(store, {}, layout)->setDriver(d);
    QList<JyxReference<Driver>> const drivers = store->getDrivers(layout);
    // Three runs give two entries: d once, although it drove two of them, and a null reference for
    // the run without a driver.
    EXPECT_EQ(drivers.size(), 2);
    EXPECT_TRUE(drivers.contains(JyxReference<Driver>()));
    EXPECT_TRUE(drivers.contains(d));
    QList<JyxReference<Vehicle>> const vehicles = store->getVehicles(layout);
    // No run has a vehicle, so the list holds one null reference instead of being empty.
    EXPECT_EQ(vehicles, (QList<JyxReference<Vehicle>>{JyxReference<Vehicle>()}));
}

TEST_F(StoreLookups, CountsAndLayoutsOfDriversAndVehicles)
{
    JyxReference<Driver> const d = store->newDriver();
    JyxReference<Vehicle> const v = store->newVehicle();
    JyxReference<TrackLayout> const official = store->newTrack()->newTrackLayout();
    official->setOfficial(true);
    RunRef const a = makeRun(store, {1, 2, 3}, layout);
    RunRef const b = makeRun(store, {4}, official);
    // This run has no layout. It counts towards the driver and the vehicle (3 + 1 + 2 = 6 laps)
    // but towards neither layout.
    RunRef const c = makeRun(store, {5, 6});
    for (RunRef const& run : {a, b, c}) {
        run->setDriver(d);
        run->setVehicle(v);
    }
    EXPECT_EQ(store->getRunCount(d), 3);
    EXPECT_EQ(store->getLapCount(d), 6);
    EXPECT_EQ(store->getRunCount(v), 3);
    EXPECT_EQ(store->getLapCount(layout), 3);
    EXPECT_EQ(store->getRunCount(layout), 1);
    // Unlike getDrivers(layout), this set has no null entry for the run without a layout.
    EXPECT_EQ(store->getTrackLayouts(d), (QSet<JyxReference<TrackLayout>>{layout, official}));
    // The user variant also drops layouts marked official, which leaves one of the two.
    EXPECT_EQ(store->getUserTrackLayouts(d), (QSet<JyxReference<TrackLayout>>{layout}));
    EXPECT_EQ(store->getUserTrackLayouts(v), (QSet<JyxReference<TrackLayout>>{layout}));
    EXPECT_EQ(store->getRuns(JyxReference<Driver>()), RunList());
    // A null layout is a valid key here and selects the runs that have none.
    EXPECT_EQ(store->getRuns(JyxReference<TrackLayout>()), (RunList{c}));
}

TEST_F(StoreLookups, TracksByCountryAndCountriesWithTracks)
{
    JyxReference<Track> const be = store->newTrack();
    be->setCountry(QLocale::Belgium);
    JyxReference<Track> const fr = store->newTrack();
    fr->setCountry(QLocale::France);
    layout->getTrack()->setCountry(QLocale::Belgium);
    // The order matters in this comparison: the fixture's track, created before be, comes first.
    EXPECT_EQ(store->getTracksByCountry(QLocale::Belgium), (QList<JyxReference<Track>>{layout->getTrack(), be}));
    fr->remove();
    EXPECT_EQ(store->getCountriesWithTracks(false), (QSet<QLocale::Country>{QLocale::Belgium}));
}

TEST(CompareByStartTimeThenId, Order)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const a = makeRun(store, {}, JyxReference<TrackLayout>(), at(1));
    RunRef const b = makeRun(store, {}, JyxReference<TrackLayout>(), at(1));
    RunRef const c = makeRun(store, {}, JyxReference<TrackLayout>(), at(0));
    // A null run sorts before a real one, and two nulls are equivalent. Sorting needs a strict
    // order, so comparing a run with itself must give false as well.
    EXPECT_FALSE(::Run::compareByStartTimeThenId(RunRef(), RunRef()));
    EXPECT_TRUE(::Run::compareByStartTimeThenId(RunRef(), a));
    EXPECT_FALSE(::Run::compareByStartTimeThenId(a, RunRef()));
    EXPECT_TRUE(::Run::compareByStartTimeThenId(a, b));
    EXPECT_FALSE(::Run::compareByStartTimeThenId(b, a));
    // c was created last but starts at 0, before a at 1: the id decides only between equal start
    // times.
    EXPECT_TRUE(::Run::compareByStartTimeThenId(c, a));
    EXPECT_FALSE(::Run::compareByStartTimeThenId(a, a));
}

TEST(StoreEdges, EmptyStoreClosedStoreAndMappings)
{
    JyxReference<Store> const store(new MemoryStore);
    EXPECT_TRUE(store->getRuns().isEmpty());
    EXPECT_EQ(store->getRunCount(QString()), 0);
    // A mapping that was not stored comes back with an empty channel, not as an error.
    EXPECT_FALSE(store->getChannelMapping(PARSER_TYPE_AIM_CSV, "RPM").channel);
    store->close();
    EXPECT_THROW(store->getRuns(), StoreClosedException);
    // The second call is there to read the message. On its own this block would also pass if
    // nothing were thrown; the EXPECT_THROW above rules that out.
    try {
        store->getRuns();
    } catch (StoreException const& e) {
        EXPECT_EQ(e.getMessage(), QStringLiteral("Cannot use a closed store."));
    }
}

} // namespace

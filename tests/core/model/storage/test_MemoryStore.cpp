// The in-memory store: run lists and filters, library lists, properties, data series, removal,
// and the operations it cannot do.

#include "support_StoreFixture.h"

#include "model/values/Data.h"
#include "model/entities/Driver.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Share.h"
#include "model/entities/Team.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"

#include <gtest/gtest.h>

namespace {

// The store is made anew for every test and used through the Store interface, so no run, track or
// channel passes from one test to the next.
struct Fixture : ::testing::Test
{
    JyxReference<Store> store{new MemoryStore};
};

// Three runs tell the lists apart. The iRacing run is missing from the plain list, from the one
// with removed runs and from the lookup by id, and shows up in getRunsOfAllParsers alone. The
// removed run, whose parser type was never set, still counts as one of this edition's.
TEST_F(Fixture, RunListsHoldTheEditionsParserTypes)
{
    RunRef const drk = store->newRun();
    drk->setParserType(PARSER_TYPE_AIM_DRK);
    RunRef const iracing = store->newRun();
    iracing->setParserType(PARSER_TYPE_IRACING);
    RunRef const removed = store->newRun();
    removed->remove();
    EXPECT_EQ(store->getRuns(), (RunList{drk}));
    EXPECT_EQ(store->getRunsOfAllParsers(), (RunList{drk, iracing}));
    EXPECT_EQ(store->getRunsWithRemoved(), (RunList{drk, removed}));
    EXPECT_EQ(store->getRunWithRemoved(iracing->getId()), RunRef());
    // Of the three runs drk alone is counted: iracing has another parser type and the third is
    // removed.
    EXPECT_EQ(store->getRunCount(QString()), 1);
}

TEST_F(Fixture, RunCountOfAnOwnerAndRunsByChecksum)
{
    RunRef const mine = store->newRun();
    mine->setProperty(WithProperties::OWNER_ID, "me");
    mine->setSourceFileChecksum("abc");
    // A run with neither owner nor checksum, there to be left out by the lookups and to be the one
    // found by getRunsWithoutProperty.
    store->newRun();
    EXPECT_EQ(store->getRunCount("me"), 1);
    EXPECT_EQ(store->getRuns(QStringLiteral("abc")), (RunList{mine}));
    // An empty checksum finds nothing, although the second run has none. Otherwise runs without a
    // checksum would be taken for copies of one another.
    EXPECT_TRUE(store->getRuns(QString()).isEmpty());
    EXPECT_EQ(store->getRunWithProperty(WithProperties::OWNER_ID, "me"), mine);
    EXPECT_EQ(store->getRunsWithoutProperty(WithProperties::OWNER_ID).size(), 1);
}

TEST_F(Fixture, NameFiltersAndSortKeys)
{
    JyxReference<TrackLayout> const genk = store->newTrack()->newTrackLayout();
    genk->setName("Genk");
    JyxReference<TrackLayout> const zolder = store->newTrack()->newTrackLayout();
    zolder->setName("Zolder");
    JyxReference<Driver> const ana = store->newDriver();
    ana->setName("Ana");
    // The values are chosen so that the sort keys give different orders: a has two laps and a best
    // of 20, b has one lap of 25, c has no laps, no layout and the earliest start. Only a has a
    // driver.
    RunRef const a = makeRun(store, {30, 20}, zolder, at(5));
    a->setDriver(ana);
    RunRef const b = makeRun(store, {25}, genk, at(9));
    RunRef const c = makeRun(store, {}, JyxReference<TrackLayout>(), at(1));
    EXPECT_EQ(store->getTDVFilteredRuns({"Zolder"}, {}, {}), (RunList{a}));
    // "Unknown" in the driver filter picks the runs without a driver, b and c. An empty filter
    // list sets no condition, as the next line shows.
    EXPECT_EQ(store->getTDVFilteredRuns({}, {"Unknown"}, {}), (RunList{b, c}));
    EXPECT_EQ(store->getTDVFilteredRuns({}, {}, {}), store->getRuns());
    // Genk comes before Zolder, and c, which has no layout, goes last here, while the list of
    // layouts with counts below puts the missing layout first.
    EXPECT_EQ(store->getRunsSortedByTrack({}, {}, {}, true), (RunList{b, a, c}));
    EXPECT_EQ(store->getRunsSortedByStartTime({}, {}, {}, false), (RunList{b, a, c}));
    // A run without laps sorts before any best lap when ascending: c, then 20, then 25.
    EXPECT_EQ(store->getRunsSortedByBestLap({}, {}, {}, true), (RunList{c, a, b}));
    // c is not put at the end with a count of 0 but left out of this list, unlike in the sort by
    // best lap.
    EXPECT_EQ(store->getRunsSortedByLapCount({}, {}, {}, false), (RunList{a, b}));
    EXPECT_EQ(store->getRunsSortedByDriver({}, {}, {}, true), (RunList{a, b, c}));

    // The entry without a layout is not sorted by the label passed in: "Unknown" would fall
    // between Genk and Zolder, yet it comes first.
    QList<QPair<JyxReference<TrackLayout>, int>> const counts
        = store->getTrackLayoutsWithCountSortedByName({}, {}, "Unknown", Qt::AscendingOrder);
    ASSERT_EQ(counts.size(), 3);
    EXPECT_EQ(counts.at(0).first, JyxReference<TrackLayout>()); // runs without a layout first
    EXPECT_EQ(counts.at(1).first, genk);
    EXPECT_EQ(counts.at(2).first, zolder);
    // The two track names leave out c, so the entry without a driver stands for b. Sorted by its
    // label it would come before Ana when descending; it comes after her.
    QList<QPair<JyxReference<Driver>, int>> const drivers
        = store->getDriversWithCountSortedByName({"Zolder", "Genk"}, {}, "Unknown", Qt::DescendingOrder);
    ASSERT_EQ(drivers.size(), 2);
    EXPECT_EQ(drivers.at(0), qMakePair(ana, 1));
    EXPECT_EQ(drivers.at(1).first, JyxReference<Driver>()); // no name: last when descending
}

TEST_F(Fixture, LibraryLists)
{
    JyxReference<Track> const official = store->newTrack();
    official->setOfficial(true);
    JyxReference<Track> const mine = store->newTrack();
    JyxReference<TrackLayout> const sim = mine->newTrackLayout();
    sim->setSimulatorPlatform(SIMULATOR_PLATFORM_IRACING);
    // No platform is set, which makes this a real layout: the iRacing parser type is offered the
    // simulator layout alone, the AiM type this one alone.
    JyxReference<TrackLayout> const real = mine->newTrackLayout();
    EXPECT_EQ(store->getOfficialTracks(), (QList<JyxReference<Track>>{official}));
    EXPECT_EQ(store->getUserTracks(), (QList<JyxReference<Track>>{mine}));
    EXPECT_EQ(mine->getLayouts(), (QList<JyxReference<TrackLayout>>{sim, real}));
    EXPECT_EQ(store->getTrackLayoutsForParserType(PARSER_TYPE_IRACING), (QList<JyxReference<TrackLayout>>{sim}));
    EXPECT_EQ(store->getTrackLayoutsForParserType(PARSER_TYPE_AIM_DRK), (QList<JyxReference<TrackLayout>>{real}));
    EXPECT_EQ(store->getTrackLayoutById(real->getId()), real);
    makeRun(store, {}, real);
    EXPECT_EQ(store->getTrackLayoutsWithRuns(), (QList<JyxReference<TrackLayout>>{real}));
    // The layout is removed while a run still uses it. It leaves the plain list but can still be
    // found among those with removed ones.
    real->remove();
    EXPECT_EQ(store->getTrackLayouts(), (QList<JyxReference<TrackLayout>>{sim}));
    EXPECT_EQ(store->getTrackLayoutsWithRemoved().size(), 2);
    official->setProperty(WithProperties::CLOUD_ID, "t1");
    EXPECT_EQ(store->getTrackWithProperty(WithProperties::CLOUD_ID, "t1"), official);
    EXPECT_EQ(store->getTrackWithProperty(WithProperties::CLOUD_ID, "t2"), JyxReference<Track>());
}

TEST_F(Fixture, TeamsAndShares)
{
    JyxReference<Driver> const ana = store->newDriver();
    JyxReference<Team> const team = store->newTeam();
    team->addMember(ana);
    EXPECT_EQ(store->getTeamsOfDriver(ana), (QList<JyxReference<Team>>{team}));
    RunRef const run = store->newRun();
    JyxReference<Share> const share = run->shareWith(team);
    EXPECT_EQ(store->getShareById(share->getId()), share);
    EXPECT_EQ(team->getRunsSharedWith(), (QList<RunRef>{run}));
    EXPECT_EQ(run->getTeamsSharedWith(), (QList<JyxReference<Team>>{team}));
    // The team is a valid destination, as the share above shows, so the refusal is due to the
    // driver as source. The share stays in place and is removed with its run below.
    EXPECT_THROW(
        share->setSourceAndDestination(JyxReference<JyxObject>(ana), JyxReference<JyxObject>(team)), StoreException);
    run->remove(); // the run's shares go with it
    EXPECT_TRUE(store->getShares().isEmpty());
    EXPECT_EQ(store->getSharesWithRemoved().size(), 1);
}

TEST_F(Fixture, DataSeriesAndTheRunTimeCache)
{
    RunRef const run = store->newRun();
    JyxReference<Channel> const speed = store->newChannel();
    speed->setType(Channel::TYPE_SPEED);
    EXPECT_EQ(run->getRunTime(), 0); // no channels: 0, cached
    JyxReference<Data> const data = run->newData(speed, false);
    EXPECT_TRUE(run->getChannelsWithData().isEmpty()); // an empty series does not count
    EXPECT_FALSE(speed->hasData() && run->getChannelsWithData().contains(speed));
    // Registered after the series was made, so that the one value recorded comes from
    // setRawValues.
    RecordingMonitor monitor;
    run->addMonitor(&monitor);
    // Filling the series has to drop the run time of 0 cached above. With samples at 0 and at one
    // second the run time asked for below is one second; a stale cache would still say 0.
    data->setRawValues({{0, 1.0}, {TD_ONE_SECOND, 2.0}});
    EXPECT_EQ(monitor.values, (QList<int>{-1}));
    EXPECT_EQ(run->getChannelsWithData(), (ChannelSet{speed}));
    EXPECT_TRUE(speed->hasData());
    EXPECT_EQ(store->getData(speed), (QList<JyxReference<Data>>{data}));
    EXPECT_EQ(run->getData(speed, false), data);
    EXPECT_EQ(run->getData(speed, true), data);
    data->setProperty(WithProperties::CLOUD_ID, "d1");
    EXPECT_EQ(store->getDataWithProperty(WithProperties::CLOUD_ID, "d1"), data);
    // The run time is the end of the longest channel view.
    EXPECT_EQ(run->getRunTime(), TD_ONE_SECOND);
    run->remove(); // takes its data series with it
    EXPECT_TRUE(data->isRemoved());
    EXPECT_FALSE(speed->hasData());
    // The run holds a plain pointer to a local that is destroyed before it, so the monitor has to
    // be taken off first.
    run->removeMonitor(&monitor);
}

// The channels are made in the order b, A, c, which matches neither sorted list, so an unsorted
// result would fail both checks.
TEST_F(Fixture, ChannelsSortedByNameAndMappings)
{
    JyxReference<Channel> const b = store->newChannel();
    b->setDisplayName("b");
    JyxReference<Channel> const a = store->newChannel();
    a->setDisplayName("A");
    JyxReference<Channel> const c = store->newChannel();
    c->setDisplayName("c");
    EXPECT_EQ(store->getChannelsSortedByName(Qt::AscendingOrder), (ChannelList{a, b, c}));
    EXPECT_EQ(store->getChannelsSortedByName(Qt::DescendingOrder), (ChannelList{c, b, a}));

    Store::ManualChannelMapping mapping;
    mapping.channel = a;
    mapping.parserType = PARSER_TYPE_AIM_CSV;
    mapping.header = "Oil";
    mapping.parserUnit = Unit::getSpecificUnit(static_cast<Unit::Specific>(0));
    store->setChannelMapping(mapping);
    EXPECT_EQ(store->getChannelMapping(PARSER_TYPE_AIM_CSV, "Oil").channel, a);
    // Parser type and header together make the key: the same header under another parser type
    // finds a mapping without a channel.
    EXPECT_FALSE(store->getChannelMapping(PARSER_TYPE_TVX, "Oil").channel);
    mapping.channel = c;
    store->setChannelMapping(mapping); // replaces the earlier one
    EXPECT_EQ(store->getAllStoredChannelMappings(PARSER_TYPE_AIM_CSV).size(), 1);
    EXPECT_EQ(store->getChannelMapping(PARSER_TYPE_AIM_CSV, "Oil").channel, c);
    // The second list names the mappings to take away; the empty first list brings in none.
    store->syncChannelMappings({}, {mapping});
    EXPECT_TRUE(store->getAllStoredChannelMappings(PARSER_TYPE_AIM_CSV).isEmpty());
}

TEST_F(Fixture, WhatTheStoreCannotDoSaysSo)
{
    try {
        store->addSampleData(1);
        // Reached when nothing was thrown; FAIL ends the test there. The message checked below
        // carries the name of the method that was called.
        FAIL() << "no exception";
    } catch (StoreException const& e) {
        EXPECT_EQ(e.getMessage(), QStringLiteral("Store::addSampleData is not available in this store."));
    }
}

// Shows who keeps whom alive. A run does not hold its store, and a lap does not hold its run: both
// links read as null once their target is gone. A strong link back in either place would form a
// cycle and nothing in it would be freed.
TEST(MemoryStoreLifetime, RowsOutliveTheirStoreWithoutItAndNothingLeaks)
{
    RunRef run;
    LapRef lap;
    {
        JyxReference<Store> const store(new MemoryStore);
        run = makeRun(store, {10, 20});
        lap = run->getLapAt(1);
        // Links a second kind of entity to the run, so that the store goes away with that link in
        // place too.
        run->setDriver(store->newDriver());
    }
    EXPECT_EQ(run->getStore(), JyxReference<Store>());
    EXPECT_EQ(lap->getRun(), run);
    // The laps last 10 and 20, so the second starts at 10. This is still worked out from the run
    // after the store is gone.
    EXPECT_EQ(lap->getLapStartInRun(), 10);
    // Drops the last reference that kept the run alive; the lap is still held.
    run = RunRef();
    EXPECT_EQ(lap->getRun(), RunRef());
}

} // namespace

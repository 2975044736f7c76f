// A lap's view of its run: channel views cut to the lap, split points in time and distance,
// lap-relative conversions, the distance through a sector, the GPS trace, and the helpers of
// lap lists.

#include "support_RunDataFixture.h"

#include "model/views/DataView.h"
#include "model/views/LapDataView.h"

#include <gtest/gtest.h>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace lap_behaviour_test {

using namespace rundata;

namespace {

qint64 const S = TD_ONE_SECOND;

// A run whose wheel distance grows 10 m per second for 30 s, with laps of 12 s and 10 s.
struct LapBehaviour : ::testing::Test
{
    JyxReference<TestStore> store{new TestStore};
    RunRef run = store->newRun();
    JyxReference<Channel> distance = record(run, *store, Channel::TYPE_DISTANCE, ramp(30, 0.0, 10.0));
    LapList laps = addLaps(run, {{5 * S, 7 * S}, {4 * S, 6 * S}});
};

TEST_F(LapBehaviour, SplitPointsInTimeAndDistance)
{
    QList<double> const inTime = laps.at(0)->getSplitPoints(true);
    ASSERT_EQ(inTime.size(), 2);
    EXPECT_DOUBLE_EQ(inTime.at(0), 5.0);
    EXPECT_DOUBLE_EQ(inTime.at(1), 12.0);
    QList<double> const inDistance = laps.at(0)->getSplitPoints(false);
    ASSERT_EQ(inDistance.size(), 2);
    EXPECT_NEAR(inDistance.at(0), 50.0, 1e-9);
    EXPECT_NEAR(inDistance.at(1), 120.0, 1e-9);
    // Measured from the lap's own start.
    QList<double> const second = laps.at(1)->getSplitPoints(false);
    ASSERT_EQ(second.size(), 2);
    EXPECT_NEAR(second.at(0), 40.0, 1e-9);
    EXPECT_NEAR(second.at(1), 100.0, 1e-9);

    JyxReference<Lap> const empty = run->newLap();
    EXPECT_TRUE(empty->getSplitPoints(true).isEmpty());
    EXPECT_EQ(empty->getLapTime(), 0);
}

TEST_F(LapBehaviour, ConversionsWithinALap)
{
    JyxReference<Lap> const second = laps.at(1);
    EXPECT_TRUE(second->timeDistanceConversionPossible());
    // Distance starts again from 0 at each lap.
    EXPECT_NEAR(second->timeToDistance(3.0), 30.0, 1e-9);
    EXPECT_NEAR(second->distanceToTime(30.0), 3.0, 1e-4);
    EXPECT_NEAR(second->getDistanceThroughSectorNumber(0), 40.0, 1e-9);
    EXPECT_NEAR(second->getDistanceThroughSectorNumber(1), 100.0, 1e-9);
    EXPECT_NEAR(second->getDistanceThroughSectorNumber(-1), 0.0, 1e-9);
    EXPECT_NEAR(second->getDistanceThroughSectorNumber(5), 100.0, 1e-9);

    // A lap of a run without distance converts nothing.
    RunRef other = store->newRun();
    JyxReference<Lap> const lone = addLaps(other, {{5 * S}}).first();
    EXPECT_FALSE(lone->timeDistanceConversionPossible());
    EXPECT_TRUE(std::isnan(lone->timeToDistance(1.0)));
    EXPECT_TRUE(std::isnan(lone->distanceToTime(1.0)));
}

TEST_F(LapBehaviour, LapViewIsCutToTheLapInTheLapsColour)
{
    laps.at(1)->setColor(Qt::blue);
    JyxReference<DataView> const view = laps.at(1)->getDataView(distance, true, false, false);
    ASSERT_TRUE(view.dynamicCast<LapDataView>());
    EXPECT_EQ(view->getColor(), QColor(Qt::blue));
    EXPECT_NEAR(view->getValue(0.0, 0.0), 0.0, 1e-9);
    EXPECT_NEAR(view->getValue(5.0, 5.0), 50.0, 1e-9);
    QList<DataView::XSegment> const segments = view->getXSegments(false);
    ASSERT_EQ(segments.size(), 2);
    EXPECT_DOUBLE_EQ(segments.at(1).endX, 10.0);
    EXPECT_FALSE(laps.at(1)->getDataView(JyxReference<Channel>(), false, false, false));
    EXPECT_FALSE(laps.at(1)->getDataView(store->getChannelByType(Channel::TYPE_AIR_DENSITY), false, false, false));
}

TEST_F(LapBehaviour, ShapeIsSampledEveryTenthOfASecond)
{
    RunRef gps = store->newRun();
    record(gps, *store, Channel::TYPE_LATITUDE, ramp(40, 50.0, 0.001));
    record(gps, *store, Channel::TYPE_LONGITUDE, ramp(40, 8.0, 0.002));
    LapList const gpsLaps = addLaps(gps, {{10 * S + 50000000}, {3 * S}});
    LocationList const shape = gpsLaps.at(0)->getShape();
    ASSERT_EQ(shape.size(), 100);
    EXPECT_NEAR(shape.first().latitude, 50.0, 1e-9);
    EXPECT_NEAR(shape.first().longitude, 8.0, 1e-9);
    EXPECT_EQ(gpsLaps.at(1)->getShape().size(), 30);
    // No GPS: no trace.
    EXPECT_TRUE(laps.at(0)->getShape().isEmpty());
    EXPECT_TRUE(run->getShapeFromAcceleration(laps.at(0)).isEmpty());
}

TEST(LapWithoutRun, AnswersWithoutDistances)
{
    LapRef lap;
    {
        JyxReference<TestStore> store(new TestStore);
        RunRef run = store->newRun();
        record(run, *store, Channel::TYPE_DISTANCE, ramp(10, 0.0, 10.0));
        lap = addLaps(run, {{2 * S, 3 * S}}).first();
    }
    // The run is gone with its store: the lap still answers, without distances.
    EXPECT_FALSE(lap->getRun());
    EXPECT_TRUE(lap->getSplitPoints(false).isEmpty());
    EXPECT_EQ(lap->getSplitPoints(true), (QList<double>{2.0, 5.0}));
    EXPECT_TRUE(std::isnan(lap->timeToDistance(1.0)));
    EXPECT_TRUE(std::isnan(lap->distanceToTime(1.0)));
    EXPECT_TRUE(std::isnan(lap->getDistanceThroughSectorNumber(0)));
    EXPECT_FALSE(lap->timeDistanceConversionPossible());
    EXPECT_FALSE(lap->getDataView(JyxReference<Channel>(), false, false, false));
    EXPECT_TRUE(lap->getShape().isEmpty());
}

TEST_F(LapBehaviour, LapListHelpers)
{
    EXPECT_TRUE(LapList().differentSplitCounts());
    EXPECT_FALSE(LapList({laps.at(0)}).differentSplitCounts());
    EXPECT_FALSE(laps.differentSplitCounts());
    laps.at(1)->addSplitTime(S);
    EXPECT_TRUE(laps.differentSplitCounts());
    EXPECT_EQ(laps.getRuns(), RunSet({run}));
    EXPECT_EQ(laps.getChannelsWithData(), ChannelSet({distance}));
}

} // namespace

} // namespace lap_behaviour_test

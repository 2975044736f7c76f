// Run::getDataView: series views with split segments, the computed channels composed from their
// inputs, and the bounds, percent and smoothing applied last.

#include "support_RunDataFixture.h"

#include "model/views/DataDataView.h"
#include "model/views/DisplayBoundsDataView.h"
#include "model/views/DivisionDataView.h"
#include "model/views/PercentDataView.h"
#include "model/views/ScaledDataView.h"
#include "model/views/SmoothingDataView.h"
#include "model/views/SubtractionDataView.h"
#include "model/views/TimeDataView.h"
#include "model/views/TotalAccelerationDataView.h"
#include "model/values/Units.h"

#include <gtest/gtest.h>

using namespace rundata;

namespace {

// Each test gets its own store and run, since gtest builds the fixture anew for every test.
// Channels added in one test are therefore missing in the next, and several tests below rely on an
// input being absent.
struct ComputedChannels : ::testing::Test
{
    // Must stay declared ahead of run: members are initialised in declaration order, and run's
    // initialiser already calls store->newRun().
    JyxReference<TestStore> store{new TestStore};
    RunRef run = store->newRun();

    JyxReference<Channel> add(Channel::Type type, QVector<double> const& values = constant(10, 1.0))
    {
        return record(run, *store, type, values);
    }
    // The optional stages are off by default, so a test switches on just the one it looks at. Red
    // is passed so that a test can check that the colour reaches the finished view.
    JyxReference<DataView> view(
        JyxReference<Channel> const& channel, bool segments = false, bool smoothed = false, bool bounds = false)
    {
        return run->getDataView(channel, QColor(Qt::red), segments, smoothed, bounds);
    }
};

TEST_F(ComputedChannels, SeriesViewWithSplitSegments)
{
    JyxReference<Channel> const speed = add(Channel::TYPE_SPEED);
    qint64 const S = TD_ONE_SECOND;
    // The split times are durations, not positions in the run. The two laps last 6 s and 3.5 s.
    addLaps(run, {{S, 2 * S, 3 * S}, {S / 2, S, 2 * S}});
    JyxReference<DataView> const plain = view(speed);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->getXSegments(false).isEmpty());
    EXPECT_EQ(plain->getColor(), QColor(Qt::red));

    JyxReference<DataView> const segmented = view(speed, true);
    ASSERT_TRUE(segmented.dynamicCast<DataDataView>());
    QList<DataView::XSegment> const segments = segmented->getXSegments(false);
    // Running sum of the splits in seconds: 1, 1+2=3, 3+3=6, then on into the second lap with
    // 6+0.5=6.5, 7.5 and 9.5.
    QList<double> const ends = {1.0, 3.0, 6.0, 6.5, 7.5, 9.5};
    ASSERT_EQ(segments.size(), 6);
    // Carries the previous end forward, so the loop also proves that the segments leave no gap or
    // overlap. Numbering starts at 0 and doesn't restart with a lap: the second lap opens with
    // "Split 3".
    double start = 0.0;
    for (int i = 0; i < segments.size(); ++i) {
        EXPECT_DOUBLE_EQ(segments.at(i).startX, start);
        EXPECT_DOUBLE_EQ(segments.at(i).endX, ends.at(i));
        EXPECT_EQ(segments.at(i).name, QStringLiteral("Split %1").arg(i));
        EXPECT_EQ(segments.at(i).shortName, QStringLiteral("S%1").arg(i));
        start = ends.at(i);
    }
}

TEST_F(ComputedChannels, PercentSmoothingAndBoundsAreAppliedLast)
{
    // The channel holds fractions; its percent unit makes the view multiply by 100, so 0.25 reads
    // as 25.
    JyxReference<Channel> const throttle = add(Channel::TYPE_THROTTLE_POSITION, constant(10, 0.25));
    throttle->setUnit(Unit::getSpecificUnit(Unit::PERCENT));
    JyxReference<DataView> const percent = view(throttle);
    ASSERT_TRUE(percent.dynamicCast<PercentDataView>());
    EXPECT_DOUBLE_EQ(percent->getValue(2.0, 2.0), 25.0);

    // Smoothing needs both the request flag and a non-zero setting on the channel. The setting of
    // 50 becomes a window of 50,000,000, a factor of one million; the two checks after it drop one
    // condition each.
    throttle->setSmoothing(50.0);
    JyxReference<DataView> const smoothed = view(throttle, false, true);
    JyxReference<SmoothingDataView> const smoothing = smoothed.dynamicCast<SmoothingDataView>();
    ASSERT_TRUE(smoothing);
    EXPECT_EQ(smoothing->getWindow(), 50000000);
    EXPECT_EQ(smoothing->getSampleCount(), 60);
    EXPECT_FALSE(view(throttle, false, false).dynamicCast<SmoothingDataView>());
    throttle->setSmoothing(0.0);
    EXPECT_FALSE(view(throttle, false, true).dynamicCast<SmoothingDataView>());

    JyxReference<Channel> const speed = add(Channel::TYPE_SPEED, ramp(10, 0.0, 10.0));
    // A NaN in either half would leave the range open; here the upper half is NaN, and no bounds
    // view is added even though bounds were requested.
    speed->setDisplayBounds(qMakePair(0.0, NaN));
    EXPECT_FALSE(view(speed, false, false, true).dynamicCast<DisplayBoundsDataView>());
    // With both halves set the view is wrapped, but again just when the caller asks for it. The
    // value at 5 must stay strictly below the upper bound, not merely reach it.
    speed->setDisplayBounds(qMakePair(0.0, 1.0));
    JyxReference<DataView> const bounded = view(speed, false, false, true);
    ASSERT_TRUE(bounded.dynamicCast<DisplayBoundsDataView>());
    EXPECT_NEAR(bounded->getValue(0.0, 0.0), 0.0, 1e-9);
    EXPECT_LT(bounded->getValue(5.0, 5.0), 1.0);
    EXPECT_FALSE(view(speed, false, false, false).dynamicCast<DisplayBoundsDataView>());
}

// Both inputs are constant, so their ratio equals its own mean everywhere and the scaled result is
// 1. The colour is read from the outermost view, which shows that the scaling wrapper passes it
// on.
TEST_F(ComputedChannels, SlipIsNormalisedToAMeanOfOne)
{
    add(Channel::TYPE_RPM, constant(10, 6000.0));
    add(Channel::TYPE_SPEED, constant(10, 60.0));
    JyxReference<DataView> const slip = view(store->getChannelByType(Channel::TYPE_SLIP));
    ASSERT_TRUE(slip.dynamicCast<ScaledDataView>());
    EXPECT_NEAR(slip->getValue(5.0, 5.0), 1.0, 1e-9);
    EXPECT_EQ(slip->getColor(), QColor(Qt::red));

    // No mean to normalise by (speed zero throughout): the plain ratio.
    JyxReference<TestStore> standing(new TestStore);
    // Needs a second store and run, because the fixture's run already has a speed channel that
    // isn't zero.
    RunRef parked = standing->newRun();
    record(parked, *standing, Channel::TYPE_RPM, constant(10, 6000.0));
    record(parked, *standing, Channel::TYPE_SPEED, constant(10, 0.0));
    JyxReference<DataView> const ratio
        = parked->getDataView(standing->getChannelByType(Channel::TYPE_SLIP), QColor(), false, false, false);
    ASSERT_TRUE(ratio);
    EXPECT_FALSE(ratio.dynamicCast<ScaledDataView>());
    EXPECT_TRUE(ratio.dynamicCast<DivisionDataView>());
}

TEST_F(ComputedChannels, InputsOfTheComputedChannels)
{
    // Total Acceleration without Longitudinal Acceleration: from the Y and Z axes.
    add(Channel::TYPE_LATERAL_ACCELERATION, constant(10, 0.3));
    // Lateral acceleration is present but must be left out when its longitudinal partner is
    // missing: sqrt(0.6² + 0.8²) = 1.0, whereas counting the 0.3 as well would give about 1.04.
    add(Channel::TYPE_ACCELEROMETER_Y_AXIS, constant(10, 0.6));
    add(Channel::TYPE_ACCELEROMETER_Z_AXIS, constant(10, 0.8));
    JyxReference<DataView> const total = view(store->getChannelByType(Channel::TYPE_TOTAL_ACCELERATION));
    ASSERT_TRUE(total.dynamicCast<TotalAccelerationDataView>());
    EXPECT_NEAR(total->getValue(3.0, 3.0), 1.0, 1e-9);

    // GPS Speed only feeds GPS Distance.
    add(Channel::TYPE_GPS_SPEED, constant(10, 36.0));
    EXPECT_FALSE(view(store->getChannelByType(Channel::TYPE_DISTANCE)));
    EXPECT_TRUE(view(store->getChannelByType(Channel::TYPE_GPS_DISTANCE)));

    // Wheel Spin is built whenever it is asked for and both speeds are there.
    EXPECT_FALSE(view(store->getChannelByType(Channel::TYPE_WHEEL_SPIN)));
    // Has to come after the null check above, which covers the case of GPS speed alone. With both
    // speeds there the spin is 40 - 36 = 4, so the sign is fixed too.
    add(Channel::TYPE_SPEED, constant(10, 40.0));
    JyxReference<DataView> const spin = view(store->getChannelByType(Channel::TYPE_WHEEL_SPIN));
    ASSERT_TRUE(spin.dynamicCast<SubtractionDataView>());
    EXPECT_NEAR(spin->getValue(3.0, 3.0), 4.0, 1e-9);

    // A null channel and a computed channel whose inputs are missing both give a null view, not an
    // exception, so callers have to test the result.
    EXPECT_FALSE(view(JyxReference<Channel>()));
    EXPECT_FALSE(view(store->getChannelByType(Channel::TYPE_AIR_DENSITY)));
}

TEST_F(ComputedChannels, TimeChannelSpansTheRun)
{
    add(Channel::TYPE_RPM, constant(12, 1.0));
    // The time view returns its own x, in seconds, and ends where the recorded data ends. The run
    // time is the same span in TD units.
    JyxReference<DataView> const time = view(run->getTimeChannel());
    ASSERT_TRUE(time.dynamicCast<TimeDataView>());
    EXPECT_DOUBLE_EQ(time->getMaxX(), 12.0);
    EXPECT_DOUBLE_EQ(time->getValue(4.0, 4.0), 4.0);
    EXPECT_EQ(run->getRunTime(), 12 * TD_ONE_SECOND);
}

TEST_F(ComputedChannels, MissingDistanceIsDerivedOnceInsideATransaction)
{
    add(Channel::TYPE_SPEED, constant(10, 36.0));
    JyxReference<Channel> const distance = store->getChannelByType(Channel::TYPE_DISTANCE);
    // Drops what the setup logged, so that the checks see just the transactions opened by the view
    // request.
    store->transactions.clear();
    JyxReference<DataView> const derived = view(distance);
    ASSERT_TRUE(derived);
    EXPECT_TRUE(store->transactions.contains("commit:deriveDistanceFromSpeed"));
    // 36 km/h is 10 m/s, which makes 50 m after 5 s; the tolerance leaves room for the numeric
    // integration.
    EXPECT_NEAR(derived->getValue(5.0, 5.0), 50.0, 0.5);
    // Asking again must find the distance derived the first time. The log is cleared first, or the
    // earlier entries would hide whether a second derivation began.
    store->transactions.clear();
    EXPECT_TRUE(view(distance));
    EXPECT_FALSE(store->transactions.contains("begin:deriveDistanceFromSpeed"));
}

} // namespace

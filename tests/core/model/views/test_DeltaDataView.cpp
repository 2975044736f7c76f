#include "model/views/DeltaDataView.h"

#include "model/channels/Channel.h"
#include "model/storage/MemoryStore.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Units.h"
#include "model/values/ValueFormatter.h"
#include "model/storage/memory/MemoryLap.h"
#include "model/storage/memory/MemoryRun.h"

#include "support_DataViewFixtures.h"
#include "support_TestChannel.h"

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

// A run driven at a constant speed from its start: distance = speed × time.
class SteadyRun : public MemoryRun
{
public:
    SteadyRun(MemoryStore* store, int id, double speed)
        : MemoryRun(store, id)
        , speed(speed)
    {
    }
    double timeToDistance(double seconds) override { return seconds * speed; }
    double distanceToTime(double distance) override { return distance / speed; }
    double speed;
};

// A lap of one sector whose time channel gives the elapsed time since the lap start.
class TimedLap : public MemoryLap
{
public:
    TimedLap(MemoryStore* store, int id, MemoryRun* run, qint64 lapTime, QColor const& color)
        : MemoryLap(store, id, run)
    {
        setSplitTimes({lapTime});
        setColor(color);
    }
    JyxReference<Channel> getTimeChannel() override { return timeChannel; }
    JyxReference<DataView> getDataView(JyxReference<Channel> const& channel, bool, bool, bool) override
    {
        if (!channel || channel != timeChannel)
            return JyxReference<DataView>::null;
        auto view = functionView([](double x) { return x; }, 0, double(getLapTime()) / double(TD_ONE_SECOND));
        view->yLabel = QStringLiteral("Time");
        view->yUnit = Unit::getSpecificUnit(Unit::SECONDS);
        view->displayYUnit = Unit::getSpecificUnit(Unit::MILLISECONDS);
        view->formatter = JyxReference<ValueFormatter>(new PrecisionValueFormatter(1));
        return JyxReference<DataView>(view);
    }
    JyxReference<Channel> timeChannel{new TestChannel(QStringLiteral("Time"), Channel::TYPE_TIME)};
};

// Two laps over 1000 m and 1010 m: the reference in 60.0 s, the other in 61.5 s.
struct TwoLaps
{
    MemoryStore store;
    JyxReference<Run> referenceRun{new SteadyRun(&store, 9001, 1000.0 / 60.0)};
    JyxReference<Run> otherRun{new SteadyRun(&store, 9002, 1010.0 / 61.5)};
    JyxReference<Lap> reference{
        new TimedLap(&store, 9101, static_cast<MemoryRun*>(referenceRun.data()), 60 * TD_ONE_SECOND, QColor(Qt::red))};
    JyxReference<Lap> other{
        new TimedLap(&store, 9102, static_cast<MemoryRun*>(otherRun.data()), 61500 * TD_ONE_MSECOND, QColor(Qt::blue))};
    Unit const* kilometres = Unit::getSpecificUnit(Unit::KILOMETERS);

    // Both laps stretched to the longer one, as the graphs do.
    StretchDataView::StretchPointMap stretchedToLongest() const
    {
        return {{qMakePair(reference, JyxReference<Channel>::null), {{0, 0}, {1000, 1010}}},
            {qMakePair(other, JyxReference<Channel>::null), {{0, 0}, {1010, 1010}}}};
    }
};

} // namespace

TEST(DeltaDataView, TimeLostAgainstAFasterReference)
{
    TwoLaps laps;
    JyxReference<DataView> const delta = DeltaDataView::getDeltaDataView(
        laps.reference, laps.other, laps.stretchedToLongest(), laps.kilometres, false);
    ASSERT_TRUE(delta);
    EXPECT_EQ(delta->getYLabel(), QStringLiteral("Time Lost"));
    EXPECT_EQ(delta->getColor(), QColor(Qt::blue));
    EXPECT_NEAR(delta->getMaxX(), 1010, 1e-9);
    EXPECT_NEAR(delta->getValues(QVector<double>{1010})[0], 1.5, 1e-9);
    EXPECT_NEAR(delta->getValues(QVector<double>{505})[0], 0.75, 1e-9);
    EXPECT_NEAR(delta->getValues(QVector<double>{0})[0], 0, 1e-9);
    EXPECT_EQ(delta->getXLabel(), QStringLiteral("Distance"));
    EXPECT_EQ(delta->getXUnit(), Unit::getSpecificUnit(Unit::METERS));
    EXPECT_EQ(delta->getDisplayXUnit(), laps.kilometres);
    EXPECT_EQ(delta->getYUnit(), Unit::getSpecificUnit(Unit::SECONDS));
    EXPECT_EQ(delta->getDisplayYUnit(), Unit::getSpecificUnit(Unit::MILLISECONDS));
    // The time formatter, not the time channel's.
    EXPECT_EQ(delta->getFormatter(), JyxReference<ValueFormatter>(TimeValueFormatter::s_default));

    // The same laps the other way round give the same delta: the slower lap first.
    JyxReference<DataView> const swapped = DeltaDataView::getDeltaDataView(
        laps.other, laps.reference, laps.stretchedToLongest(), laps.kilometres, false);
    EXPECT_EQ(swapped->getColor(), QColor(Qt::blue));
    EXPECT_NEAR(swapped->getValues(QVector<double>{1010})[0], 1.5, 1e-9);
}

TEST(DeltaDataView, InvertedShowsTimeGained)
{
    TwoLaps laps;
    JyxReference<DataView> const delta
        = DeltaDataView::getDeltaDataView(laps.reference, laps.other, laps.stretchedToLongest(), laps.kilometres, true);
    ASSERT_TRUE(delta);
    EXPECT_EQ(delta->getYLabel(), QStringLiteral("Time Gained"));
    EXPECT_EQ(delta->getColor(), QColor(Qt::blue)); // chosen before the swap
    EXPECT_NEAR(delta->getValues(QVector<double>{1010})[0], -1.5, 1e-9);
    EXPECT_NEAR(delta->getValues(QVector<double>{505})[0], -0.75, 1e-9);
}

TEST(DeltaDataView, TiesLapsWithoutTimeAndUnstretchedLaps)
{
    TwoLaps laps;
    // Equal lap times: the reference is first and gives the colour.
    laps.other->setSplitTimes({60 * TD_ONE_SECOND});
    JyxReference<DataView> const tie = DeltaDataView::getDeltaDataView(
        laps.reference, laps.other, StretchDataView::StretchPointMap(), laps.kilometres, false);
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->getColor(), QColor(Qt::red));

    // No stretch points: compared at equal raw distance (500 m: 30 s against 500 / (1010 / 61.5) s).
    laps.other->setSplitTimes({61500 * TD_ONE_MSECOND});
    JyxReference<DataView> const raw = DeltaDataView::getDeltaDataView(
        laps.reference, laps.other, StretchDataView::StretchPointMap(), laps.kilometres, false);
    EXPECT_NEAR(raw->getValues(QVector<double>{500})[0], 500 / (1010 / 61.5) - 30, 1e-9);

    // A lap time of 0 (or none at all): no delta.
    laps.other->setSplitTimes({0});
    EXPECT_TRUE(
        DeltaDataView::getDeltaDataView(laps.reference, laps.other, laps.stretchedToLongest(), laps.kilometres, false)
            .isNull());
    laps.other->setSplitTimes({});
    EXPECT_TRUE(
        DeltaDataView::getDeltaDataView(laps.other, laps.reference, laps.stretchedToLongest(), laps.kilometres, true)
            .isNull());
}

// A lap whose time channel has no series reads as a gap, not as a crash.
TEST(DeltaDataView, LapWithoutTimeSeriesIsAGap)
{
    TwoLaps laps;
    static_cast<TimedLap*>(laps.other.data())->timeChannel = JyxReference<Channel>::null;
    JyxReference<DataView> const delta = DeltaDataView::getDeltaDataView(
        laps.reference, laps.other, laps.stretchedToLongest(), laps.kilometres, false);
    ASSERT_TRUE(delta);
    for (double v : delta->getValues(QVector<double>{0, 500, 1010}))
        EXPECT_TRUE(std::isnan(v));
}

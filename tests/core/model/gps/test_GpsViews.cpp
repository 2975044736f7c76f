// Views and proposals built on GPS timing: the distance view, split points read off a run's
// sector boundaries, and the split-point view of a candidate layout.

#include "model/views/DistanceDataView.h"
#include "model/entities/Lap.h"
#include "model/storage/MemoryStore.h"
#include "model/entities/Run.h"
#include "model/views/SplitPointDataView.h"
#include "model/views/SubsetDataView.h"
#include "model/foundation/TimeConstants.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/values/Units.h"
#include "support_SyntheticTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace gps_views_test {

using pellwick::test::addSeries;
using pellwick::test::SyntheticTrace;

namespace {

constexpr double NS = double(TD_ONE_SECOND);
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

QList<qint64> seconds(std::initializer_list<double> values)
{
    QList<qint64> result;
    for (double v : values)
        result.append(qint64(std::llround(v * NS)));
    return result;
}

JyxReference<Channel> channelOfType(RunRef const& run, Channel::Type type)
{
    return run->getStore()->getChannelByType(type);
}

JyxReference<TrackLayout> makeLayout(JyxReference<Store> const& store, TrackLayout::Type type)
{
    JyxReference<TrackLayout> const layout = store->newTrack()->newTrackLayout();
    layout->setType(type);
    return layout;
}

void setLaps(RunRef const& run, QList<QList<qint64>> const& splits)
{
    LapList const laps = run->newLaps(splits.size());
    for (int i = 0; i < splits.size(); ++i)
        laps.at(i)->setSplitTimes(splits.at(i));
}

struct Segment
{
    double start;
    double end;
    QString name;
};

void expectSegments(QList<DataView::XSegment> const& actual, QList<Segment> const& expected, double tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        Segment const& e = expected.at(i);
        if (std::isnan(e.start))
            EXPECT_TRUE(std::isnan(actual.at(i).startX)) << i;
        else
            EXPECT_NEAR(actual.at(i).startX, e.start, tolerance) << i;
        if (std::isnan(e.end))
            EXPECT_TRUE(std::isnan(actual.at(i).endX)) << i;
        else
            EXPECT_NEAR(actual.at(i).endX, e.end, tolerance) << i;
        EXPECT_EQ(actual.at(i).name, e.name) << i;
    }
}

} // namespace

TEST(DistanceView, ALapViewIsPlacedOverTheMetresDrivenSinceTheLapStart)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = store->newRun();
    // 12 m/s for 100 s (1200 m), 30 m/s to 110 s (1500 m), then 10 m/s to 200 s.
    QVector<Measurement> distance;
    for (int i = 0; i <= 2000; ++i) {
        double const t = i / 10.0;
        double const d = t <= 100 ? 12 * t : t <= 110 ? 1200 + 30 * (t - 100) : 1500 + 10 * (t - 110);
        distance.append(Measurement(qint64(i) * TD_ONE_SECOND / 10, d));
    }
    addSeries(run, Channel::TYPE_GPS_DISTANCE, distance);
    setLaps(run, {seconds({100}), seconds({5, 95})});
    JyxReference<DataView> const lapView
        = run->getLapAt(1)->getDataView(channelOfType(run, Channel::TYPE_GPS_DISTANCE), true, false, false);
    ASSERT_TRUE(lapView);
    Unit const* kilometres = Unit::getSpecificUnit(Unit::KILOMETERS);
    JyxReference<DistanceDataView> const view(new DistanceDataView(lapView, run, kilometres));

    EXPECT_NEAR(view->getNewX(10.0), 300.0, 1e-6);
    EXPECT_NEAR(view->getOriginalX(300.0), 10.0, 1e-3);
    EXPECT_EQ(view->getMinX(), 0.0);
    EXPECT_NEAR(view->getMaxX(), 1200.0, 1e-6);
    EXPECT_TRUE(std::isnan(view->getNewX(NaN)));
    EXPECT_TRUE(std::isnan(view->getOriginalX(NaN)));
    EXPECT_EQ(view->getXLabel(), QStringLiteral("Distance"));
    EXPECT_EQ(view->getXUnit(), Unit::getSpecificUnit(Unit::METERS));
    EXPECT_EQ(view->getDisplayXUnit(), kilometres);
    // The values stay the lap view's (distance since the lap start), at the converted x.
    EXPECT_NEAR(view->getValue(300.0, 300.0), 300.0, 0.5);
    expectSegments(view->getXSegments(false), {{0, 150, "Split 0"}, {150, 1200, "Split 1"}}, 1e-6);

    // Once the run is removed the view lets it go.
    run->remove();
    EXPECT_FALSE(view->getRun());
    EXPECT_EQ(view->getNewX(10.0), 0.0);
    EXPECT_EQ(view->getOriginalX(300.0), 0.0);
    EXPECT_TRUE(view->getXSegments(false).isEmpty());
    EXPECT_FALSE(run->hasMonitor(view.data()));
}

TEST(DistanceView, ThroughTheRunsSeriesItConvertsAsTheRunDoesAndFollowsTheSeries)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = store->newRun();
    auto samples = [](double scale) {
        QVector<Measurement> values;
        for (int i = 0; i <= 1000; ++i) {
            double const t = i / 10.0;
            values.append(Measurement(qint64(i) * TD_ONE_SECOND / 10, scale * (10 * t + t * t / 20)));
        }
        return values;
    };
    addSeries(run, Channel::TYPE_DISTANCE, samples(1.0));
    setLaps(run, {seconds({40}), seconds({60})});
    JyxReference<Channel> const channel = channelOfType(run, Channel::TYPE_DISTANCE);
    JyxReference<DataView> const lapView = run->getLapAt(1)->getDataView(channel, true, false, false);
    ASSERT_TRUE(lapView);

    // One series per run, looked up once; none for a run without distance.
    DistanceSeries series;
    JyxReference<DataView> const distance = series.of(run);
    ASSERT_TRUE(distance);
    EXPECT_EQ(series.of(run).data(), distance.data());
    EXPECT_FALSE(series.of(store->newRun()));
    EXPECT_FALSE(series.of(RunRef()));

    Unit const* metres = Unit::getSpecificUnit(Unit::METERS);
    JyxReference<DistanceDataView> const through(new DistanceDataView(lapView, run, metres, distance));
    JyxReference<DistanceDataView> const plain(new DistanceDataView(lapView, run, metres));
    auto expectSameConversions = [&](char const* when) {
        for (double x : {0.0, 7.5, 30.0, 59.9})
            EXPECT_DOUBLE_EQ(through->getNewX(x), plain->getNewX(x)) << when << " at " << x << " s";
        for (double d : {0.0, 100.0, 1234.0, 5000.0})
            EXPECT_DOUBLE_EQ(through->getOriginalX(d), plain->getOriginalX(d)) << when << " at " << d << " m";
    };
    expectSameConversions("as recorded");
    // From the lap start at 40 s: 10 s later the car is at 10 * 50 + 50² / 20 - (400 + 80) m.
    EXPECT_NEAR(through->getNewX(10.0), 145.0, 1e-6);

    // A new recording of the series shows in the next conversion (the start distance stays the
    // one taken at construction).
    run->getData(channel, false)->setRawValues(samples(2.0));
    expectSameConversions("after the change");
    EXPECT_NEAR(through->getNewX(10.0), 2 * 625.0 - 480.0, 1e-6);

    // Once the run is removed the view lets the series go with it.
    run->remove();
    EXPECT_EQ(through->getNewX(10.0), 0.0);
    EXPECT_EQ(through->getOriginalX(300.0), 0.0);
}

TEST(SplitPointGeneration, BoundariesSeenAtLeastTwiceGiveOnePointPerPlace)
{
    JyxReference<Store> const store(new MemoryStore);
    SyntheticTrace trace;
    trace.leadIn = 0.0;
    trace.tail = 0.0;
    trace.lapTime = 30.0;
    RunRef const run = trace.makeRun(store, false, makeLayout(store, TrackLayout::KART));
    setLaps(run, {seconds({10, 10, 10}), seconds({10, 10, 10}), seconds({10, 10, 10})});
    LocationList const points = run->generateSplitPoints();
    ASSERT_EQ(points.size(), 3);
    EXPECT_LT(points.at(0).distanceTo(trace.pointAt(1.0 / 3)), 1.0);
    EXPECT_LT(points.at(1).distanceTo(trace.pointAt(2.0 / 3)), 1.0);
    EXPECT_LT(points.at(2).distanceTo(trace.pointAt(0.0)), 1.0);

    // One lap: every boundary is seen once.
    trace.laps = 1;
    RunRef const single = trace.makeRun(store, false);
    setLaps(single, {seconds({10, 10, 10})});
    EXPECT_TRUE(single->generateSplitPoints().isEmpty());

    RunRef const withoutGps = store->newRun();
    setLaps(withoutGps, {seconds({10, 10, 10}), seconds({10, 10, 10})});
    EXPECT_TRUE(withoutGps->generateSplitPoints().isEmpty());
}

TEST(SplitPointGeneration, PlacesTwentyMetresApartMergeForCarsAndStayApartForKarts)
{
    JyxReference<Store> const store(new MemoryStore);
    SyntheticTrace trace;
    trace.leadIn = 0.0;
    trace.tail = 0.0;
    trace.lapTime = 30.0;
    trace.laps = 5;
    // Lap boundaries alternate between the start/finish point and a place 0.25 rad (about
    // 20 m) further on.
    double const shift = 0.25 / (2 * M_PI) * trace.lapTime;
    ASSERT_NEAR(trace.pointAt(0.0).distanceTo(trace.pointAt(0.25 / (2 * M_PI))), 20.0, 0.5);
    QList<QList<qint64>> const laps
        = {seconds({30}), seconds({30 + shift}), seconds({30 - shift}), seconds({30 + shift}), seconds({30 - shift})};
    struct Case
    {
        TrackLayout::Type type;
        int points;
    };
    for (Case const& c : {Case{TrackLayout::KART, 2}, Case{TrackLayout::CAR, 1}}) {
        RunRef const run = trace.makeRun(store, false, makeLayout(store, c.type));
        setLaps(run, laps);
        EXPECT_EQ(run->generateSplitPoints().size(), c.points) << c.type;
    }
}

TEST(SplitPointView, SegmentsAreTheSectorsBetweenThePassesOfTheCandidatePoints)
{
    JyxReference<Store> const store(new MemoryStore);
    // Start/finish passes at 10, 50 and 90 s; A at 0.25 (20 s), B at 0.6 (34 s) of the lap.
    SyntheticTrace trace;
    trace.laps = 2;
    LocationList const points = {trace.pointAt(0.0), trace.pointAt(0.25), trace.pointAt(0.6)};
    RunRef const run = trace.makeRun(store, false);
    JyxReference<Channel> const latitude = channelOfType(run, Channel::TYPE_LATITUDE);

    JyxReference<SplitPointDataView> const view(
        run->getSplitPointDataView(points, 1, latitude, QColor(), false, false, false));
    ASSERT_TRUE(view);
    EXPECT_NEAR(view->getMaxX(), 40.0, 0.05);
    QList<qint64> const triggers = view->getTriggerTimes();
    ASSERT_EQ(triggers.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(triggers.at(i) / NS, (QList<double>{10, 20, 34, 50}).at(i), 0.05);
    expectSegments(view->getXSegments(true), {{0, 10, "Split 0"}, {10, 24, "Split 1"}, {24, 40, "Split 2"}}, 0.05);
    QList<DataView::XSegment> const segments = view->getXSegments(false);
    ASSERT_EQ(segments.size(), 3);
    EXPECT_EQ(segments.at(2).shortName, QStringLiteral("S2"));

    // Lap 0 runs from the start of the run to the first pass; there is no fifth lap.
    JyxReference<DataView> const first = run->getSplitPointDataView(points, 0, latitude, QColor(), false, false, false);
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->getMaxX(), 10.0, 0.05);
    EXPECT_TRUE(run->getSplitPointDataView(points, 3, latitude, QColor(), false, false, false));
    EXPECT_FALSE(run->getSplitPointDataView(points, 4, latitude, QColor(), false, false, false));

    // A start/finish point never passed: lap 0 is the whole run.
    LocationList const away = {trace.pointAt(0.0, 300.0), trace.pointAt(0.25)};
    JyxReference<DataView> const whole = run->getSplitPointDataView(away, 0, latitude, QColor(), false, false, false);
    ASSERT_TRUE(whole);
    EXPECT_NEAR(whole->getMaxX(), run->getRunTime() / NS, 1e-9);
}

TEST(SplitPointView, AMissedPassJoinsItsSectorToTheNextOne)
{
    JyxReference<Store> const store(new MemoryStore);
    SyntheticTrace trace;
    trace.laps = 2;
    trace.dropouts = {{13.0, 27.0}}; // A of the first lap (20 s) is not seen
    LocationList const points = {trace.pointAt(0.0), trace.pointAt(0.25), trace.pointAt(0.6)};
    RunRef const run = trace.makeRun(store, false);
    JyxReference<Channel> const latitude = channelOfType(run, Channel::TYPE_LATITUDE);
    JyxReference<SplitPointDataView> const view(
        run->getSplitPointDataView(points, 1, latitude, QColor(), false, false, false));
    ASSERT_TRUE(view);
    QList<qint64> const triggers = view->getTriggerTimes();
    ASSERT_EQ(triggers.size(), 4);
    EXPECT_EQ(triggers.at(1), TD_INVALID);
    expectSegments(view->getXSegments(true), {{0, NaN, "Split 0"}, {NaN, 24, "Split 1"}, {24, 40, "Split 2"}}, 0.05);
    expectSegments(view->getXSegments(false), {{0, 24, "Split 0"}, {24, 40, "Split 1"}}, 0.05);
}

TEST(SplitPointView, AStartFinishPassInTheLastSecondsOfTheStretchIsNotItsFirstTrigger)
{
    JyxReference<Store> const store(new MemoryStore);
    SyntheticTrace trace;
    trace.laps = 2; // start/finish at 10 and 50 s, B at 34 s
    RunRef const run = trace.makeRun(store, false);
    JyxReference<DataView> const source
        = run->getDataView(channelOfType(run, Channel::TYPE_LATITUDE), QColor(), false, false, false);
    // The stretch 25 to 49.5 s searches up to 50.5 s: the pass at 50 s belongs to the next lap.
    JyxReference<SplitPointDataView> const view(
        new SplitPointDataView({trace.pointAt(0.0), trace.pointAt(0.6)}, source, run, 25.0, 49.5, false));
    QList<qint64> const triggers = view->getTriggerTimes();
    ASSERT_EQ(triggers.size(), 3);
    EXPECT_EQ(triggers.at(0), TD_INVALID);
    EXPECT_NEAR(triggers.at(1) / NS, 34.0, 0.05);
    EXPECT_NEAR(triggers.at(2) / NS, 50.0, 0.05);
}

TEST(SplitPointView, WithoutPointsTheSegmentsAreTheSourcesOwn)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = SyntheticTrace().makeRun(store, false);
    setLaps(run, {seconds({30}), seconds({20, 25}), seconds({60})});
    JyxReference<DataView> const source
        = run->getDataView(channelOfType(run, Channel::TYPE_LATITUDE), QColor(), true, false, false);
    JyxReference<SplitPointDataView> const view(new SplitPointDataView({}, source, run, 10.0, 70.0, false));
    JyxReference<SubsetDataView> const subset(new SubsetDataView(source, false, 10.0, 70.0));
    EXPECT_TRUE(view->getTriggerTimes().isEmpty());
    EXPECT_FALSE(subset->getXSegments(true).isEmpty());
    EXPECT_EQ(view->getXSegments(true), subset->getXSegments(true));
}

} // namespace gps_views_test

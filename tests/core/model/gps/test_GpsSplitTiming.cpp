// Timing laps and sectors from GPS positions: passes of a point, the pass times of split points
// with missed passes estimated, the rebuilding of laps, the start/finish search and the magnet
// split delay, all on synthetic traces.

#include "model/foundation/ChangeMonitor.h"
#include "model/foundation/Exception.h"
#include "model/entities/Lap.h"
#include "model/entities/LastSample.h"
#include "model/storage/MemoryStore.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "support_ShownLapTimes.h"
#include "support_SyntheticTrace.h"

#include <gtest/gtest.h>

#include <cmath>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace gps_split_timing_test {

using pellwick::test::shownLapTimes;
using pellwick::test::SyntheticTrace;

namespace {

constexpr double NS = double(TD_ONE_SECOND);

JyxReference<TrackLayout> makeLayout(JyxReference<Store> const& store, TrackLayout::Type type)
{
    JyxReference<TrackLayout> const layout = store->newTrack()->newTrackLayout();
    layout->setType(type);
    return layout;
}

// Split times in ns from seconds.
QList<qint64> seconds(std::initializer_list<double> values)
{
    QList<qint64> result;
    for (double v : values)
        result.append(qint64(std::llround(v * NS)));
    return result;
}

void expectTimesNear(QList<qint64> const& actual, QList<double> const& expectedSeconds, double tolerance = 0.05)
{
    ASSERT_EQ(actual.size(), expectedSeconds.size());
    for (int i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual.at(i) / NS, expectedSeconds.at(i), tolerance) << "entry " << i;
}

QList<QList<qint64>> splitLists(RunRef const& run)
{
    QList<QList<qint64>> lists;
    for (JyxReference<Lap> const& lap : run->getLaps())
        lists.append(lap->getSplitTimes());
    return lists;
}

void useGpsPoints(RunRef const& run, LocationList const& points)
{
    SplitSource source = run->getSplitSource();
    source.info.startFinishReceiver = TrackReceiver::GPS;
    source.info.splitReceiver = TrackReceiver::GPS;
    source.info.splitPoints = points;
    run->setSplitSource(source);
}

// Three points at 0, 0.2 and 0.6 of a 40 s lap: sectors of 8, 16 and 16 s; start/finish passes at
// 10, 50 and 90 s.
struct ThreePointCircuit
{
    SyntheticTrace trace;
    LocationList points;

    ThreePointCircuit()
    {
        trace.laps = 2;
        points = {trace.pointAt(0.0), trace.pointAt(0.2), trace.pointAt(0.6)};
    }
};

} // namespace

// The point lies 5 m outside the tightest bend (a radius of 43 m): the half-second chord the
// crossing is placed on turns away from the path there, and places these passes 29 ms late.
TEST(GpsPasses, PassesOfAPointNearTheTraceAreFoundInTurn)
{
    JyxReference<Store> const store(new MemoryStore);
    SyntheticTrace trace;
    trace.laps = 2; // start/finish passes at 10, 50 and 90 s
    RunRef const run = trace.makeRun(store, false, makeLayout(store, TrackLayout::KART));
    Location2D const point = trace.pointAt(0.0, 5.0);
    QList<double> const truth = trace.passTimes(0.0);
    ASSERT_EQ(truth.size(), 3);
    for (int skip = 0; skip < 3; ++skip)
        EXPECT_NEAR(run->getTimeAt(point, 0, skip) / NS, truth.at(skip), 0.035) << "skip " << skip;
    EXPECT_EQ(run->getTimeAt(point, 0, 3), TD_INVALID);
    // From a later start only the later passes count.
    EXPECT_NEAR(run->getTimeAt(point, qint64(30 * NS), 0) / NS, 50.0, 0.035);

    // A kart trace never within 10 m of the point, and starts that are no time or beyond the run.
    EXPECT_EQ(run->getTimeAt(trace.pointAt(0.0, 12.0), 0, 0), TD_INVALID);
    EXPECT_EQ(run->getTimeAt(point, TD_INVALID, 0), TD_INVALID);
    EXPECT_EQ(run->getTimeAt(point, TD_INVALID - 1, 0), TD_INVALID);

    // The location cache is let go after every search.
    Location2D const at = run->getLocationAt(qint64(10 * NS), TD_ONE_MSECOND);
    EXPECT_LT(at.distanceTo(trace.pointAt(0.0)), 0.5);
}

// The true crossings lie between the samples and between the steps of the scan (every 100 ms):
// the crossing is placed on the line through the closest sample and the one half a second
// before it. On a straight driven at a steady speed that line is the path, and the crossing is
// placed to a few microseconds whatever the point's distance from the road (the flat
// projection's cosine of the mean latitude differs a little from fix to fix): 0.1 ms. On the
// ellipse the speed changes along the lap and the path bends: the half-second
// chord places the crossing within 1.5 ms (at 5 to 25 fixes a second, in the bends and on the
// sides alike): 2 ms.
TEST(GpsPasses, CrossingsBetweenSamplesArePlacedToAMillisecondOrTwo)
{
    JyxReference<Store> const store(new MemoryStore);

    // A straight road at 30 m/s, 10 fixes a second: the points lie square to the road, 0 to 9 m
    // off it, where the vehicle is at 12.3 s and 13, 50 and 87 ms more.
    Location2D const origin(46.5, 7.5);
    double const metresEast = Location2D::METRES_PER_DEGREE * std::cos(origin.latitude * M_PI / 180.0);
    auto const onRoad = [&](double along, double across) {
        // Heading 30 degrees north of east; `across` to the left of it.
        double const east = along * std::cos(M_PI / 6) - across * std::sin(M_PI / 6);
        double const north = along * std::sin(M_PI / 6) + across * std::cos(M_PI / 6);
        return Location2D(origin.latitude + north / Location2D::METRES_PER_DEGREE, origin.longitude + east / metresEast);
    };
    QVector<Measurement> latitude;
    QVector<Measurement> longitude;
    for (int i = 0; i <= 300; ++i) {
        Location2D const at = onRoad(30.0 * i / 10.0, 0.0);
        latitude.append(Measurement(qint64(i) * TD_ONE_SECOND / 10, at.latitude));
        longitude.append(Measurement(qint64(i) * TD_ONE_SECOND / 10, at.longitude));
    }
    RunRef const road = store->newRun();
    road->setTrackLayout(makeLayout(store, TrackLayout::KART));
    pellwick::test::addSeries(road, Channel::TYPE_LATITUDE, latitude);
    pellwick::test::addSeries(road, Channel::TYPE_LONGITUDE, longitude);
    for (double const past : {0.013, 0.05, 0.087}) {
        for (double const across : {0.0, 4.0, -9.0}) {
            SCOPED_TRACE(testing::Message() << "road, 12.3 s + " << past << " s, " << across << " m across");
            double const truth = 12.3 + past;
            Location2D const point = onRoad(30.0 * truth, across);
            EXPECT_NEAR(road->getTimeAt(point, 0, 0) / NS, truth, 0.0001);
            expectTimesNear(road->getLocationHitTimes(point), {0.0, truth}, 0.0001);
        }
    }

    // The ellipse: passes at 10.0437 s and every 40.0291 s after, so that every pass falls
    // elsewhere between two fixes; points on the path, from the tightest bend (0) to the sides.
    struct Case
    {
        double rate;
        double fraction;
    };
    for (Case const c : {Case{10, 0.0}, Case{10, 0.1}, Case{10, 0.4}, Case{10, 0.62}, Case{10, 0.95}, Case{25, 0.1},
             Case{25, 0.55}, Case{5, 0.4}}) {
        SCOPED_TRACE(testing::Message() << "ellipse, " << c.rate << " fixes/s, fraction " << c.fraction);
        SyntheticTrace trace;
        trace.rate = c.rate;
        trace.lapTime = 40.0291;
        trace.leadIn = 10.0437;
        trace.laps = 2;
        RunRef const run = trace.makeRun(store, false, makeLayout(store, TrackLayout::KART));
        Location2D const point = trace.pointAt(c.fraction);
        QList<double> const truth = trace.passTimes(c.fraction);
        ASSERT_GE(truth.size(), 2);
        // Each pass searched from the start of the run, and all of them in turn, each search
        // starting at the pass before.
        for (int skip = 0; skip < truth.size(); ++skip)
            EXPECT_NEAR(run->getTimeAt(point, 0, skip) / NS, truth.at(skip), 0.002) << "pass " << skip;
        expectTimesNear(run->getLocationHitTimes(point), QList<double>{0.0} + truth, 0.002);
    }
}

TEST(GpsPasses, HitTimesOfAPointAreTheRunStartFollowedByEveryPass)
{
    JyxReference<Store> const store(new MemoryStore);
    SyntheticTrace trace;
    trace.laps = 1; // passes at 10 and 50 s
    RunRef const run = trace.makeRun(store);
    expectTimesNear(run->getLocationHitTimes(trace.pointAt(0.0)), {0.0, 10.0, 50.0});
    EXPECT_TRUE(run->getLocationHitTimes(trace.pointAt(0.0, 500.0)).isEmpty());
}

TEST(GpsPasses, AVehicleStandingOnTheLineIsCountedOnce)
{
    JyxReference<Store> const store(new MemoryStore);
    // Reaches the start/finish at 10 s, stands there for 20 s, then laps on: passes at 10, 70
    // and 110 s.
    SyntheticTrace trace;
    trace.laps = 2;
    QVector<Measurement> latitude;
    QVector<Measurement> longitude;
    for (int i = 0; i <= 1150; ++i) {
        double const t = i / 10.0;
        Location2D const at = trace.positionAt(t < 10.0 ? t : t < 30.0 ? 10.0 : t - 20.0);
        latitude.append(Measurement(qint64(i) * TD_ONE_SECOND / 10, at.latitude));
        longitude.append(Measurement(qint64(i) * TD_ONE_SECOND / 10, at.longitude));
    }
    RunRef const run = store->newRun();
    pellwick::test::addSeries(run, Channel::TYPE_LATITUDE, latitude);
    pellwick::test::addSeries(run, Channel::TYPE_LONGITUDE, longitude);
    expectTimesNear(run->getLocationHitTimes(trace.pointAt(0.0, 2.0)), {0.0, 10.0, 70.0, 110.0});
}

TEST(GpsPasses, ThresholdsFollowTheLayoutType)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = store->newRun();
    struct Case
    {
        int type; // -1: no layout
        double error, wideError, separation, pass;
    };
    for (Case const& c : {Case{-1, 20, 40, 30, 1}, Case{0, 20, 40, 30, 1}, Case{1, 10, 20, 15, 1},
             Case{2, 20, 40, 30, 5}, Case{3, 10, 20, 15, 1}, Case{5, 20, 40, 30, 1}, Case{7, 20, 40, 30, 1}}) {
        run->setTrackLayout(
            c.type < 0 ? JyxReference<TrackLayout>() : makeLayout(store, static_cast<TrackLayout::Type>(c.type)));
        EXPECT_EQ(run->getMaximumTrackLocationError(false), c.error) << c.type;
        EXPECT_EQ(run->getMaximumTrackLocationError(true), c.wideError) << c.type;
        EXPECT_EQ(run->getMinimumSplitSeparation(false), c.separation) << c.type;
        EXPECT_EQ(run->getMinimumSplitSeparation(true), 2 * c.separation) << c.type;
        EXPECT_EQ(run->getMinimumDistanceToPassPoint(), c.pass) << c.type;
    }
}

TEST(GpsSplitTimes, PointsPassedInOrderGiveZerosForTheStartThenEveryPass)
{
    JyxReference<Store> const store(new MemoryStore);
    ThreePointCircuit circuit;
    RunRef const run = circuit.trace.makeRun(store);
    // Passed 0, 1, 2, 0, 1, 2, 0 from 10 s on.
    expectTimesNear(run->getGPSSplitTimes(circuit.points), {0, 0, 0, 10, 18, 34, 50, 58, 74, 90});
    EXPECT_TRUE(run->getGPSSplitTimes({}).isEmpty());
}

TEST(GpsSplitTimes, FirstPassOfALaterPointPadsOnlyThePointsBeforeIt)
{
    JyxReference<Store> const store(new MemoryStore);
    ThreePointCircuit circuit;
    circuit.trace.leadIn = 25.0; // starts at 0.375 of the lap: point 2 comes first, at 9 s
    RunRef const run = circuit.trace.makeRun(store);
    QList<qint64> const times = run->getGPSSplitTimes(circuit.points);
    ASSERT_GE(times.size(), 3);
    EXPECT_EQ(times.at(0), 0);
    EXPECT_EQ(times.at(1), 0);
    EXPECT_NEAR(times.at(2) / NS, 9.0, 0.05);
    EXPECT_NEAR(times.at(3) / NS, 25.0, 0.05);
}

TEST(GpsSplitTimes, AMissedPassIsEstimatedFromTheTypicalSectorLengthOrElseHalfway)
{
    ThreePointCircuit circuit;
    circuit.trace.dropouts = {{53.0, 64.0}}; // point 1 of the second lap (58 s) is not seen
    JyxReference<Store> const store(new MemoryStore);
    // With GPS distance: the first lap's sector 0 gives the length, so the estimate is 58 s.
    RunRef const withDistance = circuit.trace.makeRun(store, true);
    expectTimesNear(withDistance->getGPSSplitTimes(circuit.points), {0, 0, 0, 10, 18, 34, 50, 58, 74, 90}, 0.1);
    // Without a distance: halfway between the passes around it.
    RunRef const withoutDistance = circuit.trace.makeRun(store, false);
    expectTimesNear(withoutDistance->getGPSSplitTimes(circuit.points), {0, 0, 0, 10, 18, 34, 50, 62, 74, 90}, 0.1);
}

TEST(GpsSplitTimes, ARepeatedPassOfALaterPointIsIgnoredButARepeatedStartFinishIsALap)
{
    JyxReference<Store> const store(new MemoryStore);
    struct Case
    {
        char const* name;
        QPair<double, double> dropout;
        QList<double> times;
    } const cases[] = {
        // Points 0 and 1 of the second lap unseen: point 2 follows point 2 and is ignored.
        {"point 2 twice", {45.0, 62.0}, {0, 0, 0, 10, 18, 34, 90}},
        // Points 1 and 2 of the second lap unseen: point 0 follows point 0, and the two missed
        // points are placed evenly between its passes.
        {"point 0 twice", {54.0, 86.0}, {0, 0, 0, 10, 18, 34, 50, 50 + 40.0 / 3, 50 + 80.0 / 3, 90}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ThreePointCircuit circuit;
        circuit.trace.dropouts = {c.dropout};
        RunRef const run = circuit.trace.makeRun(store, false);
        expectTimesNear(run->getGPSSplitTimes(circuit.points), c.times, 0.1);
    }
}

TEST(GpsSplitTimes, TooManyMissedPassesGiveNoTimes)
{
    JyxReference<Store> const store(new MemoryStore);
    SyntheticTrace trace;
    trace.laps = 3; // start/finish passed four times
    RunRef const run = trace.makeRun(store);
    // Points 1 and 2 lie far off the circuit: six estimates against 13 / 3 entries.
    LocationList const points = {trace.pointAt(0.0), trace.pointAt(0.3, 300.0), trace.pointAt(0.6, 300.0)};
    EXPECT_TRUE(run->getGPSSplitTimes(points).isEmpty());
    // One point of three missed on every lap still gives times.
    LocationList const oneMissed = {trace.pointAt(0.0), trace.pointAt(0.3), trace.pointAt(0.6, 300.0)};
    EXPECT_EQ(run->getGPSSplitTimes(oneMissed).size(), 1 + 2 + 4 * 3 - 2);
}

// Every lap between two start/finish crossings is a full lap; the time after the last crossing,
// up to the last sample, is the in lap.
TEST(GpsLaps, SplitTimesBecomeAHiddenOutLapFullLapsAndAHiddenInLap)
{
    JyxReference<Store> const store(new MemoryStore);
    ThreePointCircuit circuit;
    RunRef const run = circuit.trace.makeRun(store);
    useGpsPoints(run, circuit.points);
    ASSERT_TRUE(run->recalculateSplitTimes());

    LapList const laps = run->getLaps();
    ASSERT_EQ(laps.size(), 4);
    EXPECT_EQ(laps.at(0)->getLapType(), Lap::OUT_LAP);
    EXPECT_TRUE(laps.at(0)->isHidden());
    EXPECT_FALSE(laps.at(0)->isFullLap());
    EXPECT_EQ(laps.at(0)->getSplitTimes().mid(0, 2), (QList<qint64>{0, 0}));
    EXPECT_NEAR(laps.at(0)->getSplitTimes().at(2) / NS, 10.0, 0.05);
    EXPECT_EQ(laps.at(1)->getLapType(), Lap::NORMAL_LAP);
    EXPECT_FALSE(laps.at(1)->isHidden());
    EXPECT_TRUE(laps.at(1)->isFullLap());
    expectTimesNear(laps.at(1)->getSplitTimes(), {8, 16, 16});
    EXPECT_EQ(laps.at(2)->getLapType(), Lap::NORMAL_LAP);
    EXPECT_FALSE(laps.at(2)->isHidden());
    EXPECT_TRUE(laps.at(2)->isFullLap());
    expectTimesNear(laps.at(2)->getSplitTimes(), {8, 16, 16});
    EXPECT_EQ(laps.at(3)->getLapType(), Lap::IN_LAP);
    EXPECT_TRUE(laps.at(3)->isHidden());
    EXPECT_FALSE(laps.at(3)->isFullLap());
    expectTimesNear(laps.at(3)->getSplitTimes(), {5});
    EXPECT_EQ(run->getLapStartInRun(laps.at(3)) + laps.at(3)->getLapTime(), lastSampleTime(*run));
}

// The start/finish line alone, or with split points added anywhere on the lap, cuts the same laps
// to the millisecond: the crossings are kept in whole milliseconds, so the shown lap time does
// not depend on how many sectors it is the sum of.
TEST(GpsLaps, AddedSplitPointsLeaveTheShownLapTimes)
{
    JyxReference<Store> const store(new MemoryStore);
    SyntheticTrace trace;
    trace.laps = 8;
    trace.lapTime = 58.8791234;
    trace.leadIn = 12.3456789;
    trace.noise = 0.4;
    RunRef const run = trace.makeRun(store);
    useGpsPoints(run, {trace.pointAt(0.0)});
    ASSERT_TRUE(run->recalculateSplitTimes());
    QList<qint64> const alone = shownLapTimes(run);
    ASSERT_EQ(alone.size(), trace.laps + 2);

    for (QList<double> const& splits : QList<QList<double>>{{0.23}, {0.37}, {0.5}, {0.81}, {0.2, 0.45, 0.7}}) {
        LocationList points{trace.pointAt(0.0)};
        for (double fraction : splits)
            points.append(trace.pointAt(fraction));
        SCOPED_TRACE(splits.first());
        useGpsPoints(run, points);
        ASSERT_TRUE(run->recalculateSplitTimes());
        EXPECT_EQ(shownLapTimes(run).mid(1, trace.laps), alone.mid(1, trace.laps));
    }
}

// What the racer reads: with every crossing between two fixes, the lap and sector times are the
// driven ones. The crossings of these points are placed within 0.3 ms and cut at whole
// milliseconds, so a time is off by at most 0.3 + 0.3 + 1 ms: 2 ms.
TEST(GpsLaps, ShownLapAndSectorTimesAreTheDrivenOnesWhenCrossingsFallBetweenFixes)
{
    JyxReference<Store> const store(new MemoryStore);
    SyntheticTrace trace;
    trace.laps = 4;
    trace.lapTime = 40.0291;
    trace.leadIn = 10.0437;
    RunRef const run = trace.makeRun(store);
    QList<double> const fractions{0.0, 0.25, 0.5};
    useGpsPoints(run, {trace.pointAt(fractions.at(0)), trace.pointAt(fractions.at(1)), trace.pointAt(fractions.at(2))});
    ASSERT_TRUE(run->recalculateSplitTimes());

    LapList const laps = run->getLaps();
    ASSERT_EQ(laps.size(), trace.laps + 2) << "out lap, full laps, in lap";
    QList<qint64> const shown = shownLapTimes(run);
    for (int i = 1; i <= trace.laps; ++i) {
        SCOPED_TRACE(testing::Message() << "lap " << i);
        EXPECT_NEAR(shown.at(i) / double(TD_ONE_MSECOND), trace.lapTime * 1000.0, 2.0);
        QList<qint64> const sectors = laps.at(i)->getSplitTimes();
        ASSERT_EQ(sectors.size(), 3);
        for (int s = 0; s < 3; ++s) {
            double const to = s + 1 < 3 ? fractions.at(s + 1) : 1.0;
            EXPECT_NEAR(sectors.at(s) / double(TD_ONE_MSECOND), (to - fractions.at(s)) * trace.lapTime * 1000.0, 2.0)
                << "sector " << s;
        }
    }
}

TEST(GpsLaps, OtherSourcesAndEmptyPointListsAreHandledWithoutTiming)
{
    JyxReference<Store> const store(new MemoryStore);
    SyntheticTrace trace;
    RunRef const run = trace.makeRun(store);
    run->newLaps(2);
    SplitSource source;
    source.info.startFinishReceiver = TrackReceiver::MAGNET;
    run->setSplitSource(source);
    EXPECT_TRUE(run->recalculateSplitTimes());
    EXPECT_EQ(run->getLapCount(), 2);

    useGpsPoints(run, {});
    EXPECT_TRUE(run->recalculateSplitTimes());
    LapList const laps = run->getLaps();
    ASSERT_EQ(laps.size(), 1);
    EXPECT_EQ(laps.at(0)->getLapType(), Lap::OUT_LAP);
    EXPECT_TRUE(laps.at(0)->isFullLap());
    EXPECT_EQ(laps.at(0)->getSplitTimes(), (QList<qint64>{run->getRunTime()}));
}

TEST(GpsLaps, FailedTimingLeavesLapsAndSplitSourceAsTheyWere)
{
    JyxReference<Store> const store(new MemoryStore);
    SyntheticTrace trace;
    trace.laps = 3;
    JyxReference<TrackLayout> const layout = makeLayout(store, TrackLayout::KART);
    RunRef const run = trace.makeRun(store, true, layout);
    LapList const before = run->newLaps(2);
    before.at(0)->setSplitTimes(seconds({30, 40}));
    before.at(1)->setSplitTimes(seconds({45, 50}));
    SplitSource original;
    original.type = 5;
    original.info.magnetCount = 3;
    run->setSplitSource(original);

    // Only point 0 is ever passed.
    LocationList const points = {trace.pointAt(0.0), trace.pointAt(0.3, 300.0), trace.pointAt(0.6, 300.0)};
    useGpsPoints(run, points);
    SplitSource const withPoints = run->getSplitSource();
    EXPECT_FALSE(run->recalculateSplitTimes());
    EXPECT_EQ(run->getLaps(), before);
    EXPECT_EQ(splitLists(run), (QList<QList<qint64>>{seconds({30, 40}), seconds({45, 50})}));

    // The layout's timing fails too: false, and neither the split source nor the laps change.
    run->setSplitSource(original);
    layout->setStartFinishReceiver(TrackReceiver::GPS);
    layout->setSplitReceiver(TrackReceiver::GPS);
    layout->setSplitPoints(points);
    EXPECT_FALSE(run->recalculateLapsWithGPSTiming());
    EXPECT_EQ(run->getSplitSource(), original);
    EXPECT_EQ(run->getLaps(), before);

    // Not applicable without GPS receivers on the layout.
    layout->setSplitReceiver(TrackReceiver::MAGNET);
    EXPECT_FALSE(run->recalculateLapsWithGPSTiming());
    EXPECT_EQ(run->getSplitSource(), original);
    Q_UNUSED(withPoints);
}

TEST(GpsLaps, TimingFromTheLayoutStoresItsPointsAsTheSplitSource)
{
    JyxReference<Store> const store(new MemoryStore);
    ThreePointCircuit circuit;
    JyxReference<TrackLayout> const layout = makeLayout(store, TrackLayout::CAR);
    layout->setStartFinishReceiver(TrackReceiver::GPS);
    layout->setSplitReceiver(TrackReceiver::GPS);
    layout->setSplitPoints(circuit.points);
    RunRef const run = circuit.trace.makeRun(store, true, layout);
    SplitSource original;
    original.info.magnetCount = 4;
    original.info.irDelayTime = 7;
    run->setSplitSource(original);

    ASSERT_TRUE(run->recalculateLapsWithGPSTiming());
    SplitSource const source = run->getSplitSource();
    EXPECT_EQ(source.type, 2);
    EXPECT_EQ(source.info.startFinishReceiver, TrackReceiver::GPS);
    EXPECT_EQ(source.info.splitReceiver, TrackReceiver::GPS);
    EXPECT_EQ(source.info.splitPoints, circuit.points);
    EXPECT_EQ(source.info.magnetCount, 4);
    EXPECT_EQ(source.info.irDelayTime, 7);
    EXPECT_EQ(run->getLapCount(), 4);
}

namespace {

// Fails the store's work at the n-th lap creation it hears of, once.
class FailingLapCreation : public ChangeMonitor
{
public:
    explicit FailingLapCreation(int n)
        : remaining(n)
    {
    }
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
    {
        if (Run::toField(value) == Run::LAPS && remaining > 0 && --remaining == 0)
            throw StoreException(QStringLiteral("disk full"));
    }
    int remaining;
};

// Records the store's transaction calls.
class RecordingStore : public MemoryStore
{
public:
    QStringList calls;
    void beginTransaction(QString const& name, long long) override { calls << "begin " + name; }
    void commit(QString const& name, long long) override { calls << "commit " + name; }
    void rollback(QString const& name, long long) override { calls << "rollback " + name; }
};

} // namespace

TEST(GpsLaps, ALapRebuildThatFailsMidwayKeepsTheOldLapsAndRollsBack)
{
    JyxReference<RecordingStore> const recording(new RecordingStore);
    JyxReference<Store> const store(recording);
    ThreePointCircuit circuit;
    RunRef const run = circuit.trace.makeRun(store);
    LapList const before = run->newLaps(2);
    before.at(0)->setSplitTimes(seconds({30, 40}));
    before.at(1)->setSplitTimes(seconds({45, 50}));
    useGpsPoints(run, circuit.points);

    FailingLapCreation failing(2);
    run->addMonitor(&failing);
    recording->calls.clear();
    EXPECT_THROW(run->recalculateSplitTimes(), StoreException);
    run->removeMonitor(&failing);
    EXPECT_EQ(run->getLaps(), before);
    EXPECT_EQ(splitLists(run), (QList<QList<qint64>>{seconds({30, 40}), seconds({45, 50})}));
    EXPECT_EQ(recording->calls.filter("recalculateSplitTimes"),
        (QStringList{"begin recalculateSplitTimes", "rollback recalculateSplitTimes"}));

    // Without a failure the same rebuild is one committed transaction.
    recording->calls.clear();
    EXPECT_TRUE(run->recalculateSplitTimes());
    EXPECT_EQ(run->getLapCount(), 4);
    for (JyxReference<Lap> const& lap : before)
        EXPECT_TRUE(lap->isRemoved());
    EXPECT_EQ(recording->calls.filter("recalculateSplitTimes"),
        (QStringList{"begin recalculateSplitTimes", "commit recalculateSplitTimes"}));
}

TEST(GpsStartFinish, AMovingVehicleGivesItsPositionAtAQuarterOfTheSpan)
{
    JyxReference<Store> const store(new MemoryStore);
    SyntheticTrace trace;
    trace.laps = 4;
    RunRef const run = trace.makeRun(store);
    double const span = run->getRunTime() / NS;
    EXPECT_LT(run->findPlausibleStartFinishPoint(false).distanceTo(trace.positionAt(span / 4)), 0.01);
    EXPECT_LT(run->findPlausibleStartFinishPoint(true).distanceTo(trace.positionAt(span / 5)), 0.01);
}

TEST(GpsStartFinish, AVehicleThatNeverComesBackOrNeverLeavesGivesNoPoint)
{
    JyxReference<Store> const store(new MemoryStore);
    // An hour and a half with fixes 30 m apart that never come back, and as long standing
    // still: each candidate would scan the rest of the trace if the search were not indexed.
    int const count = 90 * 60 * 10;
    QVector<Measurement> latitude;
    QVector<Measurement> longitude;
    QVector<Measurement> stillLatitude;
    QVector<Measurement> stillLongitude;
    for (int i = 0; i < count; ++i) {
        qint64 const t = qint64(i) * TD_ONE_SECOND / 10;
        latitude.append(Measurement(t, 46.0 + i * 30.0 / 111111.0));
        longitude.append(Measurement(t, 7.0));
        stillLatitude.append(Measurement(t, 46.0));
        stillLongitude.append(Measurement(t, 7.0));
    }
    RunRef const road = store->newRun();
    pellwick::test::addSeries(road, Channel::TYPE_LATITUDE, latitude);
    pellwick::test::addSeries(road, Channel::TYPE_LONGITUDE, longitude);
    EXPECT_EQ(road->findPlausibleStartFinishPoint(false), Location2D());

    RunRef const parked = store->newRun();
    pellwick::test::addSeries(parked, Channel::TYPE_LATITUDE, stillLatitude);
    pellwick::test::addSeries(parked, Channel::TYPE_LONGITUDE, stillLongitude);
    EXPECT_EQ(parked->findPlausibleStartFinishPoint(true), Location2D());

    EXPECT_EQ(store->newRun()->findPlausibleStartFinishPoint(false), Location2D());
}

TEST(GpsStartFinish, ACandidateNeverReturnedToIsReplacedByTheNextOne)
{
    JyxReference<Store> const store(new MemoryStore);
    // Parked 100 m off the circuit until 33 s, then lapping until 120 s: the first candidate, at a
    // quarter of the span (30 s), is never come back to; the next one, 5 s later, is.
    SyntheticTrace trace;
    trace.laps = 2;
    trace.leadIn = 40.0;
    trace.tail = 0.0;
    Location2D const parking = trace.pointAt(0.0, 100.0);
    SyntheticTrace::Samples samples = trace.sample();
    for (int i = 0; i < samples.latitude.size(); ++i) {
        if (samples.latitude.at(i).time < 33 * TD_ONE_SECOND) {
            samples.latitude[i].value = parking.latitude;
            samples.longitude[i].value = parking.longitude;
        }
    }
    RunRef const run = store->newRun();
    pellwick::test::addSeries(run, Channel::TYPE_LATITUDE, samples.latitude);
    pellwick::test::addSeries(run, Channel::TYPE_LONGITUDE, samples.longitude);
    EXPECT_LT(run->findPlausibleStartFinishPoint(false).distanceTo(trace.positionAt(35.0)), 0.01);
}

TEST(GpsSplitDelay, MovingSplitsUsesATrueModuloAndStoresTheNewDelay)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = store->newRun();
    LapList const laps = run->newLaps(2);
    laps.at(0)->setSplitTimes(seconds({10, 20, 30}));
    laps.at(1)->setSplitTimes(seconds({11, 21, 31}));
    SplitSource source;
    source.info.magnetCount = 3;
    source.info.magnetDelay = 2;
    run->setSplitSource(source);

    // (2 + 1) mod 3 = 0: two splits of 0 ns are inserted into the first sector.
    run->moveSplitsForward();
    EXPECT_EQ(run->getSplitSource().info.magnetDelay, 0);
    EXPECT_EQ(run->getSplitTimes(), seconds({0, 0, 10, 20, 30, 11, 21, 31}));

    // (3 + 0 - 1) mod 3 = 2: the first sector is merged with the next one twice.
    run->moveSplitsBackward();
    EXPECT_EQ(run->getSplitSource().info.magnetDelay, 2);
    EXPECT_EQ(run->getSplitTimes(), seconds({10, 20, 30, 11, 21, 31}));

    source = run->getSplitSource();
    source.info.magnetCount = 0;
    run->setSplitSource(source);
    run->moveSplitsForward();
    EXPECT_EQ(run->getSplitSource().info.magnetDelay, 2);
}

} // namespace gps_split_timing_test

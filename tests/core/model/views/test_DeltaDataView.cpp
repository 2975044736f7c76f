#include "model/views/DeltaDataView.h"

#include "model/channels/Channel.h"
#include "model/storage/MemoryStore.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Interpolation.h"
#include "model/values/Units.h"
#include "model/values/ValueFormatter.h"
#include "model/storage/memory/MemoryLap.h"
#include "model/storage/memory/MemoryRun.h"

#include "support_DataViewFixtures.h"
#include "support_RunDataFixture.h"
#include "support_TestChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

namespace {

// Two laps of one run over the same track, recorded by a wheel distance sampled at 10 Hz: the
// first in 49.456 s, the second in 49.465 s, driven alike but 9 ms slower, evenly over the lap.
// The speed of the first lap is V + A sin(2 pi K tau / T1) at tau seconds into it.
struct RecordedLaps
{
    static constexpr double T1 = 49.456;
    static constexpr double T2 = 49.465;
    static constexpr double V = 25.0; // m/s
    static constexpr double A = 8.0; // m/s
    static constexpr int K = 3;
    static constexpr double H = 0.1; // s between samples
    static constexpr double PI = 3.14159265358979323846;
    static constexpr double LENGTH = V * T1; // m

    // Distance into the first lap after tau seconds.
    static double lapDistance(double tau)
    {
        return V * tau + A * T1 / (2 * PI * K) * (1 - std::cos(2 * PI * K * tau / T1));
    }
    // Seconds into the first lap at a distance into it (the inverse of lapDistance, by bisection).
    static double lapTimeAt(double distance)
    {
        double lo = 0.0;
        double hi = T1;
        for (int i = 0; i < 200; ++i) {
            double const mid = (lo + hi) / 2;
            (lapDistance(mid) < distance ? lo : hi) = mid;
        }
        return (lo + hi) / 2;
    }
    // The run's distance at t seconds: the first lap, then the second one slowed by T2 / T1, then
    // a third like the first.
    static double runDistance(double t)
    {
        if (t <= T1)
            return lapDistance(t);
        if (t <= T1 + T2)
            return LENGTH + lapDistance((t - T1) * T1 / T2);
        return 2 * LENGTH + lapDistance(t - T1 - T2);
    }
    // The time lost on the second lap at a distance into the laps.
    static double trueDelta(double distance) { return lapTimeAt(distance) * (T2 / T1 - 1); }

    JyxReference<rundata::TestStore> store{new rundata::TestStore};
    JyxReference<Run> run = store->newRun();
    LapList laps;

    RecordedLaps()
    {
        QVector<double> distances;
        for (int i = 0; i * H <= T1 + T2 + 2.0; ++i)
            distances.append(runDistance(i * H));
        rundata::record(run, *store, Channel::TYPE_DISTANCE, distances, H);
        laps = rundata::addLaps(run, {{qint64(std::llround(T1 * 1e9))}, {qint64(std::llround(T2 * 1e9))}});
    }
};

} // namespace

// Time Lost between two recorded laps 9 ms apart, read at distances between the samples: each
// value may miss the true one only by what reading the distance between samples misses (a
// straight line between them, h^2 / 8 x the largest acceleration, at the point and at the lap
// start, for both laps) and the tolerance of the search for a distance's time, both turned into
// time at the lowest speed. So the curve climbs smoothly to the lap-time difference at the line,
// instead of jumping between values a sample apart.
TEST(DeltaDataView, TimeLostBetweenRecordedLapsIsSmoothAndEndsAtTheLapTimeDifference)
{
    using L = RecordedLaps;
    RecordedLaps recorded;
    JyxReference<DataView> const delta = DeltaDataView::getDeltaDataView(recorded.laps.at(0), recorded.laps.at(1),
        StretchDataView::StretchPointMap(), Unit::getSpecificUnit(Unit::METERS), false);
    ASSERT_TRUE(delta);
    EXPECT_EQ(delta->getYLabel(), QStringLiteral("Time Lost"));

    double const largestAcceleration = L::A * 2 * L::PI * L::K / L::T1;
    double const lowestSpeed = L::V - L::A;
    double const betweenSamples = L::H * L::H / 8 * largestAcceleration;
    // The search stops within a millionth of the run's last distance.
    double const search = L::runDistance(L::T1 + L::T2 + 2.0) / 1e6;
    double const tolerance = 2 * (2 * betweenSamples + search) / lowestSpeed;
    ASSERT_LT(tolerance, 0.002);

    QVector<double> xs;
    for (double x = 0.05; x < L::LENGTH; x += 0.25)
        xs.append(x);
    xs.append(L::LENGTH - 3);
    xs.append(L::LENGTH);
    QVector<double> const values = delta->getValues(xs);
    ASSERT_EQ(values.size(), xs.size());
    for (int i = 0; i < xs.size(); ++i)
        ASSERT_NEAR(values[i], L::trueDelta(xs[i]), tolerance) << "at " << xs[i] << " m";
    // Read one by one, as at a cursor.
    EXPECT_NEAR(delta->getValue(L::LENGTH - 3, L::LENGTH - 3), L::trueDelta(L::LENGTH - 3), tolerance);
    EXPECT_NEAR(delta->getValue(L::LENGTH, L::LENGTH), L::T2 - L::T1, tolerance);
}

namespace {

// One run with a wheel distance sampled at 10 Hz: a start from standstill, then an out lap and
// three laps at a steady 25 m/s, except that the second lap slows down smoothly between 12 s and
// 22 s into it and loses 1.234 s there. The laps start 0.37, 0.74 and 0.45 of a sample period after
// a sample: the first and third laps are the same motion with their starts at different places
// between samples, and the second is the first one 1.234 s late from the slowing down on.
struct SteadyLaps
{
    static constexpr double H = 0.1; // s between samples
    static constexpr double V = 25.0; // m/s
    static constexpr double ACCELERATING = 2.0; // s from standstill to V
    static constexpr double OUT_LAP = 2.537; // s
    static constexpr double T = 40.037; // s, the first and third laps
    static constexpr double LOST = 1.234; // s, the second lap's loss
    static constexpr double SLOW_FROM = 12.0; // s into the second lap
    static constexpr double SLOW_TO = 22.0;
    static constexpr double LENGTH = V * T;

    static double smoothStep(double s)
    {
        s = std::min(1.0, std::max(0.0, s));
        return s * s * (3 - 2 * s);
    }
    // Where the first lap was when the second had driven tau seconds: tau less what it lost so far.
    static double warp(double tau) { return tau - LOST * smoothStep((tau - SLOW_FROM) / (SLOW_TO - SLOW_FROM)); }

    static double runDistance(double t)
    {
        double const startB = OUT_LAP + T;
        double const endB = startB + T + LOST;
        double const atStartB = V * ACCELERATING / 2 + V * (startB - ACCELERATING);
        if (t <= ACCELERATING)
            return V * t * t / (2 * ACCELERATING);
        if (t <= startB)
            return V * ACCELERATING / 2 + V * (t - ACCELERATING);
        if (t <= endB)
            return atStartB + V * warp(t - startB);
        return atStartB + V * T + V * (t - endB);
    }
    // The time the second lap loses against the first up to a distance into them: the second
    // lap's time there (the inverse of warp, by bisection) less the first one's.
    static double trueLoss(double distance)
    {
        double const tau1 = distance / V;
        double lo = 0.0;
        double hi = T + LOST;
        for (int i = 0; i < 200; ++i) {
            double const mid = (lo + hi) / 2;
            (warp(mid) < tau1 ? lo : hi) = mid;
        }
        return (lo + hi) / 2 - tau1;
    }

    JyxReference<rundata::TestStore> store{new rundata::TestStore};
    JyxReference<Run> run = store->newRun();
    JyxReference<Channel> distance;
    LapList laps; // the out lap, then the laps A, B and C

    explicit SteadyLaps(InterpolationMethod const* method)
    {
        QVector<double> distances;
        double const end = OUT_LAP + 3 * T + LOST + 3.0;
        for (int i = 0; i * H <= end; ++i)
            distances.append(runDistance(i * H));
        distance = rundata::record(run, *store, Channel::TYPE_DISTANCE, distances, H);
        distance->setInterpolationMethod(method);
        auto const ns = [](double seconds) { return qint64(std::llround(seconds * 1e9)); };
        laps = rundata::addLaps(run, {{ns(OUT_LAP)}, {ns(T)}, {ns(T + LOST)}, {ns(T)}});
    }

    JyxReference<DataView> timeLost(int reference, int other) const
    {
        return DeltaDataView::getDeltaDataView(laps.at(reference), laps.at(other), StretchDataView::StretchPointMap(),
            Unit::getSpecificUnit(Unit::METERS), false);
    }
};

// Distances at which a lap is read: off the sample grid in every phase, and the two ends.
QVector<double> distancesAlong(double length)
{
    QVector<double> xs;
    for (double x = 0.0; x < length; x += 0.713)
        xs.append(x);
    xs.append(length);
    return xs;
}

} // namespace

// Two laps of the same motion lose no time against each other anywhere: the time of a distance is
// read where the straight line between the two samples around it reaches it, which for a steady
// speed is the exact time, wherever the laps start between samples; so is the time of a lap's
// start distance. Whatever interpolation method the distance channel has.
TEST(DeltaDataView, LapsOfTheSameMotionLoseNoTimeAgainstEachOther)
{
    using L = SteadyLaps;
    for (InterpolationMethod const* method : {static_cast<InterpolationMethod const*>(nullptr),
             InterpolationMethod::s_averagingMethod, InterpolationMethod::s_marksMethod}) {
        SteadyLaps const steady(method);
        QString const name = method ? method->getName() : QStringLiteral("none");
        JyxReference<DataView> const delta = steady.timeLost(1, 3);
        ASSERT_TRUE(delta);
        QVector<double> const xs = distancesAlong(L::LENGTH);
        QVector<double> const values = delta->getValues(xs);
        ASSERT_EQ(values.size(), xs.size());
        for (int i = 0; i < xs.size(); ++i)
            ASSERT_NEAR(values[i], 0.0, 1e-6) << qPrintable(name) << " at " << xs[i] << " m";
        for (double x : {0.37, 500.0, L::LENGTH - 0.2})
            EXPECT_NEAR(delta->getValue(x, x), 0.0, 1e-6) << qPrintable(name) << " at " << x << " m";
    }
}

// A lap that loses time in one place: no loss before it, the whole loss after it, exactly where
// both laps run steadily; in between the loss climbs smoothly, missing the true one only by what
// a straight line between samples misses of the slowing lap's distance (h^2 / 8 x its largest
// deceleration), turned into time at its lowest speed. It ends at the lap-time difference.
TEST(DeltaDataView, TimeLostInOnePlaceClimbsSmoothlyToTheLapTimeDifference)
{
    using L = SteadyLaps;
    double const largestAcceleration = L::V * L::LOST * 6 / ((L::SLOW_TO - L::SLOW_FROM) * (L::SLOW_TO - L::SLOW_FROM));
    double const lowestSpeed = L::V * (1 - 1.5 * L::LOST / (L::SLOW_TO - L::SLOW_FROM));
    double const betweenSamples = L::H * L::H / 8 * largestAcceleration / lowestSpeed + 1e-6;
    ASSERT_LT(betweenSamples, 2e-4);
    for (InterpolationMethod const* method : {static_cast<InterpolationMethod const*>(nullptr),
             InterpolationMethod::s_averagingMethod, InterpolationMethod::s_marksMethod}) {
        SteadyLaps const steady(method);
        QString const name = method ? method->getName() : QStringLiteral("none");
        JyxReference<DataView> const delta = steady.timeLost(1, 2);
        ASSERT_TRUE(delta);
        EXPECT_EQ(delta->getYLabel(), QStringLiteral("Time Lost"));
        QVector<double> const xs = distancesAlong(L::LENGTH);
        QVector<double> const values = delta->getValues(xs);
        ASSERT_EQ(values.size(), xs.size());
        for (int i = 0; i < xs.size(); ++i) {
            double const expected = L::trueLoss(xs[i]);
            // Where the slower lap's time and the samples around it lie off its slowing down.
            double const slowerLapTime = xs[i] / L::V + expected;
            bool const steadyThere = slowerLapTime < L::SLOW_FROM - L::H || slowerLapTime > L::SLOW_TO + L::H;
            ASSERT_NEAR(values[i], expected, steadyThere ? 1e-6 : betweenSamples)
                << qPrintable(name) << " at " << xs[i] << " m";
        }
        EXPECT_NEAR(delta->getValue(L::LENGTH, L::LENGTH), L::LOST, 1e-6) << qPrintable(name);
    }
}

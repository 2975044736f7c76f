// GPS quality figures, DOP checks, the clean-up of impossible and stray fixes, and the mean
// positions of a run.

#include "model/foundation/ChangeMonitor.h"
#include "model/values/Data.h"
#include "model/foundation/Exception.h"
#include "model/storage/MemoryStore.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "support_SyntheticTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace gps_quality_test {

using pellwick::test::addSeries;
using pellwick::test::constantSeries;
using pellwick::test::SyntheticTrace;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A series rising linearly from 0 to `to` over `seconds` at 10 Hz.
QVector<Measurement> ramp(double to, double seconds)
{
    QVector<Measurement> samples;
    int const count = int(seconds * 10) + 1;
    for (int i = 0; i < count; ++i)
        samples.append(Measurement(qint64(i) * TD_ONE_SECOND / 10, to * i / (count - 1)));
    return samples;
}

QVector<Measurement> series(RunRef const& run, Channel::Type type)
{
    for (JyxReference<Channel> const& channel : run->getChannelsWithData()) {
        if (channel->getType() == type)
            return run->getData(channel, false)->getRawValues();
    }
    return {};
}

// Records the store's transaction calls.
class RecordingStore : public MemoryStore
{
public:
    QStringList calls;
    void beginTransaction(QString const& name, long long) override { calls << "begin " + name; }
    void commit(QString const& name, long long) override { calls << "commit " + name; }
    void rollback(QString const& name, long long) override { calls << "rollback " + name; }
};

// Fails the store's work when the series it watches is written.
class FailingWrite : public ChangeMonitor
{
public:
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const&) override
    {
        throw StoreException(QStringLiteral("disk full"));
    }
};

} // namespace

TEST(GpsQuality, QualityFollowsTheFirstChannelThatCanJudgeIt)
{
    JyxReference<Store> const store(new MemoryStore);
    // Quality channels without display bounds: their views give the recorded values.
    for (Channel::Type type : {Channel::TYPE_POSITIONAL_DOP, Channel::TYPE_NUMBER_OF_SATELLITES})
        store->getChannelByType(type)->setDisplayBounds(qMakePair(NaN, NaN));
    // PDOP 2 over 9000 m: 9000 / 2 + 1.
    RunRef const pdop = store->newRun();
    addSeries(pdop, Channel::TYPE_GPS_DISTANCE, ramp(9000, 900));
    addSeries(pdop, Channel::TYPE_POSITIONAL_DOP, constantSeries(2.0, 9001, 0.1));
    EXPECT_NEAR(pdop->getGPSQuality(), 4501.0, 45.0);
    EXPECT_GT(pdop->getGPSQuality(), Run::getMinimumViableGPSQuality(Jyx::MODE_KART));
    EXPECT_LT(pdop->getGPSQuality(), Run::getMinimumViableGPSQuality(Jyx::MODE_CAR));

    // 9 satellites count as a PDOP of 1.5.
    RunRef const satellites = store->newRun();
    addSeries(satellites, Channel::TYPE_GPS_DISTANCE, ramp(9000, 900));
    addSeries(satellites, Channel::TYPE_NUMBER_OF_SATELLITES, constantSeries(9.0, 9001, 0.1));
    RunRef const pdop15 = store->newRun();
    addSeries(pdop15, Channel::TYPE_GPS_DISTANCE, ramp(9000, 900));
    addSeries(pdop15, Channel::TYPE_POSITIONAL_DOP, constantSeries(1.5, 9001, 0.1));
    EXPECT_NEAR(satellites->getGPSQuality(), 6001.0, 60.0);
    EXPECT_NEAR(satellites->getGPSQuality(), pdop15->getGPSQuality(), 1.0);

    // Less than 100 m of GPS distance: unusable whatever the DOP.
    RunRef const shortRun = store->newRun();
    addSeries(shortRun, Channel::TYPE_GPS_DISTANCE, ramp(99, 100));
    addSeries(shortRun, Channel::TYPE_POSITIONAL_DOP, constantSeries(1.0, 1001, 0.1));
    EXPECT_EQ(shortRun->getGPSQuality(), 0.0);

    // Positions without any quality channel pass every mode; no distance means no quality.
    SyntheticTrace trace;
    RunRef const plain = trace.makeRun(store, false);
    EXPECT_EQ(plain->getGPSQuality(), 0.0);
    addSeries(plain, Channel::TYPE_DISTANCE, ramp(1000, 100));
    EXPECT_EQ(plain->getGPSQuality(), std::numeric_limits<double>::max());

    RunRef const empty = store->newRun();
    EXPECT_EQ(empty->getGPSQuality(), 0.0);
    EXPECT_EQ(empty->getGPSMidpoint(), Location2D());
}

// The quality of a long run is judged over its distance in 50,000 steps: the run's distance
// series is looked up once for them, not at every step (which made the store offer its computed
// channels, in a transaction each, twice a step: seconds for an hour).
TEST(GpsQuality, TheDistanceIsLookedUpOnceForAllTheSteps)
{
    JyxReference<RecordingStore> const store(new RecordingStore);
    store->getChannelByType(Channel::TYPE_NUMBER_OF_SATELLITES)->setDisplayBounds(qMakePair(NaN, NaN));
    RunRef const run = store->newRun();
    addSeries(run, Channel::TYPE_GPS_DISTANCE, ramp(120000, 3600));
    addSeries(run, Channel::TYPE_NUMBER_OF_SATELLITES, constantSeries(9.0, 36001, 0.1));
    store->calls.clear();
    EXPECT_NEAR(run->getGPSQuality(), 80001.0, 800.0);
    EXPECT_LT(store->calls.size(), 100);
}

TEST(GpsQuality, MinimumQualityPerModeAndDopChecks)
{
    struct Case
    {
        int mode;
        double minimum;
    };
    for (Case const& c : {Case{0, -0.33333333333333326}, Case{1, 2667.6666666666665}, Case{2, 6667.666666666666},
             Case{3, 667.6666666666666}, Case{4, 667.6666666666666}, Case{9, -0.33333333333333326}})
        EXPECT_EQ(Run::getMinimumViableGPSQuality(static_cast<Jyx::Mode>(c.mode)), c.minimum) << c.mode;

    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = store->newRun();
    EXPECT_FALSE(run->hasDOPChannels());
    EXPECT_TRUE(run->isAllDOPBetween(3, 4));
    QVector<Measurement> dop = constantSeries(1.2, 100, 0.1);
    dop[50].value = 20.5;
    addSeries(run, Channel::TYPE_HORIZONTAL_DOP, dop);
    EXPECT_TRUE(run->hasDOPChannels());
    EXPECT_FALSE(run->isAllDOPLowerThan(20));
    EXPECT_TRUE(run->isAllDOPLowerThan(21));
    EXPECT_FALSE(run->isAllDOPHigherThan(50));
    EXPECT_TRUE(run->isAllDOPHigherThan(1));
    for (JyxReference<Channel> const& channel : run->getChannelsWithData())
        EXPECT_TRUE(Run::isDOPChannel(channel));
    EXPECT_FALSE(Run::isDOPChannel(store->getChannelByType(Channel::TYPE_LATITUDE)));
    EXPECT_TRUE(Run::isDOPChannel(store->getChannelByType(Channel::TYPE_VERTICAL_DOP)));
    EXPECT_FALSE(Run::isDOPChannel(JyxReference<Channel>()));
}

TEST(GpsCleanUp, ImpossibleCoordinatesGoWhateverTheSizeOfTheTrace)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = store->newRun();
    addSeries(run, Channel::TYPE_LATITUDE,
        {Measurement(0, 45.0), Measurement(1, 91.0), Measurement(2, NaN), Measurement(3, -90.0)});
    addSeries(run, Channel::TYPE_LONGITUDE,
        {Measurement(0, 7.0), Measurement(1, 181.0), Measurement(2, -180.0), Measurement(3, 7.0)});
    run->cleanGPS();
    EXPECT_EQ(series(run, Channel::TYPE_LATITUDE), (QVector<Measurement>{Measurement(0, 45.0), Measurement(3, -90.0)}));
    EXPECT_EQ(series(run, Channel::TYPE_LONGITUDE),
        (QVector<Measurement>{Measurement(0, 7.0), Measurement(2, -180.0), Measurement(3, 7.0)}));

    // A run without GPS is left alone.
    RunRef const empty = store->newRun();
    empty->cleanGPS();
    EXPECT_TRUE(empty->getChannelsWithData().isEmpty());
}

TEST(GpsCleanUp, StrayFixesGoInPairsAndUnpairedTrailingSamplesGo)
{
    JyxReference<Store> const store(new MemoryStore);
    SyntheticTrace trace;
    trace.laps = 1;
    trace.strayFixes = {{30.0, trace.pointAt(0.25, 6000.0)}};
    SyntheticTrace::Samples samples = trace.sample(); // 56 s at 10 Hz: 561 fixes
    ASSERT_GE(samples.latitude.size(), 500);

    RunRef const run = store->newRun();
    addSeries(run, Channel::TYPE_LATITUDE, samples.latitude);
    QVector<Measurement> longitudes = samples.longitude;
    for (int i = 1; i <= 5; ++i)
        longitudes.append(Measurement(longitudes.last().time + i, longitudes.last().value));
    addSeries(run, Channel::TYPE_LONGITUDE, longitudes);
    run->cleanGPS();
    EXPECT_EQ(series(run, Channel::TYPE_LATITUDE).size(), samples.latitude.size() - 1);
    EXPECT_EQ(series(run, Channel::TYPE_LONGITUDE).size(), samples.longitude.size() - 1);
    for (Measurement const& m : series(run, Channel::TYPE_LATITUDE))
        EXPECT_NE(m.time, 30 * TD_ONE_SECOND);

    // Fewer than 500 latitudes: only the range filter runs, and the stray fix stays.
    RunRef const small = store->newRun();
    addSeries(small, Channel::TYPE_LATITUDE, samples.latitude.mid(0, 499));
    addSeries(small, Channel::TYPE_LONGITUDE, samples.longitude);
    small->cleanGPS();
    EXPECT_EQ(series(small, Channel::TYPE_LATITUDE).size(), 499);
    EXPECT_EQ(series(small, Channel::TYPE_LONGITUDE).size(), samples.longitude.size());
}

TEST(GpsCleanUp, ALongRoadCircuitKeepsItsFarEndsAndLosesItsStrayFixes)
{
    JyxReference<Store> const store(new MemoryStore);
    // About 21 km: an ellipse 10.4 km long, whose ends lie 5.2 km from its centre.
    SyntheticTrace trace;
    trace.semiMajor = 5200.0;
    trace.semiMinor = 400.0;
    trace.lapTime = 420.0;
    trace.rate = 5.0;
    trace.laps = 1;
    trace.leadIn = 0.0;
    trace.tail = 0.0;
    trace.noise = 2.0;
    trace.strayFixes = {{100.0, Location2D(0.0, 0.0)}, {200.0, trace.pointAt(0.0, 6000.0)}, {0.0, Location2D(1, 1)}};
    SyntheticTrace::Samples const samples = trace.sample();
    RunRef const run = store->newRun();
    addSeries(run, Channel::TYPE_LATITUDE, samples.latitude);
    addSeries(run, Channel::TYPE_LONGITUDE, samples.longitude);
    run->cleanGPS();

    QVector<Measurement> const latitudes = series(run, Channel::TYPE_LATITUDE);
    QVector<Measurement> const longitudes = series(run, Channel::TYPE_LONGITUDE);
    EXPECT_EQ(latitudes.size(), samples.latitude.size() - 3);
    EXPECT_EQ(longitudes.size(), samples.longitude.size() - 3);
    double farthest = 0.0;
    for (int i = 0; i < latitudes.size(); ++i) {
        Location2D const fix(latitudes.at(i).value, longitudes.at(i).value);
        EXPECT_LT(fix.distanceTo(trace.positionAt(latitudes.at(i).time / double(TD_ONE_SECOND))), 20.0);
        farthest = std::max(farthest, fix.distanceTo(trace.centre));
    }
    EXPECT_GT(farthest, 5150.0);
}

// The search for stray fixes tells how far it is as it goes through a long trace (a caller runs
// it on a worker and reports the share on its own thread), and ends at the whole.
TEST(GpsCleanUp, TheSearchTellsHowFarItIs)
{
    JyxReference<Store> const store(new MemoryStore);
    SyntheticTrace trace;
    trace.rate = 100.0;
    trace.laps = 55;
    SyntheticTrace::Samples const samples = trace.sample();
    ASSERT_GT(samples.latitude.size(), 200000);
    RunRef const run = store->newRun();
    addSeries(run, Channel::TYPE_LATITUDE, samples.latitude);
    addSeries(run, Channel::TYPE_LONGITUDE, samples.longitude);
    QList<double> told;
    bool elsewhere = false;
    run->cleanGPS(
        [&elsewhere](std::function<void()> const& work) {
            elsewhere = true;
            work();
        },
        [&told](double share) { told.append(share); });
    EXPECT_TRUE(elsewhere);
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GT(told.first(), 0.0);
    EXPECT_EQ(told.last(), 1.0);
    // Within each pass over the fixes, every 65,536 of them: more than a value a pass.
    QList<double> distinct = told;
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_GE(distinct.size(), 12) << distinct.size();
}

TEST(GpsPositions, MidpointAndAverageLocationAtAPoint)
{
    JyxReference<Store> const store(new MemoryStore);
    SyntheticTrace trace;
    trace.laps = 2;
    trace.leadIn = 0.0;
    trace.tail = 0.0;
    RunRef const run = trace.makeRun(store);
    EXPECT_LT(run->getGPSMidpoint().distanceTo(trace.centre), 2.0);

    RunRef const passing = SyntheticTrace().makeRun(store); // passes of 0.25 at 20, 60 and 100 s
    Location2D const point = trace.pointAt(0.25, 3.0);
    EXPECT_LT(passing->getAverageLocation(point).distanceTo(trace.pointAt(0.25)), 1.0);
    Location2D const never = passing->getAverageLocation(trace.pointAt(0.25, 300.0));
    EXPECT_TRUE(std::isnan(never.latitude));
    EXPECT_TRUE(std::isnan(never.longitude));
}

TEST(GpsCleanUp, BothCoordinatesAreWrittenInOneTransactionOrNotAtAll)
{
    JyxReference<RecordingStore> const recording(new RecordingStore);
    JyxReference<Store> const store(recording);
    struct Case
    {
        char const* name;
        QVector<Measurement> latitudes;
        QVector<Measurement> longitudes;
        QStringList calls;
    } const cases[] = {
        {"nothing to clean", {Measurement(0, 45.0), Measurement(1, 45.1)}, {Measurement(0, 7.0), Measurement(1, 7.1)},
            {}},
        {"latitude only", {Measurement(0, 45.0), Measurement(1, 91.0)}, {Measurement(0, 7.0), Measurement(1, 7.1)},
            {"begin cleanGPS", "commit cleanGPS"}},
        {"both", {Measurement(0, 45.0), Measurement(1, NaN)}, {Measurement(0, 7.0), Measurement(1, 181.0)},
            {"begin cleanGPS", "commit cleanGPS"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        RunRef const run = store->newRun();
        addSeries(run, Channel::TYPE_LATITUDE, c.latitudes);
        addSeries(run, Channel::TYPE_LONGITUDE, c.longitudes);
        recording->calls.clear();
        run->cleanGPS();
        EXPECT_EQ(recording->calls, c.calls);
    }

    // A write that fails rolls the transaction back and says so.
    RunRef const run = store->newRun();
    addSeries(run, Channel::TYPE_LATITUDE, {Measurement(0, 45.0), Measurement(1, 91.0)});
    addSeries(run, Channel::TYPE_LONGITUDE, {Measurement(0, 7.0), Measurement(1, 181.0)});
    JyxReference<Data> const longitude
        = run->getData(run->getChannelsWithData().getFirstChannelWithType(Channel::TYPE_LONGITUDE), false);
    FailingWrite failing;
    longitude->addMonitor(&failing);
    recording->calls.clear();
    EXPECT_THROW(run->cleanGPS(), StoreException);
    longitude->removeMonitor(&failing);
    EXPECT_EQ(recording->calls, (QStringList{"begin cleanGPS", "rollback cleanGPS"}));
}

} // namespace gps_quality_test

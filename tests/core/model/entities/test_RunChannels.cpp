// A run's channels: what it offers, its distance, speed and time channels, rate series, the
// distance derived from speed, the wheel circumference correction, time/distance conversions
// and the store transactions around the changes a getter makes.

#include "support_DataViewFixtures.h"
#include "support_RunDataFixture.h"

#include "model/foundation/ChangeMonitor.h"
#include "model/values/Interpolation.h"
#include "model/views/DataView.h"

#include <gtest/gtest.h>

using namespace rundata;
using pellwick::test::FunctionView;

namespace {

// Each test records short series with known values into a run of a test store, then asks the run
// for channels, data, views or conversions and compares the answers with numbers worked out by
// hand. The fixture gives each of its tests a new store and run, and its add() puts one recorded
// series on that run. Getters may create channels or data as they answer, so several tests empty
// the store's transaction log after the set-up and read it after the call under test. Two tests
// pass plain curves to the static Run::distanceToTime and need no run.
struct CountingMonitor : ChangeMonitor
{
    int empty = 0;
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
    {
        // An invalid value marks a notification that names no particular change. Notifications
        // carrying a value are not counted, so other changes to the object do not disturb the
        // count.
        if (!value.isValid())
            ++empty;
    }
};

// Comparing types instead of channels lets an expectation be written without holding the channels
// a getter creates. Two channels of one type collapse into one entry, so the result tells which
// types are present, not how many channels have them.
QSet<int> typesOf(ChannelSet const& channels)
{
    QSet<int> types;
    for (JyxReference<Channel> const& channel : channels)
        types.insert(channel->getType());
    return types;
}

struct RunChannels : ::testing::Test
{
    // The store has to stay declared before the run: members are initialised in declaration order,
    // and the run is made from the store.
    JyxReference<TestStore> store{new TestStore};
    RunRef run = store->newRun();

    // The default series of constant ones at one-second steps serves tests where only the presence
    // of a recorded channel matters.
    JyxReference<Channel> add(Channel::Type type, QVector<double> const& values = constant(10, 1.0), double step = 1.0)
    {
        return record(run, *store, type, values, step);
    }
};

TEST_F(RunChannels, RunWithoutChannelsOffersTimeOnly)
{
    ChannelSet const offered = run->getChannelsWithDataView(Jyx::MODE_NONE);
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ((*offered.begin())->getType(), Channel::TYPE_TIME);
    // The time channel is not a separate object for each caller: the run's getter, the offered set
    // and the store's lookup by type have to agree on one channel.
    EXPECT_EQ(run->getTimeChannel(), *offered.begin());
    EXPECT_EQ(store->getChannelByType(Channel::TYPE_TIME), *offered.begin());
    EXPECT_FALSE(run->getDistanceChannel());
    EXPECT_FALSE(run->getSpeedChannel());
}

TEST_F(RunChannels, ComputedChannelsOfferedByInputs)
{
    struct Case
    {
        QList<Channel::Type> recorded;
        Jyx::Mode mode;
        QSet<int> computed;
    };
    // The rows vary inputs and mode separately. Wheel and GPS speed together give wheel spin in
    // the speedway mode but in none of the other four modes listed with them. Total acceleration
    // needs both inputs from one family: lateral with longitudinal, or Y axis with Z axis, while
    // the mixed pair of lateral and Z axis gives nothing.
    QList<Case> const cases = {
        {{Channel::TYPE_RPM, Channel::TYPE_GPS_SPEED}, Jyx::MODE_CAR, {Channel::TYPE_SLIP}},
        {{Channel::TYPE_SPEED, Channel::TYPE_GPS_SPEED}, Jyx::MODE_NONE, {}},
        {{Channel::TYPE_SPEED, Channel::TYPE_GPS_SPEED}, Jyx::MODE_KART, {}},
        {{Channel::TYPE_SPEED, Channel::TYPE_GPS_SPEED}, Jyx::MODE_CAR, {}},
        {{Channel::TYPE_SPEED, Channel::TYPE_GPS_SPEED}, Jyx::MODE_IMPORT, {}},
        {{Channel::TYPE_SPEED, Channel::TYPE_GPS_SPEED}, Jyx::MODE_SPEEDWAY, {Channel::TYPE_WHEEL_SPIN}},
        {{Channel::TYPE_ACCELEROMETER_Y_AXIS, Channel::TYPE_SPEED}, Jyx::MODE_NONE,
            {Channel::TYPE_INVERSE_CORNER_RADIUS, Channel::TYPE_CORNER_RADIUS}},
        {{Channel::TYPE_INTERNAL_TEMPERATURE, Channel::TYPE_BAROMETRIC_PRESSURE}, Jyx::MODE_NONE,
            {Channel::TYPE_AIR_DENSITY}},
        {{Channel::TYPE_LATERAL_ACCELERATION, Channel::TYPE_LONGITUDINAL_ACCELERATION}, Jyx::MODE_NONE,
            {Channel::TYPE_TOTAL_ACCELERATION}},
        {{Channel::TYPE_ACCELEROMETER_Y_AXIS, Channel::TYPE_ACCELEROMETER_Z_AXIS}, Jyx::MODE_NONE,
            {Channel::TYPE_TOTAL_ACCELERATION}},
        {{Channel::TYPE_LATERAL_ACCELERATION, Channel::TYPE_ACCELEROMETER_Z_AXIS}, Jyx::MODE_NONE, {}},
        {{Channel::TYPE_GPS_LATERAL_ACCELERATION, Channel::TYPE_GPS_LONGITUDINAL_ACCELERATION}, Jyx::MODE_NONE,
            {Channel::TYPE_GPS_TOTAL_ACCELERATION}},
        {{Channel::TYPE_THROTTLE_BODY_POSITION}, Jyx::MODE_NONE, {Channel::TYPE_THROTTLE_RATE}},
        {{Channel::TYPE_BRAKE_PRESSURE}, Jyx::MODE_NONE, {Channel::TYPE_BRAKE_RATE}},
        {{Channel::TYPE_STEERING_ANGLE}, Jyx::MODE_NONE, {Channel::TYPE_STEERING_RATE}},
    };
    for (Case const& c : cases) {
        // A new store for each row keeps the channels created for one case from being offered in
        // the next.
        JyxReference<TestStore> caseStore(new TestStore);
        RunRef caseRun = caseStore->newRun();
        // The offer is made of the computed, the recorded and the time channel. For the brake
        // pressure row that is brake rate, brake pressure and time; comparing whole sets also
        // catches a channel offered in excess.
        QSet<int> expected = c.computed;
        expected.insert(Channel::TYPE_TIME);
        for (Channel::Type type : c.recorded) {
            record(caseRun, *caseStore, type, constant(5, 1.0));
            expected.insert(type);
        }
        EXPECT_EQ(typesOf(caseRun->getChannelsWithDataView(c.mode)), expected)
            << "recorded " << c.recorded.first() << ", " << c.recorded.last() << " in mode " << c.mode;
    }
}

TEST(RunChannelsOfTheMemoryStore, ComputedChannelsAreTheStoresOwn)
{
    JyxReference<Store> store(new MemoryStore);
    RunRef run = store->newRun();
    for (Channel::Type type : {Channel::TYPE_RPM, Channel::TYPE_SPEED}) {
        JyxReference<Channel> const channel = store->getChannelByType(type);
        // Two samples one second apart are enough, because the view is read halfway between them
        // at 0.5 s.
        run->newData(channel, false)->setRawValues({Measurement(0, 50.0), Measurement(TD_ONE_SECOND, 50.0)});
    }
    ChannelSet const offered = run->getChannelsWithDataView(Jyx::MODE_NONE);
    EXPECT_EQ(
        typesOf(offered), (QSet<int>{Channel::TYPE_RPM, Channel::TYPE_SPEED, Channel::TYPE_SLIP, Channel::TYPE_TIME}));
    // Asking again has to give the same set, so the channels created by the first call are found
    // again and not created twice.
    EXPECT_EQ(run->getChannelsWithDataView(Jyx::MODE_NONE), offered);
    JyxReference<Channel> const slip = store->getChannelByType(Channel::TYPE_SLIP);
    EXPECT_TRUE(offered.contains(slip));
    // New channels have no display bounds: the bounded inputs keep their values.
    EXPECT_TRUE(std::isnan(slip->getDisplayBounds().first));
    JyxReference<DataView> const view = run->getDataView(slip, QColor(), true, true, true);
    ASSERT_TRUE(view);
    EXPECT_NEAR(view->getValue(0.5, 0.5), 1.0, 1e-9);
}

TEST_F(RunChannels, RecordedChannelOfAComputedTypeWins)
{
    add(Channel::TYPE_RPM);
    add(Channel::TYPE_SPEED);
    // The recorded slip is 0.5 while both possible inputs are a constant 1.0, so the value read
    // below shows whether the view took the recorded series.
    JyxReference<Channel> const slip = add(Channel::TYPE_SLIP, constant(10, 0.5));
    ChannelSet const offered = run->getChannelsWithDataView(Jyx::MODE_NONE);
    // The set must hold this one channel: a computed slip offered beside the recorded one would
    // fail here too.
    EXPECT_EQ(offered.getChannelsWithType(Channel::TYPE_SLIP), ChannelSet({slip}));
    JyxReference<DataView> const view = run->getDataView(slip, QColor(), false, false, false);
    ASSERT_TRUE(view);
    EXPECT_DOUBLE_EQ(view->getValue(3.0, 3.0), 0.5);
}

TEST_F(RunChannels, DistanceAndSpeedByPreference)
{
    JyxReference<Channel> const distance = add(Channel::TYPE_DISTANCE);
    JyxReference<Channel> const speed = add(Channel::TYPE_SPEED);
    JyxReference<Channel> const gpsSpeed = add(Channel::TYPE_GPS_SPEED);
    // The GPS preference is set while only a GPS speed is recorded. Distance therefore falls back
    // to the wheel channel while speed already switches, which shows that each is chosen by what
    // is recorded for it.
    run->setPreferGPSDistance(true);
    EXPECT_EQ(run->getDistanceChannel(), distance);
    EXPECT_EQ(run->getSpeedChannel(), gpsSpeed);
    // Adding the GPS distance later changes the answer without setting the preference again.
    JyxReference<Channel> const gpsDistance = add(Channel::TYPE_GPS_DISTANCE);
    EXPECT_EQ(run->getDistanceChannel(), gpsDistance);
    run->setPreferGPSDistance(false);
    EXPECT_EQ(run->getDistanceChannel(), distance);
    EXPECT_EQ(run->getSpeedChannel(), speed);
}

TEST_F(RunChannels, RatesAreDerivedFromTheirSource)
{
    // The two possible sources rise at different slopes, 2 and 7 per second, so the resulting rate
    // tells which one was used: the throttle position comes before the throttle body position.
    add(Channel::TYPE_THROTTLE_POSITION, ramp(10, 0.0, 2.0));
    add(Channel::TYPE_THROTTLE_BODY_POSITION, ramp(10, 0.0, 7.0));
    JyxReference<Channel> const rate = store->getChannelByType(Channel::TYPE_THROTTLE_RATE);
    // With false the run returns only what it already holds, so a rate that nobody has recorded is
    // not found. True allows it to be derived.
    EXPECT_FALSE(run->getData(rate, false));
    JyxReference<Data> const data = run->getData(rate, true);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->isComputed());
    EXPECT_EQ(data->getRun(), run);
    // The loop below would pass on an empty series without checking anything, so emptiness has to
    // stop the test first.
    ASSERT_FALSE(data->isEmpty());
    for (Measurement const& m : data->getRawValues())
        EXPECT_DOUBLE_EQ(m.value, 2.0);
    EXPECT_EQ(run->getData(rate, true)->getRawValues(), data->getRawValues());

    // Shown like a recorded channel, in percent per second.
    JyxReference<DataView> const view = run->getDataView(rate, QColor(), false, false, false);
    ASSERT_TRUE(view);
    // The raw rate is a fraction, 2.0 per second, and the view shows it times 100.
    EXPECT_DOUBLE_EQ(view->getValue(4.0, 4.0), 200.0);

    // No source: no rate.
    EXPECT_FALSE(run->getData(store->getChannelByType(Channel::TYPE_BRAKE_RATE), true));
}

TEST_F(RunChannels, DistanceDerivedFromSpeed)
{
    // 36 km/h is 10 m/s, so 10 s of it gives the 100 m expected at the end.
    JyxReference<Channel> const speed = add(Channel::TYPE_SPEED, constant(10, 36.0));
    JyxReference<Channel> const distance = store->getChannelByType(Channel::TYPE_DISTANCE);
    // Recording the speed may have logged transactions of its own; they are dropped so that the
    // log holds the derivation alone.
    store->transactions.clear();
    JyxReference<Data> const derived = run->deriveDistanceFromSpeed(speed, distance);
    ASSERT_TRUE(derived);
    EXPECT_EQ(store->transactions, (QStringList{"begin:deriveDistanceFromSpeed", "commit:deriveDistanceFromSpeed"}));
    QVector<Measurement> const samples = derived->getRawValues();
    // The derived series is much denser than the one-second speed samples it comes from.
    ASSERT_GT(samples.size(), 500);
    EXPECT_EQ(samples.first(), Measurement(0, 0.0));
    // Time and distance both have to rise strictly. Two samples at the same distance would leave
    // the time of that distance ambiguous.
    for (int i = 1; i < samples.size(); ++i) {
        EXPECT_GT(samples.at(i).time, samples.at(i - 1).time);
        EXPECT_GT(samples.at(i).value, samples.at(i - 1).value);
    }
    EXPECT_NEAR(samples.last().value, 100.0, 0.5);
    // The derived series is stored in the run, so it is found even when the caller does not allow
    // deriving.
    EXPECT_EQ(run->getData(distance, false), derived);
    // Recorded now: a second derivation does nothing.
    EXPECT_FALSE(run->deriveDistanceFromSpeed(speed, distance));
}

TEST_F(RunChannels, StandingStillGivesOneDistanceSample)
{
    JyxReference<Channel> const speed = add(Channel::TYPE_SPEED, constant(10, 0.0));
    JyxReference<Data> const derived
        = run->deriveDistanceFromSpeed(speed, store->getChannelByType(Channel::TYPE_DISTANCE));
    ASSERT_TRUE(derived);
    // A vehicle that never moves still gets a valid distance series: the origin alone, not a row
    // of equal distances and not an empty result.
    EXPECT_EQ(derived->getRawValues(), (QVector<Measurement>{Measurement(0, 0.0)}));

    // Standing for 5 s, then moving: nothing more until the vehicle moves.
    RunRef later = store->newRun();
    QVector<double> values = constant(5, 0.0) + constant(4, 36.0);
    JyxReference<Channel> const laterSpeed = record(later, *store, Channel::TYPE_SPEED, values);
    JyxReference<Data> const moving
        = later->deriveDistanceFromSpeed(laterSpeed, store->getChannelByType(Channel::TYPE_DISTANCE));
    ASSERT_TRUE(moving);
    QVector<Measurement> const samples = moving->getRawValues();
    ASSERT_GT(samples.size(), 2);
    EXPECT_EQ(samples.at(0), Measurement(0, 0.0));
    // The second sample comes only after 4 s, so the standstill leaves no samples between the
    // origin and the first movement.
    EXPECT_GT(samples.at(1).time, 4 * TD_ONE_SECOND);
}

TEST_F(RunChannels, EnsureValidDistanceChannelFillsTheMissingDistances)
{
    add(Channel::TYPE_SPEED, constant(10, 36.0));
    // The GPS speed is twice the wheel speed, so the source of each distance can be told from its
    // length: 72 km/h is 20 m/s, which gives 200 m in 10 s, where the wheel speed would give 100
    // m.
    add(Channel::TYPE_GPS_SPEED, constant(10, 72.0));
    run->ensureValidDistanceChannel();
    ChannelSet const recorded = run->getChannelsWithData();
    ASSERT_TRUE(recorded.containsChannelsWithType(Channel::TYPE_DISTANCE));
    ASSERT_TRUE(recorded.containsChannelsWithType(Channel::TYPE_GPS_DISTANCE));
    JyxReference<Data> const gps
        = run->getData(*recorded.getChannelsWithType(Channel::TYPE_GPS_DISTANCE).begin(), false);
    EXPECT_NEAR(gps->getRawValues().last().value, 200.0, 1.0);

    run->ensureValidDistanceChannel();
    // Two speeds and two distances make four. A second call finds both distances present and adds
    // nothing.
    EXPECT_EQ(run->getChannelsWithData().size(), 4);
}

TEST_F(RunChannels, WheelCircumferenceScalesWheelSeriesOnly)
{
    JyxReference<Channel> const distance = add(Channel::TYPE_DISTANCE, ramp(4, 0.0, 10.0));
    JyxReference<Channel> const speed = add(Channel::TYPE_SPEED, constant(4, 36.0));
    JyxReference<Channel> const gpsDistance = add(Channel::TYPE_GPS_DISTANCE, ramp(4, 0.0, 10.0));
    JyxReference<Channel> const gpsSpeed = add(Channel::TYPE_GPS_SPEED, constant(4, 36.0));
    // The factor multiplies values and leaves times alone: 30 m at 3 s becomes 33 m, and 36 km/h
    // becomes 39.6 km/h. GPS series do not depend on the wheel and stay at 30 and 36.
    run->updateCircumference(1.1);
    EXPECT_DOUBLE_EQ(run->getData(distance, false)->getRawValues().at(3).value, 33.0);
    EXPECT_DOUBLE_EQ(run->getData(speed, false)->getRawValues().at(2).value, 39.6);
    EXPECT_EQ(run->getData(distance, false)->getRawValues().at(3).time, 3 * TD_ONE_SECOND);
    EXPECT_DOUBLE_EQ(run->getData(gpsDistance, false)->getRawValues().at(3).value, 30.0);
    EXPECT_DOUBLE_EQ(run->getData(gpsSpeed, false)->getRawValues().at(2).value, 36.0);

    // Without an old circumference there is nothing to scale by: the series are kept.
    for (double factor : {0.0, -1.0, NaN, std::numeric_limits<double>::infinity()}) {
        // The distance was already scaled once, so 33 has to survive each of the unusable factors:
        // zero, negative, NaN and infinite.
        run->updateCircumference(factor);
        EXPECT_DOUBLE_EQ(run->getData(distance, false)->getRawValues().at(3).value, 33.0) << factor;
    }

    // The correction itself notifies once (here nothing else changes).
    RunRef gpsOnly = store->newRun();
    // With no wheel series in the run there is nothing to scale, which leaves the correction's own
    // notification as the only one to count.
    record(gpsOnly, *store, Channel::TYPE_GPS_SPEED, constant(4, 36.0));
    CountingMonitor monitor;
    gpsOnly->addMonitor(&monitor);
    gpsOnly->updateCircumference(1.1);
    EXPECT_EQ(monitor.empty, 1);
    // The monitor is a local object registered by its address, so it has to be removed before it
    // goes out of scope. The check above is an EXPECT, which does not leave the test early and
    // skip the removal.
    gpsOnly->removeMonitor(&monitor);
}

TEST_F(RunChannels, TimeDistanceConversions)
{
    EXPECT_FALSE(run->timeDistanceConversionPossible());
    EXPECT_TRUE(std::isnan(run->timeToDistance(1.0)));
    EXPECT_TRUE(std::isnan(run->distanceToTime(1.0)));

    // The distance runs from 0 to 200 m in 20 s, so 120 m is reached at 12 s.
    add(Channel::TYPE_DISTANCE, ramp(20, 0.0, 10.0));
    EXPECT_TRUE(run->timeDistanceConversionPossible());
    EXPECT_NEAR(run->timeToDistance(5.0), 50.0, 1e-9);
    EXPECT_NEAR(run->distanceToTime(120.0), 12.0, 1e-4);
    EXPECT_DOUBLE_EQ(run->distanceToTime(0.0), 0.0);
    // Distances outside the series are clamped to its ends and do not give NaN: -5 m gives the
    // start and 5000 m the last time, 20 s.
    EXPECT_DOUBLE_EQ(run->distanceToTime(-5.0), 0.0);
    EXPECT_DOUBLE_EQ(run->distanceToTime(200.0), 20.0);
    EXPECT_DOUBLE_EQ(run->distanceToTime(5000.0), 20.0);
}

// The time of a distance is where the straight line between the two samples around it reaches it,
// whatever the distance channel's interpolation method (the "no" method included, whose steps
// would otherwise leave the search anywhere on a step); on a standstill, the time it was reached.
TEST_F(RunChannels, DistanceToTimeInvertsTheSeriesBetweenSamples)
{
    // 1 Hz: standing at 10 m from 2 s to 4 s.
    JyxReference<Channel> const distance = add(Channel::TYPE_DISTANCE, {0, 3, 10, 10, 10, 18, 40});
    struct Case
    {
        double distance;
        double seconds;
    };
    // For 6.5 m the samples around it are 3 m at 1 s and 10 m at 2 s, so the time is 1 + 3.5 / 7 =
    // 1.5 s. For 12 m they are 10 m at 4 s and 18 m at 5 s, which gives 4 + 2 / 8 = 4.25 s. The 10
    // m case hits the standstill and takes its first moment, 2 s.
    Case const cases[] = {{6.5, 1.5}, {10.0, 2.0}, {3.0, 1.0}, {3.7, 1.1}, {12.0, 4.25}, {0.1, 1.0 / 30}};
    // The null entry stands for a channel with no method set. It needs the cast because all
    // elements of the list must have one type.
    for (InterpolationMethod const* method : {static_cast<InterpolationMethod const*>(nullptr),
             InterpolationMethod::s_marksMethod, InterpolationMethod::s_averagingMethod,
             InterpolationMethod::s_noMethod}) {
        distance->setInterpolationMethod(method);
        for (Case const& c : cases)
            EXPECT_NEAR(run->distanceToTime(c.distance), c.seconds, 1e-9)
                << (method ? qPrintable(method->getName()) : "none") << " " << c.distance << " m";
    }
}

// On a curve that is not a recorded series the search closes in on the time to a fraction of a
// nanosecond, not to a millionth of the curve's last distance.
TEST(DistanceToTime, FindsTheTimeOnSmoothCurvesToTheNanosecond)
{
    // The slope is 25 + 3 cos(x) + 0.04 x, at least 22 over the range, so the curve rises
    // throughout and each distance belongs to exactly one time.
    auto const curve = [](double x) { return 25.0 * x + 3.0 * std::sin(x) + 0.02 * x * x; };
    JyxReference<DataView> const view(new FunctionView(curve, 0.0, 100.0));
    // The distance is computed from a known time, so that time is itself the expected answer.
    for (double x : {0.37, 13.1, 50.0, 77.77, 99.9})
        EXPECT_NEAR(Run::distanceToTime(curve(x), view), x, 1e-9) << x << " s";
}

TEST(DistanceToTime, StopsOnGapsAndOnCurvesItCannotSolve)
{
    // A gap in the curve: the search ends instead of looping on NaN.
    JyxReference<DataView> const gap(new FunctionView(
        [](double x) { return x > 3.0 && x < 9.0 ? std::numeric_limits<double>::quiet_NaN() : 10.0 * x; }, 0.0, 20.0));
    // 50 would be reached at 5 s, in the middle of the gap between 3 s and 9 s.
    EXPECT_TRUE(std::isnan(Run::distanceToTime(50.0, gap)));

    JyxReference<DataView> const nanEnd(
        new FunctionView([](double x) { return x > 19.0 ? std::numeric_limits<double>::quiet_NaN() : x; }, 0.0, 20.0));
    // The curve is defined at 5 s, but its end at 20 s is NaN, so there is no upper bound to
    // search from and the answer is NaN.
    EXPECT_TRUE(std::isnan(Run::distanceToTime(5.0, nanEnd)));
    EXPECT_TRUE(std::isnan(Run::distanceToTime(std::numeric_limits<double>::quiet_NaN(), gap)));
    EXPECT_TRUE(std::isnan(Run::distanceToTime(5.0, JyxReference<DataView>())));

    // A curve on which false position creeps: the answer comes back after a bounded search,
    // inside the bracket.
    JyxReference<DataView> const steep(new FunctionView([](double x) { return std::pow(x, 60.0); }, 0.0, 1.0));
    // The true solution is close to 0.9885, where the curve is very steep after being almost flat.
    // Only a result inside the range is required, not an exact one.
    double const x = Run::distanceToTime(0.5, steep);
    EXPECT_GE(x, 0.0);
    EXPECT_LE(x, 1.0);
}

TEST_F(RunChannels, OfferingComputedChannelsIsOneTransaction)
{
    add(Channel::TYPE_RPM);
    add(Channel::TYPE_SPEED);
    store->transactions.clear();
    // The result is not used: the call is made for the channels it creates and the transactions it
    // logs.
    run->getChannelsWithDataView(Jyx::MODE_NONE);
    EXPECT_EQ(store->transactions, (QStringList{"begin:offerComputedChannels", "commit:offerComputedChannels"}));

    // A creation that fails rolls the whole offer back.
    JyxReference<TestStore> failing(new TestStore);
    RunRef other = failing->newRun();
    record(other, *failing, Channel::TYPE_RPM, constant(4, 1.0));
    record(other, *failing, Channel::TYPE_SPEED, constant(4, 1.0));
    // The limit is set after the inputs are recorded, so that it applies to the offer alone. Slip
    // and time are both needed, and with one creation allowed the offer fails partway.
    failing->channelCreationsAllowed = 1;
    EXPECT_THROW(other->getChannelsWithDataView(Jyx::MODE_NONE), StoreException);
    // The exception reaches the caller, and the log ends in a rollback in place of the commit, so
    // no half-made offer is kept.
    EXPECT_EQ(failing->transactions, (QStringList{"begin:offerComputedChannels", "rollback:offerComputedChannels"}));
}

TEST_F(RunChannels, LapListChannelsAskEachRunOnce)
{
    add(Channel::TYPE_THROTTLE_POSITION);
    LapList const laps = addLaps(run, {{TD_ONE_SECOND}, {TD_ONE_SECOND}});
    store->transactions.clear();
    ChannelSet const channels = laps.getChannelsWithDataView(Jyx::MODE_NONE);
    EXPECT_EQ(typesOf(channels),
        (QSet<int>{Channel::TYPE_THROTTLE_POSITION, Channel::TYPE_THROTTLE_RATE, Channel::TYPE_TIME}));
    // One begin and one end make two entries. Both laps belong to the same run, which is asked
    // once and not once per lap.
    EXPECT_EQ(store->transactions.size(), 2);
}

} // namespace

#include "import/framework/ImportDriver.h"

#include "support_SyntheticTrace.h"

#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"
#include "model/values/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace gps_acceleration_channels_test {

using pellwick::test::addSeries;

namespace {

using RunRef = JyxReference<::Run>;

constexpr double G = 9.80665;

// count samples at 10 Hz of f(t), t in seconds.
QVector<Measurement> series(int count, std::function<double(double)> const& f)
{
    QVector<Measurement> samples;
    for (int i = 0; i < count; ++i)
        samples.append({qint64(i) * TD_ONE_SECOND / 10, f(i / 10.0)});
    return samples;
}

class GpsAccelerationTest : public ::testing::Test
{
protected:
    // The values of the run's series of the type; empty when it has none.
    QVector<Measurement> valuesOf(RunRef const& run, Channel::Type type)
    {
        for (JyxReference<Channel> const& channel : run->getChannelsWithData()) {
            if (channel->getType() == type)
                return run->getData(channel, false)->getRawValues();
        }
        return {};
    }
    // The largest deviation from `expected` over the samples, leaving out `margin` at each end.
    static double deviation(QVector<Measurement> const& samples, double expected, int margin = 5)
    {
        double worst = 0.0;
        for (int i = margin; i < samples.size() - margin; ++i)
            worst = std::max(worst, std::abs(samples.at(i).value - expected));
        return worst;
    }
    void setUnit(Channel::Type type, Unit::Specific unit)
    {
        store->getChannelByType(type)->setUnit(Unit::getSpecificUnit(unit));
    }

    JyxReference<Store> store{new MemoryStore};
    RunRef run = store->newRun();
};

TEST_F(GpsAccelerationTest, LongitudinalFromGpsSpeedInItsOwnUnit)
{
    // 1 m/s per second, recorded in km/h and then in m/s.
    for (Unit::Specific unit : {Unit::KM_PER_HOUR, Unit::METERS_PER_SECOND, Unit::MILES_PER_HOUR}) {
        JyxReference<Store> const store(new MemoryStore);
        RunRef const run = store->newRun();
        Unit const* const speedUnit = Unit::getSpecificUnit(unit);
        store->getChannelByType(Channel::TYPE_GPS_SPEED)->setUnit(speedUnit);
        addSeries(run, Channel::TYPE_GPS_SPEED, series(201, [&](double t) {
            return Unit::getSpecificUnit(Unit::METERS_PER_SECOND)->convertTo(speedUnit, t);
        }));
        ensureValidGPSAccelerationChannels(store, run);
        QVector<Measurement> const a = valuesOf(run, Channel::TYPE_GPS_LONGITUDINAL_ACCELERATION);
        ASSERT_EQ(a.size(), 200) << unit; // one every 0.1 s over the 20 s of the run
        EXPECT_EQ(a.at(7).time, 700 * TD_ONE_MSECOND);
        EXPECT_LT(deviation(a, 1.0 / G), 1e-3) << unit;
        // No heading, altitude or lateral source: nothing else.
        EXPECT_TRUE(valuesOf(run, Channel::TYPE_GPS_LATERAL_ACCELERATION).isEmpty());
        EXPECT_TRUE(valuesOf(run, Channel::TYPE_VERTICAL_ACCELERATION).isEmpty());
    }
}

TEST_F(GpsAccelerationTest, RunsLongerThanALoggerRecordsGetNone)
{
    // Two speed samples 8,388,610 steps of 0.1 s apart (9.7 days): longer than any logger
    // records, so no series of a value per step is made.
    addSeries(run, Channel::TYPE_GPS_SPEED, {{0, 10.0}, {838861 * TD_ONE_SECOND, 10.0}});
    ensureValidGPSAccelerationChannels(store, run);
    EXPECT_TRUE(valuesOf(run, Channel::TYPE_GPS_LONGITUDINAL_ACCELERATION).isEmpty());
}

TEST_F(GpsAccelerationTest, LateralFromSpeedAndHeadingAcrossNorth)
{
    // 10 m/s, turning right at 10 degrees a second through north: 340 ... 359, 0, ... 100.
    auto heading = [](double t) { return std::fmod(340.0 + 10.0 * t, 360.0); };
    QVector<Measurement> const headings = series(121, heading);
    double const expected = 10.0 * (10.0 * M_PI / 180.0) / G;
    for (Unit::Specific unit : {Unit::KM_PER_HOUR, Unit::METERS_PER_SECOND}) {
        JyxReference<Store> const store(new MemoryStore);
        RunRef const run = store->newRun();
        Unit const* const speedUnit = Unit::getSpecificUnit(unit);
        store->getChannelByType(Channel::TYPE_GPS_SPEED)->setUnit(speedUnit);
        double const speed = Unit::getSpecificUnit(Unit::METERS_PER_SECOND)->convertTo(speedUnit, 10.0);
        addSeries(run, Channel::TYPE_GPS_SPEED, series(121, [&](double) { return speed; }));
        addSeries(run, Channel::TYPE_HEADING, headings);
        ensureValidGPSAccelerationChannels(store, run);

        QVector<Measurement> const lateral = valuesOf(run, Channel::TYPE_GPS_LATERAL_ACCELERATION);
        ASSERT_EQ(lateral.size(), 120);
        EXPECT_LT(deviation(lateral, expected), 1e-3 * expected) << unit;
        // The heading channel keeps what the logger recorded.
        EXPECT_EQ(valuesOf(run, Channel::TYPE_HEADING), headings);
    }
}

TEST_F(GpsAccelerationTest, ExistingSeriesAreKeptAndLoggerAccelerationsCopied)
{
    QVector<Measurement> const recorded = series(50, [](double t) { return 0.3 * t; });
    QVector<Measurement> const longitudinal = series(50, [](double) { return 0.5; });
    QVector<Measurement> const lateral = series(50, [](double) { return -0.7; });
    addSeries(run, Channel::TYPE_GPS_SPEED, series(50, [](double t) { return 20.0 + t; }));
    addSeries(run, Channel::TYPE_HEADING, series(50, [](double t) { return 10.0 * t; }));
    addSeries(run, Channel::TYPE_GPS_LATERAL_ACCELERATION, recorded);
    ensureValidGPSAccelerationChannels(store, run);
    EXPECT_EQ(valuesOf(run, Channel::TYPE_GPS_LATERAL_ACCELERATION), recorded);

    // Without GPS speed the logger's own accelerations stand in.
    RunRef const logger = store->newRun();
    addSeries(logger, Channel::TYPE_LONGITUDINAL_ACCELERATION, longitudinal);
    addSeries(logger, Channel::TYPE_LATERAL_ACCELERATION, lateral);
    addSeries(logger, Channel::TYPE_HEADING, series(50, [](double t) { return 10.0 * t; }));
    ensureValidGPSAccelerationChannels(store, logger);
    EXPECT_EQ(valuesOf(logger, Channel::TYPE_GPS_LONGITUDINAL_ACCELERATION), longitudinal);
    EXPECT_EQ(valuesOf(logger, Channel::TYPE_GPS_LATERAL_ACCELERATION), lateral);
}

TEST_F(GpsAccelerationTest, VerticalFromAltitudeInItsOwnUnit)
{
    // Falling freely: -1 g, whether the altitude is in metres or in feet.
    for (Unit::Specific unit : {Unit::METERS, Unit::FEET}) {
        JyxReference<Store> const store(new MemoryStore);
        RunRef const run = store->newRun();
        Unit const* const altitudeUnit = Unit::getSpecificUnit(unit);
        store->getChannelByType(Channel::TYPE_ALTITUDE)->setUnit(altitudeUnit);
        addSeries(run, Channel::TYPE_ALTITUDE, series(101, [&](double t) {
            return Unit::getSpecificUnit(Unit::METERS)->convertTo(altitudeUnit, 1000.0 - 0.5 * G * t * t);
        }));
        ensureValidGPSAccelerationChannels(store, run);
        QVector<Measurement> const vertical = valuesOf(run, Channel::TYPE_VERTICAL_ACCELERATION);
        ASSERT_EQ(vertical.size(), 100);
        EXPECT_LT(deviation(vertical, -1.0), 1e-3) << unit;
    }
}

} // namespace

} // namespace gps_acceleration_channels_test

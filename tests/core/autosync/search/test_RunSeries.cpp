// The run's side of the search: which speed channel, how it is sampled, and the clamp.

#include "autosync/network/AutosyncModel.h"
#include "autosync/search/RunSeries.h"
#include "model/values/Units.h"
#include "model/views/ConversionDataView.h"
#include "model/views/DataView.h"
#include "model/views/SmoothingDataView.h"

#include "search/support_FakeModel.h"
#include "support_RunDataFixture.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace run_series_test {

namespace {

using namespace rundata;

Unit const* unit(Unit::Specific specific)
{
    return Unit::getSpecificUnit(specific);
}

class RunSeries : public ::testing::Test
{
protected:
    JyxReference<TestStore> store{new TestStore};
    JyxReference<::Run> run = store->newRun();

    // A recorded series of a new channel of the type, in the unit, one sample per 0.1 s.
    JyxReference<Channel> add(Channel::Type type, Unit::Specific stored, QVector<double> const& values)
    {
        JyxReference<Channel> const channel = store->makeChannel(type);
        channel->setUnit(unit(stored));
        channel->setDisplayUnit(unit(stored));
        QVector<Measurement> samples;
        for (int i = 0; i < values.size(); ++i)
            samples.append(Measurement(qint64(i) * 100 * TD_ONE_MSECOND, values[i]));
        run->newData(channel, false)->setRawValues(samples);
        return channel;
    }

    // 10 s of a constant speed with one sample of twice that at 5 s.
    static QVector<double> withSpike(double value)
    {
        QVector<double> values = constant(100, value);
        values[50] = 2 * value;
        return values;
    }

    int codeOfSpeedView()
    {
        try {
            getSpeedDataViewForAutosync(run);
        } catch (AutosyncException const& e) {
            return e.getCode();
        }
        return 0;
    }
};

TEST_F(RunSeries, GpsSpeedWinsUnsmoothedAndConverted)
{
    add(Channel::TYPE_SPEED, Unit::METERS_PER_SECOND, constant(100, 1.0));
    JyxReference<Channel> const gps = add(Channel::TYPE_GPS_SPEED, Unit::KM_PER_HOUR, withSpike(36.0));
    // Shown in miles per hour: the conversion goes from the stored unit.
    gps->setDisplayUnit(unit(Unit::MILES_PER_HOUR));
    JyxReference<DataView> const view = getSpeedDataViewForAutosync(run);
    EXPECT_DOUBLE_EQ(view->getValue(5.0, 5.0), 20.0);
    EXPECT_DOUBLE_EQ(view->getValue(2.0, 2.0), 10.0);
}

TEST_F(RunSeries, SpeedSensorSmoothedOver100Milliseconds)
{
    add(Channel::TYPE_SPEED, Unit::KM_PER_HOUR, withSpike(36.0));
    JyxReference<DataView> const view = getSpeedDataViewForAutosync(run);
    double const peak = view->getValue(5.0, 5.0);
    EXPECT_GT(peak, 10.0);
    EXPECT_LT(peak, 19.0);
    EXPECT_NEAR(view->getValue(2.0, 2.0), 10.0, 1e-9);
}

TEST_F(RunSeries, MetresPerSecondAreNotWrapped)
{
    add(Channel::TYPE_GPS_SPEED, Unit::METERS_PER_SECOND, withSpike(10.0));
    JyxReference<DataView> const view = getSpeedDataViewForAutosync(run);
    EXPECT_FALSE(dynamic_cast<ConversionDataView*>(view.data()));
    EXPECT_EQ(view->getYUnit(), unit(Unit::METERS_PER_SECOND));
    EXPECT_DOUBLE_EQ(view->getValue(5.0, 5.0), 20.0);
}

TEST_F(RunSeries, NoSingleSpeedChannel)
{
    EXPECT_EQ(codeOfSpeedView(), 1);
    add(Channel::TYPE_SPEED, Unit::METERS_PER_SECOND, constant(100, 1.0));
    add(Channel::TYPE_GPS_SPEED, Unit::METERS_PER_SECOND, constant(100, 1.0));
    EXPECT_EQ(codeOfSpeedView(), 0);
    add(Channel::TYPE_GPS_SPEED, Unit::METERS_PER_SECOND, constant(100, 1.0));
    EXPECT_EQ(codeOfSpeedView(), 1);

    JyxReference<TestStore> otherStore(new TestStore);
    run = otherStore->newRun();
    store = otherStore;
    add(Channel::TYPE_SPEED, Unit::METERS_PER_SECOND, constant(100, 1.0));
    add(Channel::TYPE_SPEED, Unit::METERS_PER_SECOND, constant(100, 1.0));
    EXPECT_EQ(codeOfSpeedView(), 1);
    // The search from a run passes the failure on.
    JyxReference<AutosyncModel> const model(new autosynctest::FakeModel(QVector<double>(3000)));
    try {
        model->getOffset(QVector<float>(), run, nullProgressReceiver);
        ADD_FAILURE() << "no exception";
    } catch (AutosyncException const& e) {
        EXPECT_EQ(e.getCode(), 1);
        EXPECT_EQ(e.getMessage(), QStringLiteral("Cannot perform autosync on this run."));
    }
}

TEST_F(RunSeries, SampledOnTheFrameGrid)
{
    // 120 s accelerating at 0.05 m/s^2 from 10 m/s.
    add(Channel::TYPE_GPS_SPEED, Unit::METERS_PER_SECOND, ramp(1200, 10.0, 0.005));
    JyxReference<DataView> const view = getSpeedDataViewForAutosync(run);
    for (bool const clampAndScale : {false, true}) {
        QPair<QVector<double>, QVector<double>> const series = getSpeedAndAccelerationForAutosync(view, clampAndScale);
        int const n = int(120.0 / autosync::FRAME_PERIOD);
        ASSERT_EQ(series.first.size(), n);
        ASSERT_EQ(series.second.size(), n);
        for (int i = 20; i < n - 20; i += 37) {
            double const x = i * 120.0 / n;
            EXPECT_NEAR(series.first[i], 10.0 + 0.05 * x, 1e-3) << i;
            EXPECT_NEAR(series.second[i], clampAndScale ? 0.2 : 0.05, 1e-3) << i;
        }
    }
}

TEST_F(RunSeries, GapsInTheSpeedAreLeftOut)
{
    QVector<double> values = ramp(1200, 10.0, 0.005);
    for (int i = 500; i < 530; ++i)
        values[i] = NaN;
    add(Channel::TYPE_GPS_SPEED, Unit::METERS_PER_SECOND, values);
    for (bool const clampAndScale : {false, true}) {
        QPair<QVector<double>, QVector<double>> const series
            = getSpeedAndAccelerationForAutosync(getSpeedDataViewForAutosync(run), clampAndScale);
        QPair<QVector<double>, QVector<double>> const raw
            = getSpeedAndAccelerationForAutosync(getSpeedDataViewForAutosync(run), false);
        int gaps = 0;
        for (int i = 0; i < series.first.size(); ++i) {
            if (std::isnan(raw.second[i])) {
                ++gaps;
                EXPECT_TRUE(std::isnan(series.first[i])) << i;
                if (clampAndScale) {
                    EXPECT_EQ(series.second[i], 1.0);
                }
            }
        }
        EXPECT_GT(gaps, 50); // 3 s of 0.043 s samples
    }
}

// A long run of a wheel sensor is smoothed in parts on several threads: the speed must be bit for
// bit the one pass's, gaps and all.
TEST_F(RunSeries, LongRunSmoothedInPartsAsInOnePass)
{
    // 700 s at 100 Hz in km/h, without samples for 10 s and with 3 s not a number.
    JyxReference<Channel> const channel = store->makeChannel(Channel::TYPE_SPEED);
    channel->setUnit(unit(Unit::KM_PER_HOUR));
    channel->setDisplayUnit(unit(Unit::KM_PER_HOUR));
    QVector<Measurement> samples;
    for (int i = 0; i <= 70000; ++i) {
        if (i >= 30000 && i < 31000)
            continue;
        double const t = i / 100.0;
        double const value = i >= 50000 && i < 50300 ? std::nan("") : 90 + 30 * std::sin(t / 9) + (i % 7) * 0.5;
        samples.append(Measurement(qint64(i) * 10 * TD_ONE_MSECOND, value));
    }
    run->newData(channel, false)->setRawValues(samples);
    JyxReference<DataView> const view = getSpeedDataViewForAutosync(run);
    QVector<double> const speeds = getSpeedAndAccelerationForAutosync(view, false).first;

    JyxReference<DataView> const onePass(new SmoothingDataView(view, 400 * TD_ONE_MSECOND, 60));
    QVector<double> const expected = onePass->getValues(onePass->getMinX(), onePass->getMaxX(), autosync::FRAME_PERIOD);
    ASSERT_EQ(speeds.size(), expected.size());
    int numbers = 0;
    for (int i = 0; i < speeds.size(); ++i) {
        if (std::isnan(speeds[i]))
            continue;
        ++numbers;
        ASSERT_EQ(std::memcmp(&speeds[i], &expected[i], sizeof(double)), 0) << i << ": " << speeds[i] << " " << expected[i];
    }
    EXPECT_GT(numbers, speeds.size() * 9 / 10);
}

TEST(RunSeriesClamp, ClampedAndScaled)
{
    struct Case
    {
        double in, out;
    };
    double const nan = std::numeric_limits<double>::quiet_NaN();
    for (Case const c : {Case{0.3, 1.0}, Case{-1.0, -1.0}, Case{0.1, 0.4}, Case{0.25, 1.0}, Case{-0.25, -1.0},
                         Case{0.0, 0.0}, Case{nan, 1.0}}) {
        EXPECT_EQ(autosync::clampAndScaleAcceleration(c.in), c.out) << c.in;
    }
}

} // namespace

} // namespace run_series_test

#include "model/views/DataHistogramView.h"

#include "model/channels/Channel.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/values/CachedData.h"
#include "model/values/Interpolation.h"
#include "model/values/Units.h"
#include "model/views/DataDataView.h"
#include "model/views/LapDataView.h"
#include "model/views/SubsetDataView.h"
#include "support_DataViewFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

using namespace pellwick::test;

namespace {

JyxReference<DataHistogramView> histogram(
    JyxReference<FunctionView> const& source, double start = 0, double width = 10, double end = 100)
{
    return JyxReference<DataHistogramView>(
        new DataHistogramView(JyxReference<DataView>(source), start, width, end, QColor(1, 2, 3)));
}

double sum(QVector<double> const& values)
{
    double result = 0;
    for (double v : values)
        result += v;
    return result;
}

} // namespace

TEST(DataHistogramView, ContainerLayout)
{
    auto source = functionView([](double) { return 1.0; }, 0, 60);
    auto wide = histogram(source);
    EXPECT_EQ(wide->getContainerCount(), 10);
    EXPECT_EQ(wide->getRangeValues(), (QVector<double>{5, 15, 25, 35, 45, 55, 65, 75, 85, 95}));
    EXPECT_EQ(histogram(source, 0, 10, 5)->getContainerCount(), 1);
    EXPECT_EQ(histogram(source, 0, 0, 100)->getContainerCount(), 1); // no endless row for a zero width
    EXPECT_EQ(histogram(source, 0, 3, 10)->getContainerCount(), 3);
}

// A width tiny against the range (a slip of the user, a bad stored setting) must
// not build millions of containers, nor millions of middles to label them.
TEST(DataHistogramView, TinyWidthsAreBoundedToTheMostContainers)
{
    auto source = functionView([](double) { return 42.0; }, 0, 60);
    struct Case
    {
        double start, width, end;
        int count;
    };
    Case const cases[] = {
        {0, 0.001, 100, HistogramView::MAX_CONTAINER_COUNT},
        {0, 1e-12, 100, HistogramView::MAX_CONTAINER_COUNT},
        {-1e300, 1, 1e300, HistogramView::MAX_CONTAINER_COUNT},
        {0, 100.0 / HistogramView::MAX_CONTAINER_COUNT * 2, 100, HistogramView::MAX_CONTAINER_COUNT / 2},
    };
    for (Case const& c : cases) {
        auto view = histogram(source, c.start, c.width, c.end);
        EXPECT_EQ(view->getContainerCount(), c.count) << c.width;
        EXPECT_EQ(view->getRangeValues().size(), c.count) << c.width;
    }
    // The capped row still holds every sample: 42 lies beyond the last container.
    auto fine = histogram(source, 0, 1e-6, 100);
    QVector<double> const values = fine->getValues();
    ASSERT_EQ(values.size(), HistogramView::MAX_CONTAINER_COUNT);
    EXPECT_NEAR(values.last(), 60, 1e-6);
    EXPECT_NEAR(sum(values), 60, 1e-6);
    // Asked for more containers than a histogram has: none, and the source is not sampled.
    source->requests.clear();
    EXPECT_TRUE(fine->getValues(0, 1, HistogramView::MAX_CONTAINER_COUNT + 1).isEmpty());
    EXPECT_TRUE(fine->getValues(0, 1, std::numeric_limits<int>::max()).isEmpty());
    EXPECT_TRUE(source->requests.isEmpty());
}

TEST(DataHistogramView, TimeSpentPerBand)
{
    // A 60 s view at a constant 42: all 60 s in the band 40 .. 50.
    auto constant = histogram(functionView([](double) { return 42.0; }, 0, 60));
    QVector<double> const values = constant->getValues();
    ASSERT_EQ(values.size(), 10);
    for (int i = 0; i < 10; ++i) {
        if (i == 4)
            EXPECT_NEAR(values[i], 60, 1e-9);
        else
            EXPECT_EQ(values[i], 0) << i;
    }
    EXPECT_NEAR(constant->getMaxValue(), 60, 1e-9);
    EXPECT_EQ(constant->getMinValue(), 0);

    // Band edges fall between samples: one sample's share either way (60 s / 1000
    // samples, 100 s / 1000 samples below).
    double const oneShare = 0.1 + 1e-9;

    // Below the first container and from the end upwards: the outer containers.
    auto outside = histogram(functionView([](double x) { return x < 20 ? -5.0 : 250.0; }, 0, 60));
    QVector<double> const outer = outside->getValues();
    EXPECT_NEAR(outer[0], 20, oneShare);
    EXPECT_NEAR(outer[9], 40, oneShare);
    EXPECT_NEAR(sum(outer), 60, 1e-9);

    // A linear ramp spends equal time in every band; NaN samples count nowhere.
    auto ramp = histogram(functionView([](double x) { return x; }, 0, 100));
    for (double v : ramp->getValues())
        EXPECT_NEAR(v, 10, oneShare);
    auto gappy = histogram(functionView([](double x) { return x < 30 ? NaN : 5.0; }, 0, 60));
    EXPECT_NEAR(gappy->getValue(0), 30, oneShare);
    EXPECT_NEAR(sum(gappy->getValues()), 30, oneShare);

    auto gaps = histogram(functionView([](double) { return NaN; }, 0, 60));
    EXPECT_EQ(gaps->getValues(), QVector<double>(10, 0.0));
    EXPECT_EQ(gaps->getMaxValue(), 0);
}

TEST(DataHistogramView, ExplicitContainersAndEmptyRequests)
{
    auto source = functionView([](double) { return 42.0; }, 0, 60);
    auto view = histogram(source);
    EXPECT_TRUE(view->getValues(0, 0, 10).isEmpty());
    EXPECT_TRUE(view->getValues(0, 10, 0).isEmpty());
    EXPECT_TRUE(view->getValues(0, 10, -3).isEmpty());
    // Samples 100 per container over the source's x range, in display units.
    source->requests.clear();
    QVector<double> const two = view->getValues(40, 1, 2);
    ASSERT_EQ(source->requests.size(), 1);
    EXPECT_EQ(source->requests[0].size(), 200);
    EXPECT_NEAR(two[1], 60, 1e-9); // 42 is beyond 40 .. 42: the last container
    EXPECT_EQ(two[0], 0);
    EXPECT_TRUE(std::isnan(view->getValue(10)));
    EXPECT_TRUE(std::isnan(view->getValue(-1)));
}

TEST(DataHistogramView, BinsInTheSourcesDisplayUnits)
{
    auto source = functionView([](double) { return 10.0; }, 0, 60); // 10 m/s = 36 km/h
    source->yUnit = Unit::getSpecificUnit(Unit::METERS_PER_SECOND);
    source->displayYUnit = Unit::getSpecificUnit(Unit::KM_PER_HOUR);
    source->yLabel = QStringLiteral("Speed");
    auto view = histogram(source);
    EXPECT_NEAR(view->getValue(3), 60, 1e-9);
    EXPECT_EQ(view->getXLabel(), QStringLiteral("Speed"));
    EXPECT_EQ(view->getYLabel(), QStringLiteral("Time"));
    EXPECT_EQ(view->getXUnit(), source->yUnit);
    EXPECT_EQ(view->getDisplayXUnit(), source->displayYUnit);
    EXPECT_EQ(view->getYUnit(), Unit::getSpecificUnit(Unit::SECONDS));
    EXPECT_EQ(view->getColor(), QColor(1, 2, 3));
}

// Reading the containers one by one samples the source once, not once per
// container; a change of the source, of its range or of its display unit makes
// the next reading sample it again.
TEST(DataHistogramView, ContainersAreComputedOncePerChange)
{
    double level = 42;
    auto source = functionView([&level](double) { return level; }, 0, 60);
    auto view = histogram(source);
    source->requests.clear();
    for (int i = 0; i < view->getContainerCount(); ++i)
        view->getValue(i);
    view->getMaxValue();
    view->getValues();
    EXPECT_EQ(source->requests.size(), 1);

    level = 12;
    source->callMonitors(QVariant());
    EXPECT_NEAR(view->getValue(1), 60, 1e-9);
    EXPECT_EQ(source->requests.size(), 2);

    source->maxX = 30;
    EXPECT_NEAR(view->getValue(1), 30, 1e-9);
    EXPECT_EQ(source->requests.size(), 3);

    source->yUnit = Unit::getSpecificUnit(Unit::METERS_PER_SECOND);
    source->displayYUnit = Unit::getSpecificUnit(Unit::KM_PER_HOUR); // 12 m/s = 43.2 km/h
    EXPECT_NEAR(view->getValue(4), 30, 1e-9);
    EXPECT_EQ(source->requests.size(), 4);
}

// A histogram of a lap of a recorded series must follow a rewrite of that series, even when the
// rewrite keeps the time range and no view in between announces anything: its containers are
// keyed on the samples the series hands out.
TEST(DataHistogramView, FollowsARewriteOfTheRecordedSeries)
{
    MemoryStore store;
    JyxReference<::Run> const run = store.newRun();
    LapList const laps = run->newLaps(2);
    laps[0]->setSplitTimes({10 * TD_ONE_SECOND});
    laps[1]->setSplitTimes({20 * TD_ONE_SECOND});
    JyxReference<Channel> const channel = store.newChannel();
    channel->setInterpolationMethod(InterpolationMethod::s_marksMethod);

    // Samples every 100 ms over 40 s; the second lap (10 s to 30 s) is the one shown.
    auto samplesOf = [](std::function<double(qint64)> const& value) {
        QVector<Measurement> samples;
        for (qint64 t = 0; t <= 40 * TD_ONE_SECOND; t += 100 * TD_ONE_MSECOND)
            samples.append(Measurement(t, value(t)));
        return samples;
    };
    struct Case
    {
        char const* name;
        bool recorded; // a series of the store, or one of a computed channel that announces nothing
        std::function<void(Data&)> rewrite;
        int container; // where the whole lap ends up after the rewrite
    };
    std::vector<Case> const cases{
        {"values replaced", true,
            [&](Data& data) { data.setRawValues(samplesOf([](qint64) { return 7000.0; })); }, 7},
        {"offset", true, [](Data& data) { data.offset(3000); }, 7},
        {"computed series replaced", false,
            [&](Data& data) { data.setRawValues(samplesOf([](qint64) { return 9500.0; })); }, 9},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        JyxReference<Data> const data = c.recorded ? run->newData(channel, false)
                                                   : JyxReference<Data>(new CachedData(run, channel));
        data->setRawValues(samplesOf([](qint64) { return 4000.0; }));
        JyxReference<DataView> const lapView(
            new LapDataView(laps[1], JyxReference<DataView>(new DataDataView(data)), false));
        JyxReference<DataHistogramView> const view(
            new DataHistogramView(lapView, 0, 1000, 10000, QColor(1, 2, 3)));
        EXPECT_NEAR(view->getValue(4), 20, 1e-9);
        EXPECT_NEAR(view->getMaxValue(), 20, 1e-9);

        c.rewrite(*data);
        EXPECT_NEAR(view->getValue(4), 0, 1e-9);
        EXPECT_NEAR(view->getValue(c.container), 20, 1e-9);
        EXPECT_NEAR(view->getMaxValue(), 20, 1e-9);
    }
}

// The number the caches are keyed on: unchanged samples keep it; other samples or another
// interpolation method of the channel give a larger one, which wrapping views pass on. The
// range statistics a view remembers follow a rewrite as well.
TEST(DataHistogramView, ContentRevisionFollowsTheSeries)
{
    MemoryStore store;
    JyxReference<::Run> const run = store.newRun();
    JyxReference<Channel> const channel = store.newChannel();
    channel->setInterpolationMethod(InterpolationMethod::s_marksMethod);
    // A square wave: 0 and 100 alternating every 50 ms.
    QVector<Measurement> samples;
    for (int i = 0; i <= 200; ++i)
        samples.append(Measurement(i * 50 * TD_ONE_MSECOND, (i % 2) * 100.0));
    JyxReference<Data> const data = run->newData(channel, false);
    data->setRawValues(samples);
    JyxReference<DataView> const raw(new DataDataView(data));
    EXPECT_EQ(raw->getMaxY(0, 10, false), 100);
    EXPECT_EQ(raw->getMinY(0, 10, true), 0);
    double const average = raw->getAvgY(0, 10);
    quint64 const revision = raw->getContentRevision();
    EXPECT_NE(revision, 0u);
    EXPECT_EQ(raw->getContentRevision(), revision);
    data->setRawValues(data->getRawValues()); // the same samples again
    EXPECT_EQ(raw->getContentRevision(), revision);

    channel->setInterpolationMethod(InterpolationMethod::s_averagingMethod);
    quint64 const afterMethod = raw->getContentRevision();
    EXPECT_GT(afterMethod, revision);
    JyxReference<DataView> const lap(new SubsetDataView(raw, false, 1, 5));
    EXPECT_EQ(lap->getContentRevision(), afterMethod);
    QVector<Measurement> changed = samples;
    changed[3].value = 500;
    changed[4].value = -5;
    data->setRawValues(changed);
    EXPECT_GT(lap->getContentRevision(), afterMethod);
    // The range statistics the view remembers follow the new samples too.
    EXPECT_EQ(raw->getMaxY(0, 10, false), 500);
    EXPECT_EQ(raw->getMinY(0, 10, true), -5);
    EXPECT_NE(raw->getAvgY(0, 10), average);
}

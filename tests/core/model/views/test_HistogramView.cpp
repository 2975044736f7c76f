#include "model/views/DataHistogramView.h"

#include "model/values/Units.h"
#include "support_DataViewFixtures.h"

#include <gtest/gtest.h>

#include <limits>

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

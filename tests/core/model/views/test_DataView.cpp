/*
 * Builds views over plain functions of x and checks what DataView derives from them: evenly spaced
 * samples, integrals, derivatives, titles, unit conversions and integer times. The fixture logs
 * the xs it is asked for in requests, so a test can check the sampling as well as the values.
 * Without an explicit range the view runs from 0 to 100. Units are set straight on the fixture's
 * fields before the converted readings.
 */
#include "model/views/DataView.h"

#include "support_DataViewFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>

using namespace pellwick::test;

TEST(DataView, EvenValuesStartAtFromAndLeaveOutTo)
{
    auto view = functionView([](double x) { return x; });
    EXPECT_EQ(view->getValues(0.0, 10.0, 4), (QVector<double>{0, 2.5, 5, 7.5}));
    ASSERT_EQ(view->requests.size(), 1);
    EXPECT_EQ(view->requests[0], (QVector<double>{0, 2.5, 5, 7.5}));

    EXPECT_TRUE(view->getValues(0.0, 10.0, 0).isEmpty());
    EXPECT_TRUE(view->getValues(0.0, 10.0, -3).isEmpty());
    // The type of the last argument picks the overload: an int is a number of values, a double is
    // the step between them. Here 10 / 3.0 = 3.33 gives 3 values.
    EXPECT_EQ(view->getValues(0.0, 10.0, 3.0).size(), 3);
    EXPECT_EQ(view->getValues(0.0, 10.0, 4.0).size(), 2); // 10 / 4 truncates
    // Whole view: 0 to 100 in 4 steps.
    EXPECT_EQ(view->getValues(4), (QVector<double>{0, 25, 50, 75}));
}

TEST(DataView, ImpossibleStepsGiveNoValuesInsteadOfAnIntegerOverflow)
{
    auto view = functionView([](double x) { return x; });
    struct Case
    {
        double from, to, step;
    };
    // The number of values is range / step, which must be checked before it becomes an int. 1e300
    // / 1e-300 overflows even a double to infinity, and the reversed range 10 to 0 would give -10.
    Case const cases[] = {
        {0, 10, 0},
        {0, 10, -1},
        {0, 10, NaN},
        {NaN, 10, 1},
        {0, Inf, 1},
        {0, 1e300, 1e-300},
        {10, 0, 1},
    };
    for (auto const& c : cases) {
        EXPECT_TRUE(view->getValues(c.from, c.to, c.step).isEmpty()) << c.from << " " << c.to << " " << c.step;
        EXPECT_TRUE(view->integrateOverRange(c.from, c.to, c.step, 0).isEmpty());
        EXPECT_TRUE(view->differentiateOverRange(c.from, c.to, c.step).isEmpty());
    }
}

TEST(DataView, BaseValueIsAThirdIntoTheRange)
{
    auto view = functionView([](double x) { return x; });
    // 3 + (6 - 3) / 3 = 4; an empty range gives its start.
    EXPECT_DOUBLE_EQ(view->getValue(3, 6), 4.0);
    EXPECT_DOUBLE_EQ(view->getValue(3, 3), 3.0);
}

TEST(DataView, IntegralCarriesOverNaNSamples)
{
    // Samples at x = 0, 1, 2, 3: 1, 3, NaN, 5.
    auto view = functionView([](double x) {
        QVector<double> const samples{1, 3, NaN, 5};
        return samples[int(x)];
    });
    // Trapezoids: (1 + 3) / 2 adds 2, the NaN adds nothing, and the next step averages the last
    // valid sample with the new one, (3 + 5) / 2 = 4, over one step only.
    EXPECT_EQ(view->integrateOverRange(0, 4, 1, 0), (QVector<double>{0, 2, 2, 6}));
    EXPECT_EQ(view->integrateOverRange(0, 4, 1, 10), (QVector<double>{10, 12, 12, 16}));
    EXPECT_TRUE(view->integrateOverRange(2, 2, 1, 0).isEmpty());
}

TEST(DataView, DerivativeOfSamples)
{
    auto view = functionView([](double x) { return x * x; }, 0, 3);
    // Samples are 0, 1, 4. The ends use their one neighbour, 1 - 0 and 4 - 1, and the middle uses
    // both, (4 - 0) / 2 = 2.
    EXPECT_EQ(view->differentiate(1), (QVector<double>{1, 2, 3}));
}

TEST(DataView, MinLimitedPeriod)
{
    auto view = functionView([](double x) { return x; }, 10, 60);
    EXPECT_DOUBLE_EQ(view->getMinLimitedPeriod(0, 100), 0.002);
    // A NaN at either end still gives a usable period, not NaN.
    EXPECT_DOUBLE_EQ(view->getMinLimitedPeriod(NaN, 100), 0.001);
    EXPECT_DOUBLE_EQ(view->getMinLimitedPeriod(0, NaN), 0.001);
}

TEST(DataView, TitleShowsTheDisplayUnit)
{
    auto view = functionView([](double x) { return x; });
    EXPECT_EQ(view->getTitle(), QStringLiteral("F"));
    view->yUnit = Unit::getSpecificUnit(Unit::METERS_PER_SECOND);
    view->displayYUnit = Unit::getSpecificUnit(Unit::KM_PER_HOUR);
    EXPECT_EQ(view->getTitle(), QStringLiteral("F [km/h]"));
    // A unit without a short name shows none.
    view->displayYUnit = Unit::getSpecificUnit(Unit::UNITLESS);
    EXPECT_EQ(view->getTitle(), QStringLiteral("F"));
}

TEST(DataView, ConvertedOperationsUseTheDisplayUnits)
{
    auto view = functionView([](double x) { return x; }, 0, 120);
    view->yUnit = Unit::getSpecificUnit(Unit::METERS_PER_SECOND);
    view->displayYUnit = Unit::getSpecificUnit(Unit::KM_PER_HOUR);
    view->displayXUnit = Unit::getSpecificUnit(Unit::MINUTES);

    EXPECT_DOUBLE_EQ(view->convert(10), 36);
    EXPECT_DOUBLE_EQ(view->getConvertedMaxX(), 2);
    EXPECT_DOUBLE_EQ(view->getConvertedMinX(), 0);
    // Converted xs go back to raw ones before the function is read: 1 min is 60 s, which reads 60
    // m/s or 216 km/h below.
    EXPECT_EQ(view->getRawXs({0.5, 1}), (QVector<double>{30, 60}));
    // xs in minutes, values in km/h.
    EXPECT_EQ(view->getConvertedValues(QVector<double>{1}), (QVector<double>{216}));
    // Unlike getConvertedValues, this takes raw xs: 10 s reads 10 m/s. Taken as minutes it would
    // give 2160.
    EXPECT_DOUBLE_EQ(view->getConvertedValue(10, 10), 36);
    EXPECT_NEAR(view->getConvertedMaxY(), 432, 1e-9);
    EXPECT_NEAR(view->getConvertedMinY(), 0, 1e-9);

    view->segments = {DataView::XSegment(60, 90, "Split 0", "S0")};
    QList<DataView::XSegment> const converted = view->getConvertedXSegments(false);
    ASSERT_EQ(converted.size(), 1);
    EXPECT_DOUBLE_EQ(converted[0].startX, 1);
    EXPECT_DOUBLE_EQ(converted[0].endX, 1.5);
    EXPECT_EQ(converted[0].name, QStringLiteral("Split 0"));
    EXPECT_EQ(converted[0].shortName, QStringLiteral("S0"));

    // Without a unit on either side nothing converts.
    view->yUnit = nullptr;
    EXPECT_DOUBLE_EQ(view->convert(10), 10);
    QVector<double> values{1, 2};
    EXPECT_EQ(view->convertValues(values), (QVector<double>{1, 2}));
}

TEST(DataView, SecondsToTimeNeverConvertsWhatTheIntegerCannotHold)
{
    struct Case
    {
        double seconds;
        qint64 time;
    };
    // Times are whole nanoseconds, so 1e-10 s drops to 0. NaN and values too large give
    // TD_INVALID, while values too low give the smallest integer, so the two ends differ.
    Case const cases[] = {
        {1.5, 1500000000LL},
        {-0.5, -500000000LL},
        {90.5, 90500000000LL},
        {1e-10, 0},
        {NaN, TD_INVALID},
        {DBL_MAX, TD_INVALID},
        {Inf, TD_INVALID},
        {9.3e9, TD_INVALID},
        {9223372036.854775807, TD_INVALID},
        {-Inf, std::numeric_limits<qint64>::min()},
        {-DBL_MAX, std::numeric_limits<qint64>::min()},
    };
    for (auto const& c : cases)
        EXPECT_EQ(DataView::secondsToTime(c.seconds), c.time) << c.seconds;
}

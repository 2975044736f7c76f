/*
 * Checks a view that estimates the extremes and the average of its source from 250 evenly spaced
 * samples, optionally widens the extremes, and hands other queries through unchanged. The source
 * is a function that logs the xs it is asked for, so the tests can check the sampling as well as
 * the results. Padding is 3% of the spread, or 3% of the value's magnitude when the spread is
 * zero. The last test follows the other direction, in which a change of the source travels through
 * the view to its monitors.
 */
#include "model/views/MinMaxEstimateDataView.h"

#include "model/foundation/ChangeMonitor.h"
#include "support_DataViewFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>

using namespace pellwick::test;

namespace {

// 50 at the start, 150 at the end, 100 between: sampled extremes exactly 50 and 150.
double steps(double x)
{
    return x < 10 ? 50 : (x > 90 ? 150 : 100);
}

JyxReference<MinMaxEstimateDataView> estimate(JyxReference<FunctionView> const& source, bool padded)
{
    return JyxReference<MinMaxEstimateDataView>(new MinMaxEstimateDataView(JyxReference<DataView>(source), padded));
}

// Keeps the value of every notification, so a test can check both how many arrived and what they
// carried.
class RecordingMonitor : public ChangeMonitor
{
public:
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
    {
        values.append(value);
    }
    QList<QVariant> values;
};

} // namespace

TEST(MinMaxEstimateDataView, ExtremesFromEvenSamplesPaddedOrNot)
{
    auto source = functionView(steps);
    auto plain = estimate(source, false);
    EXPECT_EQ(plain->getMinY(0, 100, false), 50);
    EXPECT_EQ(plain->getMaxY(0, 100, false), 150);
    auto padded = estimate(source, true);
    // The spread is 150 - 50 = 100, so each bound moves by 3.
    EXPECT_DOUBLE_EQ(padded->getMinY(0, 100, false), 47);
    EXPECT_DOUBLE_EQ(padded->getMaxY(0, 100, false), 153);
    // Every query costs exactly the sample count, at from + i * (to - from) / N.
    source->requests.clear();
    // Without a range the query covers the source's whole x range, here 0 to 100.
    padded->getMaxY(false);
    ASSERT_EQ(source->requests.size(), 1);
    EXPECT_EQ(source->requests[0].size(), 250);
    EXPECT_EQ(source->requests[0].front(), 0);
    // The step is 100 / 250 = 0.4, so the last sample lies at 99.6 and the end of the range itself
    // is not sampled.
    EXPECT_DOUBLE_EQ(source->requests[0][1], 0.4);
}

// Padding widens outwards whatever the signs of the bounds: a bound at or below
// zero is not moved towards zero, so axes never clip the curve.
TEST(MinMaxEstimateDataView, PaddingWidensOutwardsForEverySign)
{
    struct Case
    {
        double min, max, reportedMin, reportedMax;
    };
    Case const cases[] = {
        {50, 150, 47, 153},
        {20, 20, 19.4, 20.6},
        {-20, -20, -20.6, -19.4},
        {0, 0, 0, 0},
        {-1.5, 1.5, -1.59, 1.59},
        {-150, -50, -153, -47},
        {-10, 0, -10.3, 0.3},
    };
    for (Case const& c : cases) {
        // Each half of the range holds one of the two bounds, so the samples meet both exactly and
        // only the padding can move the reported values.
        auto source = functionView([c](double x) { return x < 50 ? c.min : c.max; });
        auto padded = estimate(source, true);
        EXPECT_DOUBLE_EQ(padded->getMinY(0, 100, false), c.reportedMin) << c.min << " .. " << c.max;
        EXPECT_DOUBLE_EQ(padded->getMaxY(0, 100, false), c.reportedMax) << c.min << " .. " << c.max;
        // Equality is allowed because the case 0 to 0 has neither spread nor magnitude and stays
        // unpadded.
        EXPECT_LE(padded->getMinY(0, 100, false), c.min);
        EXPECT_GE(padded->getMaxY(0, 100, false), c.max);
    }
}

// The estimates start as "none", not at a positive floor such as DBL_MIN: an
// all-negative series reports its own maximum.
TEST(MinMaxEstimateDataView, NegativeSeriesKeepTheirMaximum)
{
    auto source = functionView([](double x) { return -5 + x / 100; }); // -5 .. -4.004
    auto plain = estimate(source, false);
    // The maximum is that of the last sample, at x = 99.6: -5 + 0.996 = -4.004, not the -4 that
    // the function reaches at 100.
    EXPECT_DOUBLE_EQ(plain->getMaxY(0, 100, true), -4.004);
    EXPECT_DOUBLE_EQ(plain->getMinY(0, 100, true), -5);
    EXPECT_LT(plain->getMaxY(0, 100, false), 0);
    EXPECT_NE(plain->getMaxY(0, 100, false), DBL_MIN);
}

TEST(MinMaxEstimateDataView, FiniteOnlyFlagAndAverage)
{
    auto source = functionView([](double x) { return x < 1 ? Inf : (x > 99 ? -Inf : 2.0); });
    auto plain = estimate(source, false);
    // With the flag set, the infinite samples at both ends of the range are passed over and only
    // the 2.0 between them counts. Without it they become the extremes.
    EXPECT_EQ(plain->getMaxY(0, 100, true), 2);
    EXPECT_EQ(plain->getMinY(0, 100, true), 2);
    EXPECT_EQ(plain->getMaxY(0, 100, false), Inf);
    EXPECT_EQ(plain->getMinY(0, 100, false), -Inf);
    // A padded view does not turn an infinite spread into NaN bounds.
    auto padded = estimate(source, true);
    EXPECT_EQ(padded->getMaxY(0, 100, false), Inf);
    EXPECT_EQ(padded->getMinY(0, 100, false), -Inf);
    // Once the infinities are left out the series is flat at 2, so the padding is 3% of 2, which
    // is 0.06.
    EXPECT_DOUBLE_EQ(padded->getMaxY(0, 100, true), 2.06);

    // Padding concerns the extremes only: the average of a padded view stays exactly 2.
    EXPECT_DOUBLE_EQ(estimate(functionView([](double) { return 2.0; }), true)->getAvgY(0, 100), 2.0);
    EXPECT_TRUE(
        std::isnan(estimate(functionView([](double x) { return x > 50 ? NaN : 1.0; }), false)->getAvgY(0, 100)));
    // Only NaN samples: no extremes, padded or not.
    auto gaps = estimate(functionView([](double) { return NaN; }), true);
    EXPECT_TRUE(std::isnan(gaps->getMinY(0, 100, false)));
    EXPECT_TRUE(std::isnan(gaps->getMaxY(0, 100, true)));
}

TEST(MinMaxEstimateDataView, PassesEverythingElseThrough)
{
    auto source = functionView([](double x) { return x * 3; }, 5, 80);
    source->segments = {DataView::XSegment(5, 20, "Split 1", "S1")};
    auto view = estimate(source, true);
    EXPECT_EQ(view->getMinX(), 5);
    EXPECT_EQ(view->getMaxX(), 80);
    // Not in ascending order, so a view that sorted the xs on the way would be noticed.
    QVector<double> const xs{7, 6, 30};
    EXPECT_EQ(view->getValues(xs), source->getValues(xs));
    EXPECT_EQ(view->getValues(5.0, 80.0, 7), source->getValues(5.0, 80.0, 7));
    // The int 7 above and the double 2.5 here are separate ways of asking for a range, and both
    // have to reach the source unaltered.
    EXPECT_EQ(view->getValues(5.0, 80.0, 2.5), source->getValues(5.0, 80.0, 2.5));
    EXPECT_EQ(view->getValues(9), source->getValues(9));
    EXPECT_EQ(view->getValue(10, 20), source->getValue(10, 20));
    EXPECT_EQ(view->getXSegments(false), source->getXSegments(false));
    EXPECT_EQ(view->getTimeForX(12.5), source->getTimeForX(12.5));
    EXPECT_EQ(view->getYLabel(), source->getYLabel());
    EXPECT_EQ(view->getColor(), source->getColor());
}

TEST(MinMaxEstimateDataView, ForwardsEachChangeOfItsSourceOnce)
{
    auto source = functionView(steps);
    auto view = estimate(source, true);
    // The view registers itself with its source on construction; its own monitors hear of source
    // changes through that link.
    EXPECT_TRUE(source->hasMonitor(view.data()));
    RecordingMonitor monitor;
    view->addMonitor(&monitor);
    source->callMonitors(QVariant(7));
    source->callMonitors(QVariant());
    ASSERT_EQ(monitor.values.size(), 2);
    // The source sent 7, but the view passes on an empty value: its monitors learn that something
    // changed, not what.
    EXPECT_FALSE(monitor.values[0].isValid());
    EXPECT_FALSE(monitor.values[1].isValid());
    // Reading values does not notify.
    view->getValues(QVector<double>{1, 2});
    view->getMaxY(false);
    EXPECT_EQ(monitor.values.size(), 2);
    // The monitor is a local declared after the view and so is destroyed first; it has to be taken
    // off while both still exist.
    view->removeMonitor(&monitor);
}

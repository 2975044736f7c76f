#include "model/views/IncreasingFilterDataView.h"

#include "support_DataViewFixtures.h"

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

// A series of given values at x = 0, 1, 2, ... (stepwise between them).
FunctionView::Function series(QVector<double> values)
{
    return [values](double x) {
        int const i = int(std::floor(x + 1e-9));
        return i >= 0 && i < values.size() ? values[i] : NaN;
    };
}

JyxReference<IncreasingFilterDataView> filter(
    JyxReference<FunctionView> const& view, JyxReference<FunctionView> const& filterView)
{
    return JyxReference<IncreasingFilterDataView>(
        new IncreasingFilterDataView(JyxReference<DataView>(view), JyxReference<DataView>(filterView)));
}

void expectSameValues(QVector<double> const& actual, QVector<double> const& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << "index " << i << ": " << actual[i];
        else
            EXPECT_EQ(actual[i], expected[i]) << "index " << i;
    }
}

} // namespace

TEST(IncreasingFilterDataView, ValuesSurviveWhereTheFilterSeriesRises)
{
    struct Case
    {
        QVector<double> filterValues;
        QVector<double> expected;
    };
    Case const cases[] = {
        {{1, 2, 3, 2, 1}, {1, 2, NaN, NaN, NaN}},
        {{5, 5}, {NaN, NaN}},
        {{7}, {1}},
        {{1, NaN, 0, 4}, {1, NaN, 3, 4}}, // a NaN neighbour never rejects
        {{3, 2, 4, 5}, {NaN, 2, 3, 4}},
    };
    for (Case const& c : cases) {
        // The filter series itself filtered: the values are the filter's.
        auto same = functionView(series(c.filterValues));
        QVector<double> xs;
        for (int i = 0; i < c.filterValues.size(); ++i)
            xs.append(i);
        QVector<double> selfExpected = c.expected;
        for (int i = 0; i < xs.size(); ++i)
            if (!std::isnan(selfExpected[i]))
                selfExpected[i] = c.filterValues[i];
        expectSameValues(filter(same, same)->getValues(xs), selfExpected);

        // Another series filtered on it: kept or rejected by the filter series,
        // whatever its own values do.
        auto plotted = functionView(series({1, 2, 3, 4, 5}));
        auto filterView = functionView(series(c.filterValues));
        expectSameValues(filter(plotted, filterView)->getValues(xs), c.expected);
    }
}

// getValue and getValues decide on the same series, the filter view: a falling
// plotted channel is kept while the engine speed rises, in both paths.
TEST(IncreasingFilterDataView, BothPathsFilterOnTheFilterView)
{
    auto plotted = functionView([](double x) { return 100 - x; });
    auto rpm = functionView([](double x) { return x < 50 ? 1000 + 10 * x : 3000 - 10 * x; });
    auto view = filter(plotted, rpm);
    expectSameValues(view->getValues(QVector<double>{10, 11, 12}), {90, 89, 88});
    expectSameValues(view->getValues(QVector<double>{60, 61, 62}), {NaN, NaN, NaN});
    EXPECT_EQ(view->getValue(10, 12), plotted->getValue(10, 12));
    EXPECT_TRUE(std::isnan(view->getValue(60, 62)));
}

TEST(IncreasingFilterDataView, SingleValueSamplesTheFilterOverHalfASecond)
{
    auto plotted = functionView([](double x) { return x; });
    double rising = 1;
    auto rpm = functionView([&rising](double x) { return rising * x; });
    auto view = filter(plotted, rpm);

    EXPECT_EQ(view->getValue(10.0, 10.1), plotted->getValue(10.0, 10.1));
    ASSERT_EQ(rpm->requests.size(), 1);
    ASSERT_EQ(rpm->requests[0].size(), 2);
    EXPECT_NEAR(rpm->requests[0][0], 9.8, 1e-12);
    EXPECT_NEAR(rpm->requests[0][1], 10.05, 1e-12);
    rising = -1;
    EXPECT_TRUE(std::isnan(view->getValue(10.0, 10.1)));
    rising = 0; // equal samples reject too
    EXPECT_TRUE(std::isnan(view->getValue(10.0, 10.1)));

    rpm->requests.clear();
    view->getValue(0.1, 0.1);
    ASSERT_EQ(rpm->requests.size(), 1);
    EXPECT_EQ(rpm->requests[0], (QVector<double>{0, 0.25}));

    // A long interval is sampled as it is.
    rpm->requests.clear();
    view->getValue(20, 24);
    EXPECT_EQ(rpm->requests[0], (QVector<double>{20, 22}));

    // A filter view without data never rejects.
    auto empty = filter(plotted, functionView([](double) { return NaN; }));
    EXPECT_EQ(empty->getValue(30, 30.1), plotted->getValue(30, 30.1));
}

TEST(IncreasingFilterDataView, StatisticsAreTheUnfilteredSourcesUnpadded)
{
    auto plotted = functionView([](double x) { return x < 10 ? 50 : (x > 90 ? 150 : 100); });
    auto falling = functionView([](double x) { return -x; });
    auto view = filter(plotted, falling);
    EXPECT_TRUE(std::isnan(view->getValue(40, 41)));
    EXPECT_EQ(view->getMaxY(0, 100, false), 150);
    EXPECT_EQ(view->getMinY(100, 0, false), 50); // the range is ordered
    double sum = 0;
    for (double v : plotted->getValues(0.0, 100.0, 250))
        sum += v;
    EXPECT_DOUBLE_EQ(view->getAvgY(0, 100), sum / 250);
    EXPECT_EQ(view->getMinX(), 0);
    EXPECT_EQ(view->getMaxX(), 100);
    EXPECT_EQ(view->getYLabel(), plotted->getYLabel());
    EXPECT_EQ(view->getColor(), plotted->getColor());
}

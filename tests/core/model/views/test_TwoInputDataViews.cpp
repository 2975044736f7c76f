/*
 * Exercises the views that combine two inputs sample by sample: difference, quotient and product,
 * and also the inverse, percent and scaled views built from a single source. Most tests use a
 * subtraction with a zero second input, so that the range, statistics, times and segments shared
 * by these views can be read off the first input's lambda. Statistics are computed from 250 evenly
 * spaced samples that start at the range's beginning and stop one step before its end. NaN samples
 * are skipped, and several tests swap a lambda or a segment list after construction to show that
 * the inputs are read when asked.
 */
#include "model/views/DivisionDataView.h"
#include "model/views/InverseDataView.h"
#include "model/views/MultiplicationDataView.h"
#include "model/views/PercentDataView.h"
#include "model/views/ScaledDataView.h"
#include "model/views/SubtractionDataView.h"

#include "support_DataViewFixtures.h"

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

// The view constructors take references to DataView. Each test keeps its typed reference, so it
// can still change the fixture's fields and read its requests.
JyxReference<DataView> ref(JyxReference<FunctionView> const& view)
{
    return JyxReference<DataView>(view);
}

} // namespace

TEST(FromTwoDataView, XRangeIsTheUnionOfTheInputs)
{
    // The first four numbers are the ranges of the two inputs, the last two the expected range of
    // the combined view.
    struct Case
    {
        double minA, maxA, minB, maxB, minX, maxX;
    };
    Case const cases[] = {
        {0, 100, 5, 120, 0, 120},
        {5, 120, 0, 100, 0, 120},
        {NaN, 100, 5, 120, 5, 120}, // min: the second's when either is NaN
        {0, NaN, 5, 120, 0, NaN}, // max: the first's when either is NaN
        {0, 100, NaN, NaN, NaN, 100},
    };
    for (auto const& c : cases) {
        auto a = functionView([](double) { return 1.0; }, c.minA, c.maxA);
        auto b = functionView([](double) { return 1.0; }, c.minB, c.maxB);
        // The NaN rules differ for the two ends. With 0 to 100 and NaN to NaN, the minimum is the
        // second view's NaN while the maximum is the first view's 100.
        JyxReference<DataView> view(new SubtractionDataView(ref(a), ref(b), "Diff", QColor()));
        double const minX = view->getMinX();
        double const maxX = view->getMaxX();
        // Two NaN values do not compare equal, so the expected NaN has to be tested for
        // separately.
        EXPECT_TRUE(minX == c.minX || (std::isnan(minX) && std::isnan(c.minX))) << c.minA << " " << c.minB;
        EXPECT_TRUE(maxX == c.maxX || (std::isnan(maxX) && std::isnan(c.maxX))) << c.maxA << " " << c.maxB;
    }
}

TEST(FromTwoDataView, TimesComeFromTheFirstViewThenTheSecond)
{
    auto a = functionView([](double x) { return x; });
    auto b = functionView([](double x) { return x; });
    JyxReference<DataView> view(new SubtractionDataView(ref(a), ref(b), "Diff", QColor()));
    EXPECT_EQ(view->getTimeForX(2), 2 * TD_ONE_SECOND);
    // An inverse is a division of a constant by the view, so its source sits in second place and
    // the time lookup has to fall back to it.
    JyxReference<DataView> inverse(new InverseDataView(ref(b), "", nullptr, nullptr, QColor()));
    // The first input of an inverse is a constant, which has no times.
    EXPECT_EQ(inverse->getTimeForX(3), 3 * TD_ONE_SECOND);
    // The same fallback is needed in the opposite direction, from time to x.
    EXPECT_EQ(inverse->getXForTime(4 * TD_ONE_SECOND), 4);
}

TEST(FromTwoDataView, AverageIsOverTheSamplesThatAreNumbers)
{
    // 250 samples at x = 0 ... 249; the first 50 are NaN, the others 2.
    auto a = functionView([](double x) { return x < 50 ? NaN : 2.0; }, 0, 250);
    auto b = functionView([](double) { return 0.0; }, 0, 250);
    JyxReference<DataView> view(new SubtractionDataView(ref(a), ref(b), "Diff", QColor()));
    // The 200 numbers sum to 400, and 400 / 200 is 2. Dividing by all 250 samples would give 1.6.
    EXPECT_DOUBLE_EQ(view->getAvgY(0, 250), 2.0);
    // The samples are fetched with a single request, so an average costs each input one call and
    // not 250.
    ASSERT_EQ(a->requests.size(), 1);
    EXPECT_EQ(a->requests[0].size(), 250);
    // The step is 250 / 250 = 1, so the samples sit at 0, 1, 2 and so on to 249; the end of the
    // range is not sampled.
    EXPECT_EQ(a->requests[0][1], 1.0);

    // Nothing to average: no value.
    a->f = [](double) { return NaN; };
    EXPECT_TRUE(std::isnan(view->getAvgY()));
}

TEST(FromTwoDataView, ExtremesSkipOrKeepInfiniteSamples)
{
    // The second input is 0 and not infinite, since Inf minus Inf would be NaN and take the sample
    // out of the test.
    auto a = functionView([](double x) { return x < 10 ? Inf : x; }, 0, 250);
    auto b = functionView([](double) { return 0.0; }, 0, 250);
    JyxReference<DataView> view(new SubtractionDataView(ref(a), ref(b), "Diff", QColor()));
    // The last argument tells whether infinite samples are ignored. When they are not, the ten at
    // the start decide the maximum.
    EXPECT_EQ(view->getMaxY(0, 250, false), Inf);
    // The last sample is at 249, one step before the end of the range.
    EXPECT_EQ(view->getMaxY(0, 250, true), 249);
    EXPECT_EQ(view->getMinY(0, 250, true), 10);

    a->f = [](double) { return Inf; };
    EXPECT_EQ(view->getMinY(0, 250, false), Inf);
    // Ignoring the infinite samples leaves none, and the answer is NaN instead of a leftover
    // starting value.
    EXPECT_TRUE(std::isnan(view->getMinY(0, 250, true)));

    // The first 100 samples are NaN and the rest negative. A search that starts from the first
    // sample would stay at NaN, and a maximum that starts from 0 would never come down to -100.
    a->f = [](double x) { return x < 100 ? NaN : -x; };
    EXPECT_EQ(view->getMinY(0, 250, false), -249);
    EXPECT_EQ(view->getMaxY(0, 250, false), -100);
}

TEST(SimpleFromTwoDataView, AsksBothInputsAtTheSameXs)
{
    auto a = functionView([](double x) { return 3 * x; });
    auto b = functionView([](double x) { return x; });
    JyxReference<DataView> view(new SubtractionDataView(ref(a), ref(b), "Diff", QColor()));
    // The xs are deliberately unsorted: they must reach both inputs untouched, and the answers
    // keep their order, as in 3 * 5 - 5 = 10 for the first.
    QVector<double> const xs{5, 1, 2};
    EXPECT_EQ(view->getValues(xs), (QVector<double>{10, 2, 4}));
    EXPECT_EQ(a->requests.last(), xs);
    EXPECT_EQ(b->requests.last(), xs);
    // getValue combines the inputs' own getValue (base: a third into the range).
    EXPECT_DOUBLE_EQ(view->getValue(3, 6), 8);
}

TEST(SimpleFromTwoDataView, SegmentsOfTheLongerListOrTheFirst)
{
    using Segment = DataView::XSegment;
    QList<Segment> const three{
        Segment(0, 10, "Split 0", "S0"), Segment(10, 20, "Split 1", "S1"), Segment(20, 30, "Split 2", "S2")};
    QList<Segment> four = three;
    four.append(Segment(30, 40, "Split 3", "S3"));
    QList<Segment> moved = three;
    // Same number of segments as the first list but one different end, so length cannot decide
    // between the two.
    moved[1].endX = 21;

    auto a = functionView([](double x) { return x; });
    auto b = functionView([](double x) { return x; });
    JyxReference<DataView> view(new SubtractionDataView(ref(a), ref(b), "Diff", QColor()));
    // The inputs' lists are replaced after the view was built, so each question below must look at
    // the current ones.
    a->segments = three;
    b->segments = four;
    EXPECT_EQ(view->getXSegments(false), four);
    a->segments = four;
    b->segments = three;
    EXPECT_EQ(view->getXSegments(false), four);
    // At equal length the first input wins. The pair is then swapped to show that position decides
    // and not the content.
    a->segments = three;
    b->segments = moved;
    EXPECT_EQ(view->getXSegments(false), three);
    a->segments = moved;
    b->segments = three;
    EXPECT_EQ(view->getXSegments(false), moved);
}

TEST(DivisionDataView, ZeroDivisorGivesNoValue)
{
    auto a = functionView([](double x) { return x; });
    // The divisor is 0 below 2, negative zero from 2 up to 3, and 2 from there on.
    auto b = functionView([](double x) { return x < 2 ? 0.0 : (x < 3 ? -0.0 : 2.0); });
    Unit const* percent = Unit::getSpecificUnit(Unit::PERCENT);
    JyxReference<DataView> view(new DivisionDataView(
        ref(a), ref(b), "Slip", percent, percent, QColor(Qt::green), PrecisionValueFormatter::s_precisionTwo));
    QVector<double> const values = view->getValues(QVector<double>{0, 1, 2.5, 4});
    EXPECT_TRUE(std::isnan(values[0])); // 0 / 0
    // Plain floating-point division would give 1 / 0 = infinity here, which would spoil the
    // extremes and the scale of a plot.
    EXPECT_TRUE(std::isnan(values[1]));
    // Negative zero compares equal to zero, so it takes the same path; divided normally, 2.5 /
    // -0.0 would be minus infinity.
    EXPECT_TRUE(std::isnan(values[2])); // -0
    EXPECT_EQ(values[3], 2);
    EXPECT_EQ(view->getYLabel(), QStringLiteral("Slip"));
    EXPECT_EQ(view->getYUnit(), percent);
    EXPECT_EQ(view->getColor(), QColor(Qt::green));
    EXPECT_EQ(view->getFormatter(), JyxReference<ValueFormatter>(PrecisionValueFormatter::s_precisionTwo));
}

TEST(InverseDataView, OneOverTheView)
{
    // The source is zero below x = 1, which has no inverse, and 4 elsewhere, which gives 0.25.
    auto source = functionView([](double x) { return x < 1 ? 0.0 : 4.0; }, 0, 10);
    source->xLabel = QStringLiteral("Distance");
    JyxReference<DataView> view(new InverseDataView(ref(source), "", nullptr, nullptr, QColor()));
    QVector<double> const values = view->getValues(QVector<double>{0, 5});
    EXPECT_TRUE(std::isnan(values[0]));
    EXPECT_EQ(values[1], 0.25);
    // The range and x label must be the source's, although the source is the second input behind
    // the constant.
    EXPECT_EQ(view->getMinX(), 0);
    EXPECT_EQ(view->getMaxX(), 10);
    EXPECT_EQ(view->getXLabel(), QStringLiteral("Distance"));
    EXPECT_EQ(view->getTitle(), QString());
}

TEST(PercentDataView, TimesOneHundredWithTheSourceDescription)
{
    auto source = functionView([](double) { return 0.37; }, 0, 10);
    source->yLabel = QStringLiteral("Throttle");
    // The source already carries the percent unit while holding the fraction 0.37. The view
    // multiplies by 100 without a look at the unit and passes it on as it is.
    source->yUnit = source->displayYUnit = Unit::getSpecificUnit(Unit::PERCENT);
    source->color = QColor(Qt::yellow);
    source->formatter = PrecisionValueFormatter::s_wholeNumber;
    JyxReference<DataView> view(new PercentDataView(ref(source)));
    EXPECT_DOUBLE_EQ(view->getValue(1, 1), 37);
    EXPECT_EQ(view->getYLabel(), QStringLiteral("Throttle"));
    EXPECT_EQ(view->getYUnit(), Unit::getSpecificUnit(Unit::PERCENT));
    EXPECT_EQ(view->getColor(), QColor(Qt::yellow));
    EXPECT_EQ(view->getFormatter(), JyxReference<ValueFormatter>(PrecisionValueFormatter::s_wholeNumber));
}

TEST(ScaledDataView, KeepsTheSourceRangeAndScalesValues)
{
    auto source = functionView([](double x) { return x; }, 10, 20);
    JyxReference<DataView> view(new ScaledDataView(ref(source), 2));
    EXPECT_EQ(view->getMinX(), 10);
    EXPECT_EQ(view->getMaxX(), 20);
    EXPECT_EQ(view->getValues(QVector<double>{10, 15}), (QVector<double>{20, 30}));
    // With 250 samples over 10 to 20 the step is 0.04, so the last sample lies at 19.96 and not at
    // 20.
    EXPECT_NEAR(view->getMaxY(false), 2 * 19.96, 1e-9);
}

TEST(MultiplicationDataView, LabelIsStoredUnchanged)
{
    auto a = functionView([](double x) { return x; });
    auto b = functionView([](double) { return -2.0; });
    // The label has no percent or unit text added, even with null units.
    JyxReference<DataView> view(new MultiplicationDataView(ref(a), ref(b), "Power", nullptr, nullptr, QColor()));
    EXPECT_EQ(view->getYLabel(), QStringLiteral("Power"));
    EXPECT_EQ(view->getValues(QVector<double>{3}), (QVector<double>{-6}));
}

/*
 * Exercises the views that wrap one source: a pass-through with shifted x, an added constant, a
 * unit conversion and a mapping onto display bounds. A fixture view plays the source and answers
 * from a lambda; its public fields let a test set segments and units, swap the lambda after the
 * view exists and read back which xs were requested. PlainTransform overrides the mapping hooks of
 * TransformingDataView and leaves the values alone, so a result that differs from the source's
 * comes from the x mapping or the base class. Expected numbers follow from the lambda and the
 * offset.
 */
#include "model/views/AddConstantDataView.h"
#include "model/views/ConversionDataView.h"
#include "model/views/DisplayBoundsDataView.h"
#include "model/views/TransformingDataView.h"

#include "support_DataViewFixtures.h"

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

// Identity mappings; values unchanged or offset by a mapping of x.
class PlainTransform : public TransformingDataView
{
public:
    // The shift is what must be added to a view x to reach the source x. With a shift of 10, view
    // x 5 reads the source at 15, and a source range of 0 to 100 appears as -10 to 90.
    explicit PlainTransform(JyxReference<DataView> const& source, double shift = 0)
        : TransformingDataView(source)
        , shift(shift)
    {
    }
    // Must stay the exact inverse of getNewX: queries go to the source through one, while segments
    // and times come back through the other.
    double getOriginalX(double x) const override { return x + shift; }
    double getNewX(double x) const override { return x - shift; }
    QVector<double> transformValues(QVector<double> xs, QVector<double> values) override
    {
        // The xs arriving here are source xs, already mapped and sorted, so the record shows the
        // order the base class works in and not the order the caller used.
        seen.append(xs);
        return values;
    }
    double shift;
    // Gets one entry per call of transformValues, which lets a test see that a request was not
    // split up.
    QVector<QVector<double>> seen;
};

} // namespace

TEST(TransformingDataView, IdentityAnswersLikeItsSource)
{
    // The range of 2 to 50 and the one segment give each forwarded getter something recognisable
    // to return.
    auto source = functionView([](double x) { return std::sin(x); }, 2, 50);
    source->segments = {DataView::XSegment(2, 10, "A", "a")};
    JyxReference<PlainTransform> view(new PlainTransform(JyxReference<DataView>(source)));
    QVector<double> const xs{2, 3.5, 7, 11, 49};
    EXPECT_EQ(view->getValues(xs), source->getValues(xs));
    EXPECT_EQ(view->getMinX(), 2);
    EXPECT_EQ(view->getMaxX(), 50);
    EXPECT_EQ(view->getMinY(3, 9, false), source->getMinY(3, 9, false));
    EXPECT_EQ(view->getMaxY(9, 3, false), source->getMaxY(3, 9, false)); // range taken in order
    EXPECT_EQ(view->getAvgY(3, 9), source->getAvgY(3, 9));
    EXPECT_EQ(view->getXSegments(false).size(), 1);
    EXPECT_EQ(view->getYLabel(), QStringLiteral("F"));
    EXPECT_EQ(view->getColor(), source->getColor());
    EXPECT_EQ(view->getOriginalDataView(), JyxReference<DataView>(source));
}

TEST(TransformingDataView, ValueIsTheMiddleOfThreeRequests)
{
    auto source = functionView([](double x) { return x * x; });
    JyxReference<PlainTransform> view(new PlainTransform(JyxReference<DataView>(source)));
    // The range 2 to 4 has its middle at 3, and 3 * 3 = 9. An average of the three samples 4, 9
    // and 16 would give about 9.67 instead.
    EXPECT_EQ(view->getValue(2, 4), 9);
    // The three xs must arrive in one request; the neighbours 2 and 4 are asked for as well,
    // although the middle value is the answer.
    ASSERT_EQ(source->requests.size(), 1);
    EXPECT_EQ(source->requests[0], (QVector<double>{2, 3, 4}));
}

TEST(TransformingDataView, AsksInAscendingOrderAndAnswersInTheOrderAsked)
{
    auto source = functionView([](double x) { return 10 * x; });
    JyxReference<PlainTransform> view(new PlainTransform(JyxReference<DataView>(source), 1));
    // With the shift of 1 the xs become 4, NaN, 2, 3 in the source. Sorted they are 2, 3, 4, NaN
    // with values 20, 30, 40, NaN, which then have to be put back as 40, NaN, 20, 30.
    QVector<double> const values = view->getValues(QVector<double>{3, NaN, 1, 2});
    ASSERT_EQ(values.size(), 4);
    EXPECT_EQ(values[0], 40);
    EXPECT_TRUE(std::isnan(values[1]));
    EXPECT_EQ(values[2], 20);
    EXPECT_EQ(values[3], 30);
    ASSERT_EQ(view->seen.size(), 1);
    ASSERT_EQ(view->seen[0].size(), 4);
    EXPECT_EQ(view->seen[0].mid(0, 3), (QVector<double>{2, 3, 4}));
    // NaN is sorted to the end. It needs its own check because NaN never equals itself, so a
    // comparison of the whole vector would fail.
    EXPECT_TRUE(std::isnan(view->seen[0][3]));
}

TEST(TransformingDataView, TimesPassThroughTheMapping)
{
    auto source = functionView([](double x) { return x; });
    JyxReference<PlainTransform> view(new PlainTransform(JyxReference<DataView>(source), 10));
    // View x 5 is source x 15, and the fixture counts one second per unit of x. The way back
    // subtracts the 10 again.
    EXPECT_EQ(view->getTimeForX(5), 15 * TD_ONE_SECOND);
    // NaN and TD_INVALID stand for each other, so a missing x must not turn into a real time, nor
    // the reverse.
    EXPECT_EQ(view->getTimeForX(NaN), TD_INVALID);
    EXPECT_EQ(view->getXForTime(15 * TD_ONE_SECOND), 5);
    EXPECT_TRUE(std::isnan(view->getXForTime(TD_INVALID)));
}

TEST(TransformingDataView, SegmentsBeforeOrAfterTheViewAreLeftOut)
{
    auto source = functionView([](double x) { return x; }, 0, 100);
    // The names say what is expected of each segment. Starts half a millionth outside a limit
    // count as rounding and are kept, while starts a hundredth outside are dropped.
    source->segments = {
        DataView::XSegment(10 - 5e-7, 20, "kept (rounding)", "k1"),
        DataView::XSegment(9.99, 20, "before", "b"),
        DataView::XSegment(30, 200, "kept, not cut", "k2"),
        DataView::XSegment(100 + 5e-7, 105, "kept at the end", "k3"),
        DataView::XSegment(100.01, 105, "after", "a"),
    };
    auto view = JyxReference<PlainTransform>(new PlainTransform(JyxReference<DataView>(source), 10));
    // The view runs from -10 to 90.
    QList<DataView::XSegment> const segments = view->getXSegments(true);
    // Start xs in the view are about 0, -0.01, 20, 90 and 90.01. The second is dropped although
    // the view begins at -10, so the lower limit lies at x = 0; the upper one is the view's end at
    // 90.
    ASSERT_EQ(segments.size(), 3);
    EXPECT_EQ(segments[0].name, QStringLiteral("kept (rounding)"));
    EXPECT_NEAR(segments[0].startX, -5e-7, 1e-12);
    EXPECT_EQ(segments[1].name, QStringLiteral("kept, not cut"));
    EXPECT_EQ(segments[1].startX, 20);
    // The end 200 becomes 190, far past the view's end at 90: segments are selected by their start
    // and not trimmed.
    EXPECT_EQ(segments[1].endX, 190);
    EXPECT_EQ(segments[2].shortName, QStringLiteral("k3"));
}

TEST(AddConstantDataView, ShiftsValuesAndStatisticsOnce)
{
    auto source = functionView([](double x) { return -2 + x / 20; }, 0, 100); // -2 to 3
    JyxReference<DataView> view(new AddConstantDataView(JyxReference<DataView>(source), 1.5));
    // The source minimum -2 plus 1.5 gives -0.5. Adding the constant to both the values and the
    // finished statistic would give 1.0.
    EXPECT_DOUBLE_EQ(view->getMinY(false), -0.5);
    EXPECT_DOUBLE_EQ(view->getMaxY(false), 4.5);
    // The source averages 0.5 over its full range, and the constant raises that to 2.0.
    EXPECT_NEAR(view->getAvgY(0, 100), 2.0, 1e-12);
    EXPECT_EQ(view->getValues(QVector<double>{0, 40}), (QVector<double>{-0.5, 1.5}));
}

TEST(ConversionDataView, ConvertsValuesAndReportsTheTargetAsDisplayUnit)
{
    auto source = functionView([](double) { return 36; });
    source->yUnit = Unit::getSpecificUnit(Unit::KM_PER_HOUR);
    source->displayYUnit = Unit::getSpecificUnit(Unit::MILES_PER_HOUR);
    Unit const* ms = Unit::getSpecificUnit(Unit::METERS_PER_SECOND);
    JyxReference<DataView> view(new ConversionDataView(JyxReference<DataView>(source), ms));
    // 36 km/h divided by 3.6 is 10 m/s.
    EXPECT_DOUBLE_EQ(view->getValue(1, 2), 10);
    EXPECT_EQ(view->getDisplayYUnit(), ms);
    // The unit of the source is still reported here, so callers find the converted unit through
    // getDisplayYUnit.
    EXPECT_EQ(view->getYUnit(), Unit::getSpecificUnit(Unit::KM_PER_HOUR));

    // A source without a unit keeps its values.
    source->yUnit = nullptr;
    // The unit was cleared after construction, so the view must look at the source's unit when it
    // is asked for a value.
    EXPECT_DOUBLE_EQ(view->getValue(1, 2), 36);
}

TEST(DisplayBoundsDataView, MapsTheSourceRangeOntoTheBounds)
{
    auto source = functionView([](double x) { return x; }, 20, 70);
    JyxReference<DataView> view(new DisplayBoundsDataView(JyxReference<DataView>(source), qMakePair(0.0, 100.0)));
    // The source spans 20 to 70, so 45 lies halfway and lands on 50 of 0 to 100.
    QVector<double> const values = view->getValues(QVector<double>{20, 45, 70});
    ASSERT_EQ(values.size(), 3);
    EXPECT_DOUBLE_EQ(values[0], 0);
    EXPECT_DOUBLE_EQ(values[1], 50);
    EXPECT_DOUBLE_EQ(values[2], 100);
    EXPECT_EQ(view->getMinY(false), 20); // statistics stay the source's

    // Taken once at construction.
    source->f = [](double x) { return 2 * x; };
    // x = 35 now yields 70, the top of the range remembered from before, hence 100. A range taken
    // afresh would be 40 to 140 and give 30.
    EXPECT_DOUBLE_EQ(view->getValue(35, 35), 100);
}

TEST(DisplayBoundsDataView, ConstantSourceStaysFiniteInTheMiddleOfTheBounds)
{
    auto source = functionView([](double x) { return x < 50 ? 7.0 : NaN; }, 0, 100);
    // The source minimum and maximum are both 7, so scaling by the range would divide by zero. The
    // middle of -10 and 30 is 10.
    JyxReference<DataView> view(new DisplayBoundsDataView(JyxReference<DataView>(source), qMakePair(-10.0, 30.0)));
    QVector<double> const values = view->getValues(QVector<double>{0, 25, 75});
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[0], 10);
    EXPECT_EQ(values[1], 10);
    EXPECT_TRUE(std::isnan(values[2])); // a gap stays a gap
}

/*
 * Tests two data views that need no recorded samples: one whose y value is its x in seconds, and
 * one with the same y value everywhere. Each test builds a view through its constructor and reads
 * it back through the DataView interface. The constant view is built both from another view, whose
 * x axis it copies, and from a full argument list.
 */
#include "ConstantDataView.h"
#include "TimeDataView.h"

#include "support_DataViewFixtures.h"

#include <gtest/gtest.h>

using namespace pellwick::test;

TEST(TimeDataView, ValueIsX)
{
    JyxReference<DataView> view(new TimeDataView(90.5, QColor(Qt::red)));
    EXPECT_EQ(view->getMinX(), 0);
    EXPECT_EQ(view->getMaxX(), 90.5);
    EXPECT_DOUBLE_EQ(view->getValue(3, 6), 4); // base: a third into the range
    // As y equals x, the bounds of the range are its minimum and maximum, and the average is the
    // midpoint, (2 + 5) / 2 = 3.5.
    EXPECT_EQ(view->getMinY(2, 5, true), 2);
    EXPECT_EQ(view->getAvgY(2, 5), 3.5);
    EXPECT_EQ(view->getMaxY(2, 5, false), 5);
    // The order of the request is kept: 7.25 stays between 1 and 3.
    EXPECT_EQ(view->getValues(QVector<double>{1, 7.25, 3}), (QVector<double>{1, 7.25, 3}));
    // x is in seconds and times are in nanoseconds, so 1.5 becomes 1,500,000,000. A NaN has no
    // time and gives TD_INVALID.
    EXPECT_EQ(view->getTimeForX(1.5), 1500000000LL);
    EXPECT_EQ(view->getTimeForX(NaN), TD_INVALID);
    EXPECT_EQ(view->getXForTime(2500000000LL), 2.5);
    Unit const* seconds = Unit::getSpecificUnit(Unit::SECONDS);
    EXPECT_EQ(view->getXUnit(), seconds);
    EXPECT_EQ(view->getYUnit(), seconds);
    EXPECT_EQ(view->getDisplayYUnit(), seconds);
    EXPECT_EQ(view->getYLabel(), QStringLiteral("Time"));
    EXPECT_EQ(view->getTitle(), QStringLiteral("Time [s]"));
    EXPECT_EQ(view->getFormatter(), JyxReference<ValueFormatter>(TimeValueFormatter::s_default));
    EXPECT_EQ(view->getColor(), QColor(Qt::red));
    EXPECT_TRUE(view->getXSegments(false).isEmpty());
}

TEST(ConstantDataView, SpansAnotherViewAndHasNoTimes)
{
    auto source = functionView([](double x) { return x; }, 0, 60);
    source->xLabel = QStringLiteral("Distance");
    // Differs from the x unit, so the checks below would notice if one were returned for the
    // other.
    source->displayXUnit = Unit::getSpecificUnit(Unit::MINUTES);
    JyxReference<DataView> view(new ConstantDataView(2.5, JyxReference<DataView>(source)));

    EXPECT_EQ(view->getMinX(), 0);
    EXPECT_EQ(view->getMaxX(), 60);
    EXPECT_EQ(view->getXLabel(), QStringLiteral("Distance"));
    EXPECT_EQ(view->getXUnit(), Unit::getSpecificUnit(Unit::SECONDS));
    EXPECT_EQ(view->getDisplayXUnit(), Unit::getSpecificUnit(Unit::MINUTES));
    EXPECT_EQ(view->getValues(QVector<double>{0, 15, 30, 45, 60}), QVector<double>(5, 2.5));
    EXPECT_EQ(view->getValue(0, 60), 2.5);
    EXPECT_EQ(view->getMinY(false), 2.5);
    EXPECT_EQ(view->getAvgY(), 2.5);
    EXPECT_EQ(view->getMaxY(3, 4, true), 2.5);
    // Without a time mapping, both directions report it in their own type: TD_INVALID for a time,
    // NaN for an x.
    EXPECT_EQ(view->getTimeForX(10), TD_INVALID);
    EXPECT_TRUE(std::isnan(view->getXForTime(0)));
    EXPECT_TRUE(view->getYLabel().isEmpty());
    EXPECT_EQ(view->getYUnit(), nullptr);
    EXPECT_FALSE(view->getColor().isValid());
    EXPECT_TRUE(view->getFormatter().isNull());
    EXPECT_TRUE(view->getXSegments(true).isEmpty());

    // Taken once: a later change of the source does not move it.
    source->maxX = 90;
    EXPECT_EQ(view->getMaxX(), 60);
}

TEST(ConstantDataView, StoresEveryArgument)
{
    Unit const* metres = Unit::getSpecificUnit(Unit::METERS);
    Unit const* feet = Unit::getSpecificUnit(Unit::FEET);
    Unit const* g = Unit::getSpecificUnit(Unit::GRAVITY);
    // The first three numbers are the constant, then the lowest and highest x. All differ, so a
    // mix-up of the arguments shows.
    JyxReference<DataView> view(new ConstantDataView(
        -1, 5, 10, "Distance", metres, feet, "Level", g, g, QColor(Qt::blue), PrecisionValueFormatter::s_precisionTwo));
    EXPECT_EQ(view->getMinX(), 5);
    EXPECT_EQ(view->getMaxX(), 10);
    EXPECT_EQ(view->getXLabel(), QStringLiteral("Distance"));
    EXPECT_EQ(view->getXUnit(), metres);
    EXPECT_EQ(view->getDisplayXUnit(), feet);
    EXPECT_EQ(view->getYLabel(), QStringLiteral("Level"));
    EXPECT_EQ(view->getYUnit(), g);
    EXPECT_EQ(view->getColor(), QColor(Qt::blue));
    EXPECT_EQ(view->getFormatter(), JyxReference<ValueFormatter>(PrecisionValueFormatter::s_precisionTwo));
    EXPECT_EQ(view->getValue(7, 7), -1);
}

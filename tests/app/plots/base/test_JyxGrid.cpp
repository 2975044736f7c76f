// Grid lines of an axis: none until asked for, one per tick, and the zero line alone.

#include "support_PlotFixtures.h"

#include "plots/base/JyxGrid.h"

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

// Paints a small plot off its widget and counts coloured pixels to check which grid lines an axis
// draws under each combination of switches. Major lines are blue and the zero line is red, so one
// pixel column through the axis rectangle tells them apart. Each test builds its own GridPlot,
// sets switches on the left axis grid, then replots and grabs the image, since the picture follows
// neither switches nor range until a replot.
QColor const GRID(0, 0, 255);
QColor const ZERO(255, 0, 0);

// A plot whose left axis grid draws horizontal lines across a white axis rectangle.
struct GridPlot
{
    // Gives the grid of each axis its pens but touches no visibility switch, so a test starts from
    // the default state.
    GridPlot()
    {
        plot.resize(200, 300);
        plot.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&plot));
        plot.setBackground(Qt::white);
        for (QCPAxis* axis : plot.axisRect()->axes()) {
            JyxGrid* grid = JyxGrid::install(axis);
            grid->setPen(QPen(GRID, 1));
            grid->setZeroLinePen(QPen(ZERO, 1));
            grid->setSubGridPen(QPen(QColor(0, 255, 0), 1));
        }
        plot.xAxis->setRange(0, 10);
    }
    JyxGrid* leftGrid() { return JyxGrid::of(plot.yAxis); }
    // Line counts in a column in the middle of the axis rectangle, away from its edges.
    QPair<int, int> lines(double lower, double upper)
    {
        plot.yAxis->setRange(lower, upper);
        plot.replot();
        QImage const image = plot.grab().toImage();
        QRect const rect = plot.axisRect()->rect();
        // With x running from 0 to 10, key 5 falls at the centre; three pixels to the right keeps
        // the column off anything drawn there.
        int const x = rect.center().x() + 3;
        return qMakePair(runsInColumn(image, x, GRID, rect.top() + 2, rect.bottom() - 1),
                         runsInColumn(image, x, ZERO, rect.top() + 2, rect.bottom() - 1));
    }
    JyxPlot plot;
};

TEST(JyxGrid, NeverSwitchedOnDrawsNothing)
{
    GridPlot shown;
    shown.plot.yAxis->setRange(-50, 50);
    shown.plot.replot();
    QImage const image = shown.plot.grab().toImage();
    // Inside the inward tick marks of the axes.
    QRect const rect = shown.plot.axisRect()->rect().adjusted(7, 7, -7, -7);
    // Counts every pixel that is not white, so a major, zero or sub-grid line of any axis fails
    // the test.
    int coloured = 0;
    for (int y = rect.top(); y < rect.bottom(); ++y)
        for (int x = rect.left(); x < rect.right(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                ++coloured;
    EXPECT_EQ(coloured, 0);
}

TEST(JyxGrid, LinesByTheSwitches)
{
    struct Case
    {
        char const* name;
        bool major;
        bool zeroAlone;
        bool zeroPen;
        double lower, upper;
        int gridLines, zeroLines;
    };
    // With ticks every 20, the range -50 to 50 holds -40, -20, 0, 20 and 40: four blue lines and
    // one red.
    Case const cases[] = {
        {"major, ticks 20 to 80", true, false, true, 1, 99, 4, 0},
        {"major around zero: the zero tick gets the zero pen only", true, false, true, -50, 50, 4, 1},
        {"zero line alone, -5 to 5", false, true, true, -5, 5, 0, 1},
        {"zero line alone, 0 to 10: 0 is not strictly inside", false, true, true, 0, 10, 0, 0},
        {"zero line alone without a pen", false, true, false, -5, 5, 0, 0},
        {"zero line switched but major grid off and zero line off", false, false, true, -5, 5, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        GridPlot shown;
        shown.leftGrid()->setMajorGridVisible(c.major);
        shown.leftGrid()->setZeroLineAlwaysVisible(c.zeroAlone);
        if (!c.zeroPen)
            shown.leftGrid()->setZeroLinePen(QPen(Qt::NoPen));
        QPair<int, int> const counted = shown.lines(c.lower, c.upper);
        EXPECT_EQ(counted.first, c.gridLines);
        EXPECT_EQ(counted.second, c.zeroLines);
    }
}

TEST(JyxGrid, MajorLinesOnePerTick)
{
    GridPlot shown;
    shown.leftGrid()->setMajorGridVisible(true);
    shown.plot.yAxis->setRange(1, 99);
    shown.plot.replot();
    int inside = 0;
    // The tick vector may reach past the range, as with 0 and 100 here; the strict bounds leave
    // 20, 40, 60 and 80.
    for (double tick : shown.plot.yAxis->tickVector())
        inside += tick > 1 && tick < 99;
    EXPECT_EQ(shown.lines(1, 99).first, inside);
}

} // namespace

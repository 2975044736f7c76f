/*
 * Turns a formula into drawn pixels that a test can measure. A SeriesView answers the queries of
 * the plot from its function, RowsPlot stacks ChannelPlot rows in a JyxPlot, and build() passes
 * the views to a row and replots, after which the probes can read a grabbed image. RowsPlot takes
 * the colour scheme from the GlobalState singleton once, in its constructor, so a ScopedPlotState
 * that picks a scheme has to exist before the plot is made.
 */
#pragma once
// Helpers of the plot tests: a series y = f(x) over a fixed x range that counts what it was
// asked, a plot laid out with one or more channel rows of exact sizes, and pixel probes.

#include "model/views/DataView.h"
#include "model/foundation/TimeConstants.h"
#include "plots/base/JyxPlot.h"
#include "plots/base/SeriesColor.h"
#include "state/GlobalState.h"
#include "plots/channel/ChannelPlot.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace pellwick::test {

// The range from minX to maxX limits getValues(), while the minimum, average and maximum evaluate
// f over whatever interval they are given. The fields are public, so a test can set labels, units
// or segments, which start null or empty where no default is given.
class SeriesView : public DataView
{
public:
    using Function = std::function<double(double)>;

    SeriesView(Function f, double minX = 0.0, double maxX = 100.0, QColor color = QColor(200, 40, 40))
        : f(std::move(f))
        , minX(minX)
        , maxX(maxX)
        , color(color)
    {
    }

    using DataView::getAvgY;
    using DataView::getMaxY;
    using DataView::getMinY;
    using DataView::getValues;

    double getMinX() const override { return minX; }
    double getMaxX() override { return maxX; }
    double getMinY(double from, double to, bool) override { return extreme(from, to, false); }
    // Midpoint of the smallest and largest sample, not a mean: for f(x) = x * x over 0 to 10 it
    // gives (0 + 100) / 2 = 50, where the mean would be about 33.
    double getAvgY(double from, double to) override { return (extreme(from, to, false) + extreme(from, to, true)) / 2; }
    double getMaxY(double from, double to, bool) override { return extreme(from, to, true); }
    QString getXLabel() override { return xLabel; }
    QString getYLabel() override { return yLabel; }
    Unit const* getXUnit() override { return xUnit; }
    Unit const* getDisplayXUnit() override { return displayXUnit; }
    Unit const* getYUnit() override { return yUnit; }
    Unit const* getDisplayYUnit() override { return displayYUnit; }
    JyxReference<ValueFormatter> getFormatter() override { return formatter; }
    qint64 getTimeForX(double x) const override { return secondsToTime(x); }
    // x counts seconds, so a time of 2.5 * TD_ONE_SECOND gives 2.5; dividing as integers would
    // lose the half.
    double getXForTime(qint64 t) const override { return double(t) / double(TD_ONE_SECOND); }
    QVector<double> getValues(QVector<double> xs) override
    {
        // One call adds 1 here and the number of positions to requestedXs, so one request for 400
        // positions can be told from 400 requests for one.
        ++valueRequests;
        requestedXs += xs.size();
        QVector<double> result(xs.size());
        // Both ends belong to the range: with 0 to 100, x = 100 gives f(100), while x = 100.1
        // gives NaN without calling f.
        for (int i = 0; i < xs.size(); ++i)
            result[i] = xs[i] < minX || xs[i] > maxX ? std::numeric_limits<double>::quiet_NaN() : f(xs[i]);
        return result;
    }
    QColor getColor() override { return color; }
    QList<XSegment> getXSegments(bool) override { return segments; }

    // Samples f at 1001 evenly spaced positions, both ends included, so over 0 to 100 the step is
    // 0.1 and a narrower peak can fall between two samples. Samples that are not finite are
    // skipped; the NaN start value means that none has counted yet, and it is returned if none
    // does.
    double extreme(double from, double to, bool largest)
    {
        double result = std::numeric_limits<double>::quiet_NaN();
        for (int i = 0; i <= 1000; ++i) {
            double const v = f(from + (to - from) * i / 1000.0);
            if (std::isfinite(v))
                result = std::isnan(result) ? v : (largest ? std::max(result, v) : std::min(result, v));
        }
        return result;
    }

    Function f;
    double minX;
    double maxX;
    QColor color;
    QString xLabel = QStringLiteral("Time");
    QString yLabel = QStringLiteral("Value");
    Unit const* xUnit = nullptr;
    Unit const* displayXUnit = nullptr;
    Unit const* yUnit = nullptr;
    Unit const* displayYUnit = nullptr;
    JyxReference<ValueFormatter> formatter;
    QList<XSegment> segments;
    int valueRequests = 0;
    int requestedXs = 0;
};

inline JyxReference<SeriesView> constantSeries(double value, double minX = 0, double maxX = 100,
                                               QColor color = QColor(200, 40, 40))
{
    return JyxReference<SeriesView>(new SeriesView([value](double) { return value; }, minX, maxX, color));
}

// Sets the shared state's colour scheme, grid switch and cursor for one test and puts the
// defaults back afterwards.
class ScopedPlotState
{
public:
    ScopedPlotState(ColorScheme const& scheme = ColorScheme::COLOR_SCHEME_DARK, bool grid = false)
    {
        state->setColorScheme(scheme);
        state->setGridVisibility(grid);
        // The destructor leaves the cursor alone, so this reset on entry is what keeps a position
        // set by an earlier test out of this one.
        state->setCursorPositionRawValue(std::numeric_limits<double>::quiet_NaN());
    }
    ~ScopedPlotState()
    {
        state->setColorScheme(ColorScheme::COLOR_SCHEME_DARK);
        state->setGridVisibility(false);
    }
    // The initialiser here runs before the constructor body, which already uses the pointer.
    GlobalState* const state = GlobalState::instance();
};

// A plot whose layout holds the given rows one under the other, without margins or spacing, so
// that every row's axis rectangle has an exact size: the plot's width by the row heights.
class RowsPlot
{
public:
    // The stretch factors are the pixel heights and the plot is as high as their sum, so rows of
    // 100 and 50 share 150 pixels as 2 to 1 and get their exact sizes.
    explicit RowsPlot(QList<int> const& rowHeights, int width = 400, double minRange = 0, double maxRange = 100)
    {
        plot = std::make_unique<JyxPlot>();
        // Whatever the new plot already holds in its layout would take part of the height and
        // occupy a cell the rows need.
        plot->plotLayout()->clear();
        plot->plotLayout()->setRowSpacing(0);
        int total = 0;
        for (int i = 0; i < rowHeights.size(); ++i) {
            auto* row = new ChannelPlot(minRange, maxRange, false, true, true, true, plot.get());
            QCPAxisRect* rect = row->getAxisRect();
            // With automatic margins on, QCustomPlot would work out its own at layout time and the
            // zero margins set next would not last.
            rect->setAutoMargins(QCP::msNone);
            rect->setMargins(QMargins(0, 0, 0, 0));
            plot->plotLayout()->addElement(i, 0, rect);
            plot->plotLayout()->setRowStretchFactor(i, rowHeights[i]);
            rows.append(row);
            total += rowHeights[i];
        }
        plot->resize(width, total);
        plot->show();
        // An ASSERT macro returns from the function and cannot be used in a constructor, so a
        // window that is not exposed is reported and construction goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(plot.get()));
        plot->setColorScheme(GlobalState::instance()->getColorScheme());
        plot->replot();
    }

    ChannelPlot* row(int i = 0) const { return rows.at(i); }

    // Adds the series to a row and builds it as the graphs container does.
    void build(int index, QList<JyxReference<DataView>> const& views)
    {
        // The index must name an existing row. The order below matters: the views are in the row
        // before its graphs are created, and both ranges are reset before the data is requested.
        ChannelPlot* r = rows.at(index);
        for (auto const& view : views)
            r->addDataView(view);
        r->resetGraphs();
        r->createGraphs();
        r->resetYRange();
        r->resetXRange();
        r->requestData();
        r->updatePlotVisibility();
        plot->replot();
    }

    std::unique_ptr<JyxPlot> plot;
    QList<ChannelPlot*> rows;
};

inline QColor pixel(QImage const& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// Compares the three channels separately and ignores alpha: at the default tolerance a colour off
// by 2 in all three still matches, one off by 3 in red alone does not.
inline bool near(QColor const& a, QColor const& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The number of separate runs of pixels of exactly that colour along a column or a row.
inline int runsInColumn(QImage const& image, int x, QColor const& color, int fromY = 0, int toY = -1)
{
    // A run counts at its first matching pixel, so the sequence match, match, other, match gives
    // 2. The end is exclusive, a negative toY means the image's height, and rgb() leaves alpha out
    // of the comparison.
    int runs = 0;
    bool inside = false;
    int const end = toY < 0 ? image.height() : toY;
    for (int y = fromY; y < end; ++y) {
        bool const match = image.pixelColor(x, y).rgb() == color.rgb();
        if (match && !inside)
            ++runs;
        inside = match;
    }
    return runs;
}

// Counts as runsInColumn() does, from left to right; a negative toX means the image's width.
inline int runsInRow(QImage const& image, int y, QColor const& color, int fromX = 0, int toX = -1)
{
    int runs = 0;
    bool inside = false;
    int const end = toX < 0 ? image.width() : toX;
    for (int x = fromX; x < end; ++x) {
        bool const match = image.pixelColor(x, y).rgb() == color.rgb();
        if (match && !inside)
            ++runs;
        inside = match;
    }
    return runs;
}

} // namespace pellwick::test

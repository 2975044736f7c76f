// A channel row: value range, pan and zoom limits, sampling, tick labels, titles, colours, grid
// and visibility.

#include "support_PlotFixtures.h"

#include "model/values/Units.h"
#include "plots/base/JyxGraph.h"
#include "plots/base/JyxGrid.h"

#include "TestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cfloat>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace channel_plot_test {

using namespace pellwick::test;

namespace {

// In the case tables below NaN as the minimum span means that none is set. NaN is unequal to
// itself, so results are checked with std::isnan(), not compared.
double constexpr NaN = std::numeric_limits<double>::quiet_NaN();

// Whether the pixel or one of its eight neighbours has exactly that colour.
bool hasPixel(QImage const& image, int x, int y, QColor const& color)
{
    // The neighbours absorb the rounding when an axis coordinate is cut down to a whole pixel.
    // QImage::pixelColor() needs a valid position, so the point must lie at least one pixel inside
    // the image.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.pixelColor(x + dx, y + dy).rgb() == color.rgb())
                return true;
    return false;
}

// Whether a pixel near the point is the foreground of the scheme drawn over its background,
// fully or in part (a line of 1.5 pixels covers two rows in part): a grey between the two,
// nearer the foreground than the grid colour is.
bool hasShadeOf(QImage const& image, int x, int y, ColorScheme const& scheme)
{
    // The red part stands for the whole colour, which works for schemes whose background,
    // foreground and grid are greys. Background and foreground must differ, or the shares below
    // would divide by zero.
    int const background = scheme.background.red();
    int const foreground = scheme.foreground.red();
    for (int dy = -1; dy <= 1; ++dy) {
        QColor const c = image.pixelColor(x, y + dy);
        if (c.red() != c.green() || c.green() != c.blue() || c.red() == background)
            continue;
        // 0 is the background and 1 the foreground, for dark and light schemes alike because the
        // signs cancel. From 0 to 200, a pixel of 150 has the share 0.75; from 255 to 55, a pixel
        // of 105 gives -150 / -200, also 0.75.
        double const share = double(c.red() - background) / double(foreground - background);
        double const gridShare = double(scheme.grid.red() - background) / double(foreground - background);
        if (share > gridShare && share <= 1.0)
            return true;
    }
    return false;
}

// A straight line from lo at x = 0 to hi at x = 100: for 10 and 20 the value at x = 50 is 15.
// Equal ends give a constant series.
JyxReference<SeriesView> rangeSeries(double lo, double hi)
{
    return JyxReference<SeriesView>(new SeriesView([lo, hi](double x) { return lo + (hi - lo) * x / 100.0; }));
}

TEST(ChannelPlot, ValueRangeOfTheSeries)
{
    struct Case
    {
        char const* name;
        double lo, hi;
        double minVerticalRange;
        bool zeroOrigins;
        double lower, upper;
    };
    // The padding is 5 % of the span at both ends: 10 to 20 gets 0.5 and becomes 9.5 to 20.5.
    // Values that are not negative keep the lower end from going below 0. A constant is centred in
    // the minimum span, 5 - 0.15 to 5 + 0.15, and shifted up if that would start below 0: 0.1 with
    // a span of 3 would give -1.4 to 1.6 and becomes 0 to 3.
    Case const cases[] = {
        {"10 to 20", 10, 20, NaN, false, 9.5, 20.5},
        {"0 to 100: not padded below 0", 0, 100, NaN, false, 0, 105},
        {"-10 to 10", -10, 10, NaN, false, -11, 11},
        {"constant 5, minimum span 0.3", 5, 5, 0.3, false, 4.85, 5.15},
        {"constant 0.1, minimum span 3", 0.1, 0.1, 3, false, 0, 3},
        {"all zero", 0, 0, NaN, false, 0, 100},
        {"all zero, minimum span 0.3", 0, 0, 0.3, false, 0, 0.3},
        {"zero origin, 50 to 60", 50, 60, NaN, true, 0, 60.5},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedPlotState state;
        RowsPlot rows({300});
        ChannelPlot* row = rows.row();
        row->setMinVerticalRange(c.minVerticalRange);
        rows.build(0, {rangeSeries(c.lo, c.hi)});
        if (c.zeroOrigins)
            row->setZeroOrigins(true);
        EXPECT_NEAR(row->leftAxis()->range().lower, c.lower, 1e-9);
        EXPECT_NEAR(row->leftAxis()->range().upper, c.upper, 1e-9);
    }
}

TEST(ChannelPlot, TwoSeriesWidenTheRangeAndARowWithoutValuesKeepsItsAxis)
{
    ScopedPlotState state;
    RowsPlot rows({300, 300});
    // Each series is padded by its own span before the ranges are joined: both span 10 and get
    // 0.5, giving -10.5 to 20.5. Padding the joined span of 30 would give -11.5 to 21.5 instead.
    rows.build(0, {rangeSeries(10, 20), rangeSeries(-10, 0)});
    EXPECT_NEAR(rows.row(0)->leftAxis()->range().lower, -10.5, 1e-9);
    EXPECT_NEAR(rows.row(0)->leftAxis()->range().upper, 20.5, 1e-9);

    // A series of nothing but NaN has no minimum or maximum, so resetting must leave the range
    // alone instead of setting NaN as an axis limit.
    QCPRange const before = rows.row(1)->leftAxis()->range();
    rows.row(1)->addDataView(JyxReference<SeriesView>(new SeriesView([](double) { return NaN; })));
    EXPECT_TRUE(std::isnan(rows.row(1)->getYMin()));
    EXPECT_TRUE(std::isnan(rows.row(1)->getYMax()));
    rows.row(1)->resetYRange();
    EXPECT_EQ(rows.row(1)->leftAxis()->range(), before);
}

TEST(ChannelPlot, PanAndZoomOfTheXAxis)
{
    // QSignalSpy can record an argument only if its type is known to the meta-type system.
    qRegisterMetaType<QCPRange>("QCPRange");
    struct Case
    {
        char const* name;
        QCPRange start, asked, result;
        bool signalled;
    };
    // The limits are 0 to 100 and the minimum span is 0.01. A request with the old span is a pan
    // and is refused whole when it leaves the limits: 90 to 110 returns to 20 to 40. A request
    // with another span is a zoom and is cut at the limits: -10 to 50 becomes 0 to 50.
    Case const cases[] = {
        {"pan past the end is undone", {20, 40}, {90, 110}, {20, 40}, false},
        {"pan past the start is undone", {20, 40}, {-5, 15}, {20, 40}, false},
        {"pan inside the limits", {20, 40}, {30, 50}, {30, 50}, true},
        {"zoom below the minimum span is undone", {20, 40}, {30, 30.005}, {20, 40}, false},
        {"zoom out is clipped to the limits", {20, 40}, {-10, 50}, {0, 50}, true},
        {"zoom to the minimum span", {20, 40}, {30, 30.01}, {30, 30.01}, true},
        {"from below the minimum span: the full limits", {30, 30.001}, {30, 30.002}, {0, 100}, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedPlotState state;
        RowsPlot rows({200});
        ChannelPlot* row = rows.row();
        rows.build(0, {rangeSeries(0, 10)});
        // While the axes are being synced the row takes a range as given and sends nothing.
        // Without this the start range of the last case, narrower than the minimum span, could not
        // be set up. It must be off again before the range under test is asked for.
        row->setSyncingAxes(true);
        row->bottomAxis()->setRange(c.start);
        row->setSyncingAxes(false);
        QSignalSpy changed(row, &ChannelPlot::horizontalRangeChanged);
        row->bottomAxis()->setRange(c.asked);
        EXPECT_NEAR(row->bottomAxis()->range().lower, c.result.lower, 1e-9);
        EXPECT_NEAR(row->bottomAxis()->range().upper, c.result.upper, 1e-9);
        EXPECT_EQ(changed.size(), c.signalled ? 1 : 0);
    }
}

// The value axis is limited by its own minimum span: a wide minimum x zoom does not refuse a
// vertical zoom.
TEST(ChannelPlot, ValueAxisZoomUsesTheMinimumVerticalSpan)
{
    ScopedPlotState state;
    RowsPlot rows({300});
    ChannelPlot* row = rows.row();
    // The span of 20 asked for below is smaller than this 50, so it would be refused if the value
    // axis used the horizontal minimum.
    row->setMinHorizontalZoomRange(50);
    rows.build(0, {rangeSeries(0, 100)});
    row->leftAxis()->setRange(10, 30);
    EXPECT_EQ(row->leftAxis()->range(), QCPRange(10, 30));

    row->setMinVerticalRange(5);
    // A span of 2 is below the minimum of 5, so the axis returns to the range it had before.
    row->leftAxis()->setRange(12, 14);
    EXPECT_EQ(row->leftAxis()->range(), QCPRange(10, 30));
    // Zooming out stops at the padded range of the series, 0 to 105, and not at its bare values 0
    // to 100.
    row->leftAxis()->setRange(-20, 200);
    EXPECT_EQ(row->leftAxis()->range(), QCPRange(0, 105));
}

// The interval is half open: a key equal to the upper end is not counted, so neighbouring
// intervals share no key.
QVector<double> keys(JyxGraph* graph, double from, double to)
{
    QVector<double> result;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        if (it->key >= from && it->key < to)
            result.append(it->key);
    return result;
}

TEST(ChannelPlot, SamplesTheVisibleRangeAndTheRestAbout1000TimesEach)
{
    ScopedPlotState state;
    RowsPlot rows({300});
    ChannelPlot* row = rows.row();
    rows.build(0, {rangeSeries(0, 10)});
    row->setSyncingAxes(true);
    row->bottomAxis()->setRange(20, 40);
    row->setSyncingAxes(false);
    // Samples at once, without the delay that follows a change of range.
    row->requestData();
    JyxGraph* graph = row->getPlottables().first().graph;
    int const inside = keys(graph, 20, 40).size();
    // Taken from the total, so it covers the samples on both sides of the visible range, below 20
    // and from 40 on.
    int const outside = graph->data()->size() - inside;
    // 1000 samples over 20 units make a step of about 0.02 inside; outside, 80 units with about
    // 800 samples have a step of about 0.1. The tolerances leave room for samples on the borders.
    EXPECT_NEAR(inside, 1000, 1);
    // The other 80 of the 100 units get 80 % of 1000 samples.
    EXPECT_NEAR(outside, 801, 2);
}

TEST(ChannelPlot, NoSamplingAfterClear)
{
    ScopedPlotState state;
    {
        RowsPlot rows({300});
        JyxReference<SeriesView> view = rangeSeries(0, 10);
        rows.build(0, {view});
        rows.row()->clear();
        // Counted after clear(), so that requests made while the row was built do not matter. The
        // test holds its own reference to the series and can read the counter after the row has
        // let go of it.
        int const asked = view->valueRequests;
        rows.row()->requestData();
        EXPECT_EQ(view->valueRequests, asked) << "after clear";
        EXPECT_TRUE(rows.row()->isEmpty());
    }
}

TEST(ChannelPlot, LimitsOfZeroWidthSampleTheOutsideWithTheVisibleStep)
{
    ScopedPlotState state;
    // Both limits are 50, so there is no total width from which a share of samples for the outside
    // could be taken.
    RowsPlot rows({300}, 400, 50, 50);
    JyxReference<SeriesView> view = rangeSeries(0, 10);
    rows.build(0, {view});
    ChannelPlot* row = rows.row();
    row->setSyncingAxes(true);
    row->bottomAxis()->setRange(40, 60);
    row->setSyncingAxes(false);
    // Building the row may have asked for values already; just the next request is to be counted.
    view->requestedXs = 0;
    row->requestData();
    // 1000 inside; before 50 < 40 gives none; after: from 60 up to 50 gives none.
    EXPECT_NEAR(view->requestedXs, 1000, 1);
}

TEST(ChannelPlot, ValuesThatCannotBeDrawnAreGaps)
{
    ScopedPlotState state;
    RowsPlot rows({300});
    QList<double> const bad = {NaN, std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), DBL_MAX, -DBL_MAX};
    // Slots 2 to 6 each start with one unit of a bad value: NaN for x from 20 to 21, infinity from
    // 30 to 31, and so on up to -DBL_MAX from 60 to 61. Elsewhere the value is 5.
    JyxReference<SeriesView> view(new SeriesView([bad](double x) {
        int const slot = int(x / 10);
        return slot >= 2 && slot < 2 + bad.size() && std::fmod(x, 10) < 1 ? bad[slot - 2] : 5.0;
    }));
    rows.build(0, {view});
    JyxGraph* graph = rows.row()->getPlottables().first().graph;
    int gaps = 0;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
        // A bad value must become NaN, which breaks the line. Stored as 0 it would draw a drop
        // that the data does not have.
        EXPECT_NE(it->value, 0.0) << it->key;
        gaps += std::isnan(it->value);
    }
    EXPECT_GT(gaps, 0);
    // No line reaches the bottom of the row where the value would be 0.
    QImage const image = rows.plot->grab().toImage();
    QCPAxisRect* rect = rows.row()->getAxisRect();
    // The series lies at 5, so a line falling to 0 would have to cross the pixel row of 0.5.
    int const zeroRow = int(rows.row()->leftAxis()->coordToPixel(0.5));
    // Two pixels are left out at both sides to stay clear of the edges of the axis rect.
    EXPECT_EQ(runsInRow(image, zeroRow, seriesColor(view->getColor(), ColorScheme::COLOR_SCHEME_DARK),
                        rect->left() + 2, rect->right() - 2),
              0);
}

TEST(ChannelPlot, ABurstOfRangeChangesSamplesOnceAfter500ms)
{
    ScopedPlotState state;
    RowsPlot rows({300});
    JyxReference<SeriesView> view = rangeSeries(0, 10);
    rows.build(0, {view});
    ChannelPlot* row = rows.row();
    row->setSyncingAxes(true);
    QTimer* const timer = row->sampleRequestTimer();
    int const asked = view->valueRequests;

    qint64 now = 1000;
    // The row reads the time from this variable, so the test moves it by hand. The changes come at
    // 1000, 1300, 1600, 1900 and 2200, and the sampling is due at 2700.
    row->setClock([&now] { return now; });

    // No event loop runs during the burst, so the timer cannot end within it.
    row->setHorizontalRange(QCPRange(10, 50));
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), ChannelPlot::REQUEST_DELAY_MS);
    EXPECT_TRUE(timer->isSingleShot());
    // Every change starts the wait anew, the whole delay from that change.
    for (int i = 1; i < 5; ++i) {
        // After the last step 1200 ms have passed since the first change, well over the delay, yet
        // nothing may be sampled because each change came 300 ms after the one before.
        now += 300;
        row->setHorizontalRange(QCPRange(10 + i, 50 + i));
        ASSERT_TRUE(timer->isActive()) << i;
        EXPECT_EQ(timer->interval(), ChannelPlot::REQUEST_DELAY_MS) << i;
    }
    // A timeout 200 ms after the last change (the timer late to restart) only restarts it for the
    // rest of the delay.
    now += 200;
    // The time is 2400 here, so 300 ms of the delay are left and become the new interval.
    fireNow(timer);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), ChannelPlot::REQUEST_DELAY_MS - 200);
    EXPECT_EQ(view->valueRequests, asked) << "nothing sampled before the delay has passed";

    now += ChannelPlot::REQUEST_DELAY_MS - 200;
    fireNow(timer);
    EXPECT_EQ(view->valueRequests, asked + 3) << "one sampling: before, inside and after the range";
    EXPECT_FALSE(timer->isActive());
    // Runs whatever is still queued, to show that no second sampling follows.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->valueRequests, asked + 3);
}

// Labels of the value axis of a row of the given height over the given range.
QVector<QString> valueLabels(int height, double lower, double upper)
{
    // The plot exists only during the call; the labels are returned by value and outlive it.
    RowsPlot rows({height});
    ChannelPlot* row = rows.row();
    // Syncing lets the axis take the range as given, so the labels belong to exactly these numbers
    // even though the row has no series.
    row->setSyncingAxes(true);
    row->leftAxis()->setRange(lower, upper);
    row->refreshAxisLabels(row->leftAxis());
    return row->leftAxis()->tickVectorLabels();
}

TEST(ChannelPlot, TickLabels)
{
    ScopedPlotState state;
    // The decimals follow the tick step: a step of 20 needs none, while 0.2 and 0.5 need one,
    // which is then shown on all labels, as in "0.0" and "1.0".
    EXPECT_EQ(valueLabels(300, 0, 100), (QVector<QString>{"0", "20", "40", "60", "80", "100"}));
    EXPECT_EQ(valueLabels(300, 0, 1), (QVector<QString>{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}));
    EXPECT_EQ(valueLabels(300, -1.5, 1.5), (QVector<QString>{"-1.5", "-1.0", "-0.5", "0.0", "0.5", "1.0", "1.5"}));
}

TEST(ChannelPlot, ThinnedTickLabelsKeepTheZeroTick)
{
    ScopedPlotState state;
    // The row heights below are worked out from the font's real height, so the thinning is the
    // same whatever font is installed.
    int const fontHeight = QFontMetrics(RowsPlot({100}).row()->leftAxis()->labelFont()).height();
    // Five ticks -100 ... 100: a row a little lower than their labels keeps every second one.
    QVector<QString> const half = valueLabels(5 * (fontHeight - 5) - 2, -100, 100);
    // Dropped labels stay in the list as empty strings, so label i still belongs to tick i. The
    // zero has index 2, which keeping every second label from the first one on preserves.
    EXPECT_EQ(half, (QVector<QString>{"-100", "", "0", "", "100"}));

    // Six ticks 0 ... 100 in a row an eighth as high: only 0 would stay; the last tick gets a label.
    QVector<QString> const lone = valueLabels(6 * (fontHeight - 5) / 8 + 1, 0, 100);
    // An ASSERT, because the loop below reads the entries by index.
    ASSERT_EQ(lone.size(), 6);
    EXPECT_EQ(lone.first(), "0");
    EXPECT_EQ(lone.last(), "100");
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(lone[i].isEmpty());
}

TEST(ChannelPlot, TitleFromTheSeriesLabelAndUnit)
{
    ScopedPlotState state;
    RowsPlot rows({200});
    JyxReference<SeriesView> speed = rangeSeries(0, 200);
    speed->yLabel = QStringLiteral("Speed");
    speed->displayYUnit = Unit::getSpecificUnit(Unit::KM_PER_HOUR);
    rows.build(0, {speed});
    // Builds the title anew from the label and unit of the series. It goes to the top axis, and
    // the value axis keeps an empty label.
    rows.row()->retranslateUi();
    EXPECT_EQ(rows.row()->topAxis()->label(), QString::fromUtf8("\u2630 Speed [km/h]"));
    EXPECT_TRUE(rows.row()->leftAxis()->label().isEmpty());

    // Declared after rows and so destroyed before it, while the plot it was given still exists.
    ChannelPlot xRow(0, 100, true, false, false, true, rows.plot.get());
    xRow.setPlotTitle(QStringLiteral("Speed"));
    EXPECT_TRUE(xRow.topAxis()->label().isEmpty()) << "no title without showTitle";
}

// A row's colours as drawn: background, axis line, grid, zero line and series.
TEST(ChannelPlot, ColoursOfTheScheme)
{
    for (ColorScheme const& scheme : {ColorScheme::COLOR_SCHEME_DARK, ColorScheme::COLOR_SCHEME_LIGHT}) {
        ScopedPlotState state(scheme, true);
        RowsPlot rows({300});
        ChannelPlot* row = rows.row();
        QCPAxisRect* rect = row->getAxisRect();
        // The wide left margin leaves empty plot surface beside the rect, where the background is
        // read 30 pixels left of the axis.
        rect->setMargins(QMargins(40, 10, 10, 20));
        JyxReference<SeriesView> flat = constantSeries(27, 0, 100, QColor(40, 160, 220));
        // The negative series pulls the value range below 0, so the zero line lies inside the row
        // and not on its lower edge.
        JyxReference<SeriesView> low = constantSeries(-7, 0, 100, QColor(40, 160, 220));
        rows.build(0, {flat, low});
        // Smoothed lines mix with the background; without smoothing the exact series colour can be
        // looked for.
        for (auto const& entry : row->getPlottables())
            entry.graph->setAntialiased(false);
        row->showZeroLine(true);
        rows.plot->replot();
        QImage const image = rows.plot->grab().toImage();
        // The expected shade is written out here: the series colour is made lighter on the dark
        // scheme and darker on the light one.
        QColor const series = scheme == ColorScheme::COLOR_SCHEME_DARK ? QColor(40, 160, 220).lighter(125)
                                                                       : QColor(40, 160, 220).darker(125);
        int const x = rect->center().x() + 1;
        EXPECT_TRUE(hasPixel(image, x, int(row->leftAxis()->coordToPixel(27)), series));
        EXPECT_TRUE(hasShadeOf(image, x, int(row->leftAxis()->coordToPixel(0)), scheme)) << "zero line";
        EXPECT_TRUE(hasPixel(image, rect->left(), rect->center().y() + 3, scheme.foreground)) << "axis line";
        EXPECT_EQ(image.pixelColor(rect->left() - 30, rect->top() + 3).rgb(), scheme.background.rgb());
        // Horizontal grid lines cross this column as short runs of the grid colour.
        EXPECT_GT(runsInColumn(image, x + 3, scheme.grid, rect->top(), rect->bottom()), 0);
    }
}

TEST(ChannelPlot, SchemeSwitchShowsNewCurveColoursAtTheNextReplot)
{
    ScopedPlotState state(ColorScheme::COLOR_SCHEME_DARK);
    RowsPlot rows({300});
    ChannelPlot* row = rows.row();
    // A constant 30 centred in a span of 100 would start at -20, so the range becomes 0 to 100.
    // That leaves free background above the curve for the check 20 pixels higher.
    row->setMinVerticalRange(100);
    rows.build(0, {constantSeries(30, 0, 100, QColor(40, 160, 220))});
    row->getPlottables().first().graph->setAntialiased(false);
    rows.plot->replot();
    int const x = row->getAxisRect()->center().x();
    int const y = int(row->leftAxis()->coordToPixel(30));

    EXPECT_EQ(rows.plot->grab().toImage().pixelColor(x, y).rgb(), QColor(40, 160, 220).lighter(125).rgb());

    state.state->setColorScheme(ColorScheme::COLOR_SCHEME_LIGHT);
    // The plot is told of the scheme as well as the global state, and the colours are read after a
    // replot, which is when the curve takes its new shade.
    rows.plot->setColorScheme(ColorScheme::COLOR_SCHEME_LIGHT);
    rows.plot->replot();
    QImage const image = rows.plot->grab().toImage();
    EXPECT_EQ(image.pixelColor(x, y).rgb(), QColor(40, 160, 220).darker(125).rgb());
    // Above the curve the background must have changed too, or the new shade would stand on the
    // old scheme's ground.
    EXPECT_EQ(image.pixelColor(x, y - 20).rgb(), QColor(Qt::white).rgb());
}

TEST(ChannelPlot, GridAndVisibilityOfSmallRows)
{
    ScopedPlotState state(ColorScheme::COLOR_SCHEME_DARK, true);
    struct Case
    {
        int height;
        bool gridAtChange;
        bool gridAtResize;
        bool visible;
    };
    // The two calls use different height limits for the grid: a height of 75 is too low when the
    // grid is switched on but enough at a resize, and 74 is too low for both. At 74 the graph and
    // value axis still show, at 19 they are hidden.
    Case const cases[] = {{80, true, true, true}, {75, false, true, true}, {74, false, false, true},
                          {19, false, false, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.height);
        RowsPlot rows({c.height});
        ChannelPlot* row = rows.row();
        rows.build(0, {rangeSeries(0, 10)});
        // This call has to come before handleResize(), which decides on the grid again and would
        // hide the first result.
        row->handleGridVisibilityChanged(true);
        EXPECT_EQ(JyxGrid::of(row->leftAxis())->majorGridVisible(), c.gridAtChange);
        row->handleResize();
        EXPECT_EQ(JyxGrid::of(row->leftAxis())->majorGridVisible(), c.gridAtResize);
        EXPECT_EQ(row->getPlottables().first().graph->visible(), c.visible);
        EXPECT_EQ(row->leftAxis()->visible(), c.visible);
    }
    // The x-axis row stays as it is however small.
    RowsPlot rows({10});
    ChannelPlot xRow(0, 100, true, false, false, true, rows.plot.get());
    // The rect is put into the layout by hand, below the existing row, and gets its size with the
    // replot. The visibility check comes after that because it depends on the height.
    rows.plot->plotLayout()->addElement(1, 0, xRow.getAxisRect());
    rows.plot->replot();
    xRow.updatePlotVisibility();
    // This row has no value axis to show, whatever its height; its x axis must survive the small
    // size.
    EXPECT_FALSE(xRow.leftAxis()->visible());
    EXPECT_TRUE(xRow.bottomAxis()->visible());
}

} // namespace

} // namespace channel_plot_test

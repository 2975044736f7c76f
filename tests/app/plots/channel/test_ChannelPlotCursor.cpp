// A channel row at the cursor: markers, stacked value texts, split lines and the rectangles
// handed to the screen; rebuilding a row leaves no item behind.

#include "support_PlotFixtures.h"

#include "model/values/Units.h"
#include "plots/base/JyxGraph.h"
#include "plots/base/JyxItemText.h"

#include <gtest/gtest.h>

#include <QVector>

#include <algorithm>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace channel_plot_cursor_test {

using namespace pellwick::test;

namespace {

using Plottable = ChannelPlot::DataViewPlottable;

// The row's entries in its own (handle) order.
QList<Plottable> entries(ChannelPlot* row)
{
    return row->getPlottables().values();
}

QList<JyxReference<DataView>> constantViews(QList<double> const& values)
{
    QList<JyxReference<DataView>> views;
    for (double value : values)
        views.append(constantSeries(value, 0, 100, QColor(40, 160, 220)));
    return views;
}

// `count` views of the same constant value, at descending addresses: the row's map lists them the
// other way round.
QList<JyxReference<DataView>> equalViewsAgainstAddressOrder(int count, double value)
{
    QList<JyxReference<DataView>> views = constantViews(QVector<double>(count, value).toList());
    std::sort(views.begin(), views.end(),
              [](JyxReference<DataView> const& a, JyxReference<DataView> const& b) { return b < a; });
    return views;
}

// A row of the given height with the views (constant series at the given values), added in that
// order, value texts on.
struct CursorRow
{
    CursorRow(QList<double> const& values, int height = 300)
        : CursorRow(constantViews(values), height)
    {
    }
    CursorRow(QList<JyxReference<DataView>> const& added, int height = 300)
        : views(added)
        , rows({height})
    {
        row()->setMinVerticalRange(100);
        rows.build(0, views);
        row()->toggleValues(true);
    }
    ChannelPlot* row() { return rows.row(); }
    // The value text of the index-th view added.
    QRectF box(int index) { return row()->getPlottables().value(views.at(index)).valueText->boundingRect(); }

    QList<JyxReference<DataView>> views;
    ScopedPlotState state;
    RowsPlot rows;
};

TEST(ChannelPlotCursor, MarkerAndTextAtTheValue)
{
    CursorRow r({40});
    r.row()->updateCursors(50);
    Plottable const entry = entries(r.row()).first();
    ASSERT_TRUE(entry.cursorLine->visible());
    ASSERT_TRUE(entry.valueText->visible());
    int const px = int(r.row()->bottomAxis()->coordToPixel(50));
    double const py = r.row()->leftAxis()->coordToPixel(40);
    EXPECT_EQ(entry.cursorLine->start->pixelPosition(), QPointF(px - 5, int(py + 2)));
    EXPECT_EQ(entry.cursorLine->end->pixelPosition(), QPointF(px + 5, int(py + 2)));
    EXPECT_EQ(entry.valueText->text(), r.row()->formatValue(40));
    EXPECT_EQ(int(r.box(0).left()), px + 10);
}

TEST(ChannelPlotCursor, OutsideTheSeriesNothingShowsAndInsideItComesBack)
{
    CursorRow r({40});
    r.row()->getAxisRect()->axis(QCPAxis::atBottom)->setRange(0, 200);
    for (double x : {150.0, 50.0}) {
        r.row()->updateCursors(x);
        Plottable const entry = entries(r.row()).first();
        EXPECT_EQ(entry.cursorLine->visible(), x < 100) << x;
        EXPECT_EQ(entry.valueText->visible(), x < 100) << x;
    }
}

// The series' x is not converted when it has no display unit.
TEST(ChannelPlotCursor, SeriesWithoutADisplayXUnit)
{
    ScopedPlotState state;
    RowsPlot rows({300});
    JyxReference<SeriesView> view = constantSeries(40);
    view->xUnit = Unit::getSpecificUnit(Unit::SECONDS);
    view->displayXUnit = nullptr;
    rows.row()->setMinVerticalRange(100);
    rows.build(0, {view});
    rows.row()->updateCursors(99);
    EXPECT_TRUE(entries(rows.row()).first().cursorLine->visible());
    rows.row()->updateCursors(101);
    EXPECT_FALSE(entries(rows.row()).first().cursorLine->visible());
}

TEST(ChannelPlotCursor, EqualValuesStackInTheOrderTheViewsCame)
{
    // The second text added gets its key times 1.0001: it sorts first, on top. The views lie at
    // descending addresses, so that the row's map holds them in the other order.
    CursorRow equal(equalViewsAgainstAddressOrder(2, 50));
    equal.row()->updateCursors(50);
    EXPECT_LT(equal.box(1).top(), equal.box(0).top());
    EXPECT_NEAR(equal.box(1).bottom(), equal.box(0).top(), 1.0);

    // Zeros: -0.0001, -0.00010001, -0.000100020001: the last added is on top.
    CursorRow zeros(equalViewsAgainstAddressOrder(3, 0));
    zeros.row()->updateCursors(50);
    EXPECT_LT(zeros.box(2).top(), zeros.box(1).top());
    EXPECT_LT(zeros.box(1).top(), zeros.box(0).top());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(entries(zeros.row())[i].valueText->visible());
}

TEST(ChannelPlotCursor, CloseValuesStackCentredOnTheirMean)
{
    CursorRow r({50, 50.5});
    r.row()->updateCursors(50);
    QRectF const top = r.box(1);
    QRectF const bottom = r.box(0);
    EXPECT_NEAR(top.bottom(), bottom.top(), 1.0);
    double const centre = r.row()->leftAxis()->coordToPixel(50.25);
    EXPECT_NEAR((top.top() + bottom.bottom()) / 2, centre, 2.0);
}

TEST(ChannelPlotCursor, GroupAtTheRightEdgeMovesLeftOfTheCursor)
{
    CursorRow r({40});
    QCPAxisRect* rect = r.row()->getAxisRect();
    double const x = r.row()->bottomAxis()->pixelToCoord(rect->right() - 12);
    r.row()->updateCursors(x);
    int const px = int(r.row()->bottomAxis()->coordToPixel(x));
    QRectF const box = r.box(0);
    EXPECT_NEAR(box.right(), px - 10, 1.0);
}

TEST(ChannelPlotCursor, StackTallerThanTheRowEndsAtItsBottom)
{
    QList<double> values;
    for (int i = 0; i < 12; ++i)
        values.append(40 + i * 0.01);
    CursorRow r(values, 80);
    r.row()->updateCursors(50);
    QCPAxisRect* rect = r.row()->getAxisRect();
    double top = 1e9;
    double bottom = -1e9;
    for (int i = 0; i < values.size(); ++i) {
        top = std::min(top, r.box(i).top());
        bottom = std::max(bottom, r.box(i).bottom());
    }
    EXPECT_LT(top, rect->top());
    EXPECT_NEAR(bottom, rect->bottom(), 2.0);
}

TEST(ChannelPlotCursor, RefreshRectanglesCoverOldAndNewPlaces)
{
    CursorRow r({40, 60});
    r.row()->updateCursors(20);
    QList<QRectF> oldPlaces;
    for (Plottable const& entry : entries(r.row())) {
        oldPlaces.append(QRectF(entry.cursorLine->start->pixelPosition() - QPointF(5, 5),
                                entry.cursorLine->end->pixelPosition() + QPointF(5, 5)));
        oldPlaces.append(entry.valueText->boundingRect());
    }
    QRectF const moved = r.row()->updateCursors(70);
    for (QRectF const& place : oldPlaces)
        EXPECT_TRUE(moved.contains(place));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(moved.contains(r.box(i)));

    // Without value texts every text is hidden and its old box refreshed; markers still move.
    QRectF const textBox = r.box(0);
    r.row()->toggleValues(false);
    QRectF const hidden = r.row()->updateCursors(70);
    EXPECT_FALSE(entries(r.row())[0].valueText->visible());
    EXPECT_TRUE(entries(r.row())[0].cursorLine->visible());
    EXPECT_TRUE(hidden.contains(textBox));
}

TEST(ChannelPlotCursor, HideCursorsReturnsTheBoxesOfHiddenItemsToo)
{
    CursorRow r({40});
    r.row()->updateCursors(50);
    QRectF const shown = r.row()->hideCursors();
    QRectF const again = r.row()->hideCursors();
    EXPECT_FALSE(entries(r.row())[0].cursorLine->visible());
    EXPECT_FALSE(entries(r.row())[0].valueText->visible());
    EXPECT_FALSE(again.isEmpty());
    EXPECT_EQ(again, shown);
}

TEST(ChannelPlotCursor, SplitLinesAtTheEndsOfAllSegmentsButTheLast)
{
    using Segment = DataView::XSegment;
    struct Case
    {
        char const* name;
        QList<Segment> segments;
        QList<double> lines;
    };
    Case const cases[] = {
        {"one segment", {Segment(0, 100, "Split 1", "S1")}, {}},
        {"three segments",
         {Segment(0, 30, "Split 1", "S1"), Segment(30, 70, "Split 2", "S2"), Segment(70, 100, "Split 3", "S3")},
         {30, 70}},
        {"a copy of the last segment draws nothing",
         {Segment(0, 50, "Split 1", "S1"), Segment(50, 100, "Split 2", "S2"), Segment(50, 100, "Split 2", "S2")},
         {50}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedPlotState state;
        RowsPlot rows({300});
        JyxReference<SeriesView> view = JyxReference<SeriesView>(new SeriesView([](double x) { return x; }));
        view->segments = c.segments;
        rows.build(0, {view});
        QList<QPointer<QCPItemLine>> const lines = entries(rows.row()).first().splitLines;
        ASSERT_EQ(lines.size(), c.lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i]->start->coords().x(), c.lines[i]);
            EXPECT_EQ(lines[i]->end->coords(), QPointF(c.lines[i], rows.row()->getYMax()));
            EXPECT_EQ(lines[i]->start->coords().y(), 0);
        }
        rows.row()->setShowSplits(false);
        for (auto const& line : lines)
            EXPECT_FALSE(line->visible());
    }
}

// The curves are drawn in the order the views came (the laps' order), the later over the earlier,
// also across a rebuild; the views lie at descending addresses.
TEST(ChannelPlotCursor, LaterViewsAreDrawnOverEarlierOnes)
{
    CursorRow r(equalViewsAgainstAddressOrder(3, 50));
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
        SCOPED_TRACE(rebuild);
        QList<QCPAbstractPlottable*> drawn;
        for (int i = 0; i < r.rows.plot->plottableCount(); ++i)
            drawn.append(r.rows.plot->plottable(i));
        QList<QCPAbstractPlottable*> added;
        for (JyxReference<DataView> const& view : r.views)
            added.append(r.row()->getPlottables().value(view).graph);
        EXPECT_EQ(drawn, added);
        r.row()->resetGraphs();
        r.row()->createGraphs();
    }
}

// Graphs and items register themselves with the plot: rebuilding must remove them through it.
TEST(ChannelPlotCursor, RebuildsKeepTheItemAndPlottableCounts)
{
    ScopedPlotState state;
    RowsPlot rows({300});
    JyxReference<SeriesView> view = JyxReference<SeriesView>(new SeriesView([](double x) { return x; }));
    view->segments = {DataView::XSegment(0, 50, "Split 1", "S1"), DataView::XSegment(50, 100, "Split 2", "S2")};
    rows.build(0, {view, constantSeries(20)});
    int const items = rows.plot->itemCount();
    int const plottables = rows.plot->plottableCount();
    EXPECT_EQ(items, 2 * 2 + 1);
    EXPECT_EQ(plottables, 2);
    for (int i = 0; i < 100; ++i) {
        rows.row()->resetGraphs();
        rows.row()->createGraphs();
        rows.row()->updateCursors(50);
    }
    rows.plot->replot();
    EXPECT_EQ(rows.plot->itemCount(), items);
    EXPECT_EQ(rows.plot->plottableCount(), plottables);
    rows.row()->clear();
    rows.plot->replot();
    EXPECT_EQ(rows.plot->itemCount(), 0);
    EXPECT_EQ(rows.plot->plottableCount(), 0);
}

// The real flow of a cursor move: rows place their items, the plot redraws only the cursor
// layers and refreshes the returned rectangle; the picture equals a full render.
TEST(ChannelPlotCursor, CursorMovesMatchAFullRenderAndDrawNoCurve)
{
    CursorRow r({40, 60});
    qint64 const before = JyxGraph::totalRenderCount();
    for (double x = 5; x < 95; x += 3)
        r.rows.plot->refreshCursorLayers(r.row()->updateCursors(x));
    QCoreApplication::processEvents();
    EXPECT_EQ(JyxGraph::totalRenderCount(), before);
    QImage const moved = r.rows.plot->grab().toImage();
    r.rows.plot->invalidateGraphsCache();
    r.rows.plot->replot();
    EXPECT_TRUE(moved == r.rows.plot->grab().toImage());
}

// The value texts share the cursor layer with the markers and stay above the lines put on that
// layer after them (the lap lines of a later rebuild), in a cursor refresh as in a full render.
TEST(ChannelPlotCursor, ValueTextsStayAboveLinesAddedLaterToTheirLayer)
{
    CursorRow r({40, 60});
    JyxPlot* plot = r.rows.plot.get();
    QCPLayer* cursorLayer = plot->layer(QString::fromLatin1(JyxPlot::CURSOR_LAYER));
    for (Plottable const& entry : entries(r.row()))
        EXPECT_EQ(entry.valueText->layer(), cursorLayer);
    plot->refreshCursorLayers(r.row()->updateCursors(50));
    QRect const box = r.box(0).toAlignedRect();
    auto* line = new QCPItemLine(plot);
    line->setLayer(cursorLayer);
    line->setPen(QPen(QColor(0, 255, 0), 40));
    for (QCPItemPosition* position : {line->start, line->end})
        position->setType(QCPItemPosition::ptAbsolute);
    line->start->setCoords(0, box.center().y());
    line->end->setCoords(400, box.center().y());
    // Put under the texts with one full render; cursor moves after it draw no curve.
    plot->refreshCursorLayers(r.row()->updateCursors(50));
    QCoreApplication::processEvents();
    qint64 const before = JyxGraph::totalRenderCount();
    for (double x = 50; x < 60; x += 2)
        plot->refreshCursorLayers(r.row()->updateCursors(x));
    QCoreApplication::processEvents();
    // The line went under the texts, which keep their order.
    QList<QCPLayerable*> const children = cursorLayer->children();
    int const lineAt = children.indexOf(line);
    ASSERT_GE(lineAt, 0);
    for (Plottable const& entry : entries(r.row()))
        EXPECT_GT(children.indexOf(entry.valueText.data()), lineAt);
    plot->refreshCursorLayers(QRectF(0, 0, 400, 300));
    QCoreApplication::processEvents();
    EXPECT_EQ(JyxGraph::totalRenderCount(), before);
    QImage const moved = plot->grab().toImage();
    // The last text's glyphs show on the line that covers its box, also in an exported picture.
    QRect const last = r.box(0).toAlignedRect();
    auto glyphs = [&last](QImage const& image) {
        int count = 0;
        for (int y = last.top(); y <= last.bottom(); ++y)
            for (int x = last.left(); x <= last.right(); ++x)
                count += !near(image.pixelColor(x, y), QColor(0, 255, 0), 40);
        return count;
    };
    EXPECT_GT(glyphs(moved), 5);
    EXPECT_GT(glyphs(plot->toPixmap().toImage()), 5);
    plot->invalidateGraphsCache();
    plot->replot();
    EXPECT_TRUE(moved == plot->grab().toImage());
}

} // namespace

} // namespace channel_plot_cursor_test

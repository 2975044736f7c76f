// The common-axis plot's structure and ranges: rows and the x-axis row per batch, the series a row
// receives, and the zoom operations with their zoomChanged signal.

#include "common/support_CommonPlotFixture.h"

#include "model/values/ValueFormatter.h"
#include "model/views/MinMaxEstimateDataView.h"

using namespace pellwick::test;

namespace {

using CommonAxisPlotRows = CommonPlotTest;
using CommonAxisPlotZoom = CommonPlotTest;

// An axis counts as bare when ticks, tick labels and label text are all off. The rows test expects
// this of the channel rows while a separate x-axis row shows the scale.
bool bare(QCPAxis* axis)
{
    return !axis->ticks() && !axis->tickLabels() && axis->label().isEmpty();
}

// The batch only queues its replot: the spy reads 0 right after finishAddingViews and 1 once the
// event loop has run. The fixture settles the plot beforehand, so no earlier queued replot is
// counted.
TEST_F(CommonAxisPlotRows, AnEmptyBatchLeavesNoRowsAndQueuesOneReplot)
{
    QSignalSpy replots(plot.get(), &QCustomPlot::afterReplot);
    plot->beginAddingViews();
    plot->finishAddingViews(range(10, 20));
    EXPECT_TRUE(plot->isEmpty());
    EXPECT_EQ(plot->getAxisPlot(), nullptr);
    EXPECT_EQ(plot->getRange().range, QCPRange(0, 0)) << "no axis takes the range";
    EXPECT_EQ(replots.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 1);
}

TEST_F(CommonAxisPlotRows, TheXAxisRowExistsFromTwoChannelRows)
{
    JyxReference<Channel> const a = newChannel(), b = newChannel(), c = newChannel();

    // A lone row has to show the scale itself, so its own bottom axis carries ticks, tick labels
    // and label, and getLastAxis returns it.
    build({a});
    ASSERT_EQ(plot->viewCount(), 1);
    EXPECT_EQ(plot->getAxisPlot(), nullptr);
    QCPAxis* own = plot->getPlot(a)->bottomAxis();
    EXPECT_EQ(plot->getLastAxis(), own);
    EXPECT_TRUE(own->ticks());
    EXPECT_TRUE(own->tickLabels());
    EXPECT_EQ(own->label(), "Time");

    // Channel a comes from the previous batch, so a row that showed its own x axis must give it up
    // here.
    build({a, b});
    ChannelPlot* axisRow = plot->getAxisPlot();
    ASSERT_NE(axisRow, nullptr);
    EXPECT_EQ(plot->getLastElement(), axisRow->getAxisRect());
    EXPECT_GE(axisRow->getAxisRect()->rect().height(), CommonAxisPlot::AXIS_ROW_MIN_HEIGHT);
    // The plot is 500 pixels high, so three equal shares would be about 166 each; staying under
    // 120 shows that the axis row does not take an equal share.
    EXPECT_LT(axisRow->getAxisRect()->outerRect().height(), 120) << "almost no share of the height";
    EXPECT_EQ(axisRow->bottomAxis()->label(), "Time");
    EXPECT_TRUE(axisRow->bottomAxis()->ticks());
    for (JyxReference<Channel> const& channel : {a, b})
        EXPECT_TRUE(bare(plot->getPlot(channel)->bottomAxis()));
    // With true the list includes the x-axis row: two channel rows plus one.
    EXPECT_EQ(plot->getPlots(true).size(), 3);

    // Growing to three rows and then falling to one checks the way back: the x-axis row must go as
    // well, and the layout must keep no empty grid rows, hence a row count of 1.
    build({a, b, c});
    build({b});
    EXPECT_EQ(plot->getAxisPlot(), nullptr);
    EXPECT_EQ(plot->plotLayout()->rowCount(), 1);
    EXPECT_EQ(plot->getLastElement(), plot->getPlot(b)->getAxisRect());
    EXPECT_EQ(plot->getChannelOfLayoutElement(plot->getLastElement()), b);
}

TEST_F(CommonAxisPlotRows, RowMinusOneGoesAboveTheXAxisRow)
{
    JyxReference<Channel> const a = newChannel(), b = newChannel(), c = newChannel();
    build({a, b});
    // The first batch has already made the x-axis row when c arrives with row -1. Appending at the
    // end of the grid would put c below the axis; the expected order is a, b, c, axis in grid rows
    // 0 to 3.
    build({a, b, c});
    QCPLayoutGrid* grid = plot->plotLayout();
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->element(2, 0), plot->getPlot(c)->getAxisRect());
    EXPECT_EQ(grid->element(3, 0), plot->getAxisPlot()->getAxisRect());
}

TEST_F(CommonAxisPlotRows, SeriesAreWrappedForSmoothedChannelsOnly)
{
    struct Case
    {
        char const* name;
        bool nullChannel;
        double smoothing;
        bool wrapped;
    };
    Case const cases[] = {
        {"null channel", true, 0, false},
        {"smoothing 0", false, 0, false},
        {"smoothing 0.1", false, 0.1, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A null channel is a valid row key: both series are added under it and the row is found
        // again with it.
        JyxReference<Channel> const channel = c.nullChannel ? JyxReference<Channel>() : newChannel(c.smoothing);
        JyxReference<DataView> const first = constantSeries(1);
        JyxReference<DataView> const second = constantSeries(2);
        plot->beginAddingViews();
        plot->addView(channel, first, 1, false, -1, true);
        // The second series has the same key, so it joins the existing row: viewCount stays 1
        // while the row holds two plottables.
        plot->addView(channel, second, 1, false, -1, true);
        plot->finishAddingViews(CommonAxisPlot::Range());
        ASSERT_EQ(plot->viewCount(), 1);
        // The keys are the views as the row stores them, so for a smoothed channel they are the
        // wrappers, not the series passed in. Their order need not be the order of adding, which
        // is why an unwrapped view may match either series below.
        QList<JyxReference<DataView>> const views = plot->getPlot(channel)->getPlottables().keys();
        ASSERT_EQ(views.size(), 2);
        for (JyxReference<DataView> const& view : views) {
            auto* estimate = dynamic_cast<MinMaxEstimateDataView*>(view.data());
            EXPECT_EQ(estimate != nullptr, c.wrapped);
            if (estimate)
                EXPECT_EQ(estimate->getSampleCount(), 250);
            else
                EXPECT_TRUE(view == first || view == second);
        }
    }
}

TEST_F(CommonAxisPlotRows, TitleAndMinimumVerticalRangeComeFromTheView)
{
    JyxReference<SeriesView> view = constantSeries(5);
    view->yLabel = "Speed";
    view->displayYUnit = Channel::getUnitByType(Channel::TYPE_SPEED);
    // The formatter's precision sets the minimum height of the row: two decimals make a step of
    // 0.01, three steps are 0.03, and half of that on each side of 5 gives 4.985 to 5.015.
    view->formatter = JyxReference<ValueFormatter>(new PrecisionValueFormatter(2));
    JyxReference<SeriesView> plain = constantSeries(5);
    plain->yLabel = "Count";
    JyxReference<Channel> const a = newChannel(), b = newChannel();
    plot->beginAddingViews();
    plot->addView(a, view, 1, false, -1, false);
    plot->addView(b, plain, 1, false, -1, false);
    plot->finishAddingViews(CommonAxisPlot::Range());
    // A constant 5 with three steps of the last decimal around it.
    EXPECT_NEAR(plot->getPlot(a)->getYMin(), 4.985, 1e-9);
    EXPECT_NEAR(plot->getPlot(a)->getYMax(), 5.015, 1e-9);
    QString const unit = view->displayYUnit->getShortName();
    // An empty short name would turn the expected title into "Speed []" and the check below would
    // no longer prove that the unit is shown.
    ASSERT_FALSE(unit.isEmpty());
    EXPECT_EQ(plot->getPlot(a)->topAxis()->label(), QStringLiteral("Speed [%1]").arg(unit));
    EXPECT_EQ(plot->getPlot(b)->topAxis()->label(), "Count");
}

TEST_F(CommonAxisPlotRows, ChannelAtAPointAndPixelConversions)
{
    JyxReference<Channel> const a = newChannel(), b = newChannel();
    build({a, b});
    QRect const second = plot->getPlot(b)->getAxisRect()->rect();
    EXPECT_EQ(plot->getChannelAt(second.center()), b);
    // One pixel left of the axis rectangle lies in the margin, which belongs to no channel, so the
    // returned reference is null.
    EXPECT_FALSE(plot->getChannelAt(QPoint(second.left() - 1, second.center().y())));
    double const x = plot->screenToDataX(second.center().x());
    EXPECT_NEAR(plot->dataToScreenX(x), second.center().x(), 1e-6);

    // Without rows there is no x axis to convert with. Both conversions then return NaN, which
    // callers must test with isnan because NaN compares unequal to everything.
    build({});
    EXPECT_TRUE(std::isnan(plot->screenToDataX(10)));
    EXPECT_TRUE(std::isnan(plot->dataToScreenX(10)));
}

TEST_F(CommonAxisPlotRows, DroppedRowsAndAlternateLinesLeaveNothingBehind)
{
    JyxReference<Channel> const a = newChannel(), b = newChannel(), c = newChannel();
    build({a, b, c});
    // The baseline is taken with three rows and no alternate lines; each round returns to that
    // state, so anything left behind raises the counts.
    int const items = plot->itemCount();
    int const graphs = plot->graphCount();
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 20; ++i)
            plot->setCursorAt(plot->addAutomaticAlternateCursorLine(Qt::red), 10 + i, false, false);
        // Even rounds drop a and b, odd rounds keep the three rows. The alternate lines are still
        // present during this batch and are cleared after it, so both rebuilding and dropping rows
        // are tried with lines in place.
        build(round % 2 ? QList<JyxReference<Channel>>{a, b, c} : QList<JyxReference<Channel>>{c});
        plot->clearAlternateCursorLines();
        build({a, b, c});
        ASSERT_EQ(plot->itemCount(), items) << "round " << round;
        ASSERT_EQ(plot->graphCount(), graphs) << "round " << round;
    }
    EXPECT_TRUE(plot->alternateCursorIds().isEmpty());
}

TEST_F(CommonAxisPlotZoom, ZoomOperationsNarrowAndWidenTheView)
{
    // The spy is created after the build, so the initial range is not among the counted signals.
    build({newChannel()}, 0, 100, range(0, 100));
    QSignalSpy zoomed(plot.get(), &CommonAxisPlot::zoomChanged);

    // Each step moves both ends by a tenth of the current width. From 0..100 that is 10 a side,
    // giving 10..90; zooming out from a width of 80 adds 8 a side, giving 2..98. The two steps are
    // therefore not exact inverses.
    plot->zoomIn();
    EXPECT_NEAR(plot->getRange().range.lower, 10, 1e-9);
    EXPECT_NEAR(plot->getRange().range.upper, 90, 1e-9);
    plot->zoomOut();
    EXPECT_NEAR(plot->getRange().range.lower, 2, 1e-9);
    EXPECT_NEAR(plot->getRange().range.upper, 98, 1e-9);
    EXPECT_EQ(zoomed.count(), 2);

    plot->setRange(range(0, 100));
    // The middle of 20..40 is 30, which lies 30% into 0..100. The new width is 80, so the lower
    // end is 30 - 0.3 * 80 = 6 and the upper end 86.
    state.state->setSelectionRange(end(20), end(40));
    plot->zoomIn();
    EXPECT_NEAR(plot->getRange().range.lower, 6, 1e-9) << "the selection's middle keeps its place";
    EXPECT_NEAR(plot->getRange().range.upper, 86, 1e-9);

    plot->zoomToSelection();
    EXPECT_NEAR(plot->getRange().range.lower, 20, 1e-9);
    EXPECT_NEAR(plot->getRange().range.upper, 40, 1e-9);
    plot->zoomToEntirePlot();
    EXPECT_EQ(plot->getRange().range, QCPRange(0, 100));
}

TEST_F(CommonAxisPlotZoom, ZoomChangedOnlyWhenTheRangeOrModeChanges)
{
    build({newChannel()}, 0, 100, range(0, 100));
    QSignalSpy zoomed(plot.get(), &CommonAxisPlot::zoomChanged);

    // Range and mode both equal those set by the build, so no signal is due; the next call changes
    // the mode alone, and that is enough for one.
    plot->setRange(range(0, 100, 0));
    EXPECT_EQ(zoomed.count(), 0);
    plot->setRange(range(0, 100, 1));
    EXPECT_EQ(zoomed.count(), 1);
    EXPECT_EQ(plot->getRange().mode, 1);

    // An empty selection (both ends 0) and a NaN one: the axis refuses the range.
    plot->setRange(range(10, 50, 1));
    // Narrowing the range above may have signalled, so the count restarts here and covers the two
    // refused zooms alone.
    zoomed.clear();
    plot->zoomToSelection();
    // One bad end is enough: the lower raw value becomes NaN while its lap position stays valid,
    // and the upper end is an ordinary 30.
    CursorPosition nan = end(0);
    nan.rawValue = std::numeric_limits<double>::quiet_NaN();
    state.state->setSelectionRange(nan, end(30));
    plot->zoomToSelection();
    EXPECT_EQ(zoomed.count(), 0);
    EXPECT_EQ(plot->getRange().range, QCPRange(10, 50));
}

// The range is set on one row's axis directly, not through the plot's setRange, so the rows have
// to follow the axis itself. The loop includes the x-axis row, which must move with the channel
// rows.
TEST_F(CommonAxisPlotZoom, RowsShareOneRange)
{
    JyxReference<Channel> const a = newChannel(), b = newChannel();
    build({a, b}, 0, 100, range(0, 100));
    // A drag or zoom of any row moves all of them.
    plot->getPlot(a)->bottomAxis()->setRange(20, 60);
    for (ChannelPlot* row : plot->getPlots(true))
        EXPECT_EQ(row->bottomAxis()->range(), QCPRange(20, 60));
    EXPECT_EQ(plot->getRange().range, QCPRange(20, 60));
}

} // namespace

// The common-axis plot's cursors: what a move repaints, where a cursor shows and what it tells,
// the alternate lines, paging along with the cursor and the x label with the cursor's value.

#include "common/support_CommonPlotFixture.h"

#include "plots/base/JyxGraph.h"
#include "plots/base/JyxItemText.h"

#include <functional>

using namespace pellwick::test;

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace common_axis_plot_cursor_test {

namespace {

using CommonAxisPlotCursor = CommonPlotTest;

double constexpr NaN = std::numeric_limits<double>::quiet_NaN();

class CursorRefresh : public CommonPlotTest
{
protected:
    void SetUp() override
    {
        CommonPlotTest::SetUp();
        build({newChannel(), newChannel()}, 0, 100, range(0, 100));
        axis = plot->getLastAxis();
        top = plot->getSelectionTop();
        bottom = plot->getSelectionBottom();
    }

    double atPixel(int pixel) const { return axis->pixelToCoord(pixel); }
    // The line's strip at a pixel column, 5 pixels to spare on every side.
    QRectF strip(int pixel) const { return QRectF(pixel - 5, top - 5, 10, bottom - top + 10); }
    QRect painted(std::function<void()> const& change)
    {
        QCoreApplication::processEvents();
        PaintSpy spy(plot.get());
        change();
        QCoreApplication::processEvents();
        return spy.rects.size() == 1 ? spy.rects.first() : QRect(-1, -1, 0, 0);
    }
    static QRect rounded(QRectF const& r)
    {
        return QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height()));
    }

    QCPAxis* axis = nullptr;
    double top = 0;
    double bottom = 0;
};

TEST_F(CursorRefresh, AMoveRepaintsTheOldAndNewStrips)
{
    unsigned int const id = plot->addAutomaticAlternateCursorLine(Qt::green);
    // The first placement has no old strip.
    EXPECT_EQ(painted([&] { plot->setCursorAt(id, atPixel(200), false, false); }), rounded(strip(200)));
    EXPECT_EQ(painted([&] { plot->setCursorAt(id, atPixel(210), false, false); }),
              rounded(strip(200) | strip(210)));
    EXPECT_EQ(rounded(strip(200) | strip(210)), QRect(195, int(top) - 5, 20, int(bottom - top) + 10));
    // NaN to NaN changes nothing.
    plot->setCursorAt(id, NaN, false, false);
    QSignalSpy told(plot.get(), &CommonAxisPlot::cursorAt);
    EXPECT_EQ(painted([&] { plot->setCursorAt(id, NaN, true, false); }), QRect(-1, -1, 0, 0));
    EXPECT_EQ(told.count(), 0);
}

TEST_F(CursorRefresh, TheMainCursorAlsoRepaintsTheBandBelowTheRowsAndNoCurve)
{
    plot->setMainCursorAt(atPixel(200), false, false);
    qint64 const renders = JyxGraph::totalRenderCount();
    QRect const rect = painted([&] { plot->setMainCursorAt(atPixel(210), false, false); });
    QRectF const band(0, int(bottom), plot->width() - 1, plot->height() - 1 - int(bottom));
    // One refresh of the union: the rows' markers lie within the rows, inside it.
    EXPECT_EQ(rect, rounded(strip(200) | strip(210) | band));
    EXPECT_EQ(JyxGraph::totalRenderCount(), renders) << "the curves come from their buffer";
}

TEST_F(CommonAxisPlotCursor, ShownInsideTheRangeWithBothEndsHiddenOutside)
{
    build({newChannel()}, 0, 100, range(0, 100));
    QSignalSpy told(plot.get(), &CommonAxisPlot::cursorAt);
    struct Case
    {
        double x;
        bool shown;
    };
    Case const cases[] = {{0, true}, {100, true}, {50, true}, {100.001, false}, {-0.001, false}, {NaN, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.x);
        plot->setMainCursorAt(50, false, false);
        told.clear();
        plot->setMainCursorAt(c.x, true, false);
        ASSERT_EQ(told.count(), 1);
        double const sent = told.first().first().toDouble();
        EXPECT_EQ(plot->getCursor(CommonAxisPlot::MAIN_CURSOR).line->visible(), c.shown);
        if (c.shown)
            EXPECT_EQ(sent, c.x);
        else
            EXPECT_TRUE(std::isnan(sent));
    }
    // Without notify nothing is told.
    told.clear();
    plot->setMainCursorAt(20, false, false);
    EXPECT_EQ(told.count(), 0);
}

TEST_F(CommonAxisPlotCursor, PlacingTheMainCursorHidesTheAlternates)
{
    build({newChannel()}, 0, 100, range(0, 100));
    unsigned int const first = plot->addAutomaticAlternateCursorLine(Qt::green);
    unsigned int const second = plot->addAutomaticAlternateCursorLine(Qt::blue);
    EXPECT_NE(first, second);
    for (unsigned int id : {first, second})
        EXPECT_TRUE(id != CommonAxisPlot::MAIN_CURSOR && id != CommonAxisPlot::EXTRA_CURSOR);
    plot->setMainCursorAt(30, false, false);
    plot->setCursorAt(first, 40, false, false);
    plot->setCursorAt(second, 60, false, false);
    plot->setMainCursorAt(NaN, false, false);
    EXPECT_TRUE(plot->getCursor(first).line->visible());
    EXPECT_EQ(plot->getCursor(second).x, 60);
    plot->setMainCursorAt(35, false, false);
    for (unsigned int id : {first, second}) {
        EXPECT_FALSE(plot->getCursor(id).line->visible());
        EXPECT_TRUE(std::isnan(plot->getCursor(id).x));
    }
    // Unknown ids are ignored.
    plot->setCursorAt(12345, 50, true, false);
    EXPECT_FALSE(plot->getCursor(12345).line);
}

TEST_F(CommonAxisPlotCursor, KeepCursorInViewPagesWithinTheExtent)
{
    build({newChannel()}, 0, 1000, range(0, 100));
    plot->setKeepCursorInView(true);
    plot->setMainCursorAt(105, true, true);
    EXPECT_NEAR(plot->getRange().range.lower, 90, 1e-9);
    EXPECT_NEAR(plot->getRange().range.upper, 190, 1e-9);
    EXPECT_TRUE(plot->getCursor(CommonAxisPlot::MAIN_CURSOR).line->visible());

    plot->setMainCursorAt(50, true, true);
    EXPECT_NEAR(plot->getRange().range.lower, 0, 1e-9) << "backwards, held at the extent's start";
    EXPECT_NEAR(plot->getRange().range.upper, 100, 1e-9);

    plot->setRange(range(900, 1000));
    QSignalSpy told(plot.get(), &CommonAxisPlot::cursorAt);
    plot->setMainCursorAt(1010, true, true);
    EXPECT_EQ(plot->getRange().range, QCPRange(900, 1000));
    EXPECT_FALSE(plot->getCursor(CommonAxisPlot::MAIN_CURSOR).line->visible());
    ASSERT_EQ(told.count(), 1);
    EXPECT_TRUE(std::isnan(told.first().first().toDouble()));

    // Farther than one page away (a seek, a step), the view centres on the cursor, within the
    // extent; just past the edge it pages.
    struct Case
    {
        double lower, upper, cursor, expectedLower, expectedUpper;
    };
    for (Case const& c : {Case{0, 100, 500, 450, 550}, Case{0, 100, 191, 141, 241}, Case{0, 100, 190, 90, 190},
                          Case{400, 500, 250, 200, 300}, Case{400, 500, 20, 0, 100},
                          Case{0, 100, 990, 900, 1000}}) {
        plot->setRange(range(c.lower, c.upper));
        plot->setMainCursorAt(c.cursor, true, true);
        EXPECT_NEAR(plot->getRange().range.lower, c.expectedLower, 1e-9) << c.lower << " " << c.cursor;
        EXPECT_NEAR(plot->getRange().range.upper, c.expectedUpper, 1e-9) << c.lower << " " << c.cursor;
        EXPECT_TRUE(plot->getCursor(CommonAxisPlot::MAIN_CURSOR).line->visible()) << c.cursor;
    }

    // Without the switch, follow does not move the view.
    plot->setRange(range(900, 1000));
    plot->setKeepCursorInView(false);
    plot->setMainCursorAt(500, true, true);
    EXPECT_EQ(plot->getRange().range, QCPRange(900, 1000));
}

TEST_F(CommonAxisPlotCursor, TheXLabelCarriesTheCursorValue)
{
    Unit const* metres = Channel::getUnitByType(Channel::TYPE_DISTANCE);
    ASSERT_EQ(metres->getShortName(), "m");
    plot->beginAddingViews();
    for (int i = 0; i < 2; ++i) {
        JyxReference<SeriesView> view = constantSeries(i, 0, 2000);
        view->xLabel = "Distance";
        view->xUnit = metres;
        view->displayXUnit = metres;
        plot->addView(newChannel(), view, 1, false, -1, true);
    }
    plot->finishAddingViews(range(0, 2000));
    QCPAxis* label = plot->getLastAxis();
    EXPECT_EQ(label->label(), "Distance [m]");
    plot->setShowXValue(true);
    plot->setMainCursorAt(1234.54, false, false);
    EXPECT_EQ(label->label(), "Distance [m] - 1234.5");
    plot->setShowXValue(false);
    plot->setMainCursorAt(1000, false, false);
    EXPECT_EQ(label->label(), "Distance [m]");
}

TEST_F(CommonAxisPlotCursor, ExtraCursorTogglesWithTheSharedState)
{
    build({newChannel()}, 0, 100, range(0, 100));
    state.state->setExtraCursorPosition(CursorPosition());
    QSignalSpy told(plot.get(), &CommonAxisPlot::cursorAt);
    plot->toggleExtraCursorAt(40);
    EXPECT_TRUE(plot->getCursor(CommonAxisPlot::EXTRA_CURSOR).line->visible());
    EXPECT_EQ(plot->getCursor(CommonAxisPlot::EXTRA_CURSOR).x, 40);

    state.state->setExtraCursorPosition(end(40));
    plot->toggleExtraCursorAt(60);
    EXPECT_FALSE(plot->getCursor(CommonAxisPlot::EXTRA_CURSOR).line->visible());
    EXPECT_TRUE(state.state->getExtraCursorPosition().lapPositions.isEmpty());
    ASSERT_EQ(told.count(), 2);
    EXPECT_EQ(told.at(0).first().toDouble(), 40);
    EXPECT_TRUE(std::isnan(told.at(1).first().toDouble()));
}

// Moves of the main cursor with value texts, an x label that carries the cursor's value or not,
// and a lap line made after the rows: the picture equals a full render and no curve is drawn.
TEST_F(CommonAxisPlotCursor, MovesWithTextsAndLabelsMatchAFullRender)
{
    plot->beginAddingViews();
    for (int i = 0; i < 3; ++i) {
        JyxReference<SeriesView> view(
            new SeriesView([i](double x) { return std::sin(x / 9.0 + i) * 10 + i; }, 0, 100));
        view->xLabel = "Distance";
        plot->addView(newChannel(), view, 1, true, -1, true);
    }
    plot->finishAddingViews(range(0, 100));
    settle();
    unsigned int const lapLine = plot->addAutomaticAlternateCursorLine(QColor(0, 255, 0));
    // The texts go above the new line with one full render.
    plot->setMainCursorAt(1, false, false);
    settle();
    qint64 const before = JyxGraph::totalRenderCount();
    double x = 5;
    for (; x < 60; x += 3.7) {
        plot->setShowXValue(int(x) % 3 == 0);
        plot->setMainCursorAt(x, false, false);
    }
    // The lap line runs through the texts of the last place.
    plot->setCursorAt(lapLine, x - 3.7 + 2.5, false, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(JyxGraph::totalRenderCount(), before);
    QImage const moved = plot->grab().toImage();
    plot->invalidateGraphsCache();
    plot->replot();
    QCoreApplication::processEvents();
    QImage const full = plot->grab().toImage();
    QRect diff;
    for (int py = 0; py < full.height(); ++py)
        for (int px = 0; px < full.width(); ++px)
            if (full.pixel(px, py) != moved.pixel(px, py))
                diff |= QRect(px, py, 1, 1);
    EXPECT_TRUE(diff.isNull()) << diff.x() << "," << diff.y() << " " << diff.width() << "x" << diff.height()
                               << " differ";
}

// Zero Origins stretches each row's value axis down to 0: the marker and the value text at the
// cursor move to the value's new height at once, not at the next move of the cursor.
TEST_F(CommonAxisPlotCursor, ZeroOriginsMovesTheMarkersAndValueTextsAtOnce)
{
    plot->beginAddingViews();
    plot->addView(newChannel(), JyxReference<SeriesView>(new SeriesView([](double x) { return 50 + x / 10; }, 0, 100)),
                  1, false, -1, true);
    plot->finishAddingViews(range(0, 100));
    plot->toggleValues(true);
    settle();
    double const x = 40;
    double const value = 54;
    plot->setMainCursorAt(x, false, false);
    ChannelPlot* const row = plot->getPlots(false).first();
    ChannelPlot::DataViewPlottable const entry = row->getPlottables().first();
    ASSERT_TRUE(entry.valueText->visible());
    ASSERT_TRUE(entry.cursorLine->visible());
    // Where the marker and the text stand for the value on the row's current axis.
    auto const expectAtValue = [&] {
        double const py = row->leftAxis()->coordToPixel(value);
        EXPECT_EQ(entry.cursorLine->start->pixelPosition().y(), int(py + 2));
        EXPECT_NEAR(entry.valueText->position->pixelPosition().y(), py, 1.0);
    };
    expectAtValue();
    double const before = entry.valueText->position->pixelPosition().y();

    for (bool zero : {true, false}) {
        SCOPED_TRACE(zero);
        plot->setZeroOrigins(zero);
        EXPECT_EQ(row->leftAxis()->range().lower <= 0, zero);
        expectAtValue();
    }
    EXPECT_EQ(entry.valueText->position->pixelPosition().y(), before);
}

} // namespace

} // namespace common_axis_plot_cursor_test

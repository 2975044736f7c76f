// The graphs layout and the shared cursor: per-lap times from a plot x, one move of the shared
// cursor per mouse move, the cases that leave the cursor alone, the delta offset from the extra
// cursor, the lap lines in play mode, the x range and the extra cursor kept across a switch of
// axis and across rebuilds.

#include "graphs/support_GraphsFixture.h"

#include "plots/base/JyxItemText.h"

#include "model/values/Units.h"

#include <QApplication>
#include <QMouseEvent>

using namespace pellwick::test;

namespace {

class GraphsCursor : public GraphsFixture
{
protected:
    // Two laps of 30 and 32 s, shown against time.
    void openTwoLapsInTimeMode()
    {
        run = makeRun({30, 32});
        open();
        choose({speed});
        widget->timeModeAction->setChecked(true);
        select(run->getLaps());
        settle();
        ASSERT_EQ(widget->getPlot()->getRangeMode(), 1);
    }

    RunRef run;
};

} // namespace

TEST_F(GraphsCursor, ATimeModeMoveGivesEachLapItsOwnTimeFromItsStart)
{
    openTwoLapsInTimeMode();
    LapRef const shorter = run->getLapAt(0);
    LapRef const longer = run->getLapAt(1);
    struct Case
    {
        double x;
        double shorterTime;
        double longerTime;
    };
    // Both laps are stretched onto the longer one: plot x 16 is 15 s into the 30 s lap.
    for (Case const& c : {Case{16, 15, 16}, Case{32, 30, 32}, Case{-4, 0, 0}}) {
        SCOPED_TRACE(c.x);
        widget->handleCursorAt(c.x);
        CursorPosition const cursor = state->getCursorPosition();
        EXPECT_EQ(cursor.xUnit, Unit::getSpecificUnit(Unit::SECONDS));
        EXPECT_EQ(cursor.rawValue, c.x);
        EXPECT_NEAR(cursor.lapPositions.value(shorter).time, c.shorterTime, 0.01);
        EXPECT_NEAR(cursor.lapPositions.value(longer).time, c.longerTime, 0.01);
        EXPECT_GE(cursor.lapPositions.value(shorter).time, 0.0);
        // The distance is the lap's own at its time: 20 m/s + 1 m/s² from the run start.
        EXPECT_NEAR(cursor.lapPositions.value(shorter).distance, shorter->timeToDistance(c.shorterTime), 1e-6);
    }
    // The positions come from the views of the last rebuild and equal freshly built ones.
    DataViewMap const fresh = widget->getDataViews({speed});
    JyxReference<DataView> const view = fresh.getView(shorter, speed);
    EXPECT_EQ(view->getTimeForX(16), widget->getShownViews().getView(shorter, speed)->getTimeForX(16));
}

TEST_F(GraphsCursor, DistanceModeWithoutADistanceOfTheFirstLapLeavesTheCursorAlone)
{
    RunRef const plain = makeRun({30}, 1, false);
    for (bool withLap : {false, true}) {
        SCOPED_TRACE(withLap);
        // Not shown: no rebuild switches the layout to time mode.
        widget = std::make_unique<GraphsWidget>(store);
        ASSERT_FALSE(widget->timeModeAction->isChecked());
        if (withLap)
            select({plain->getLapAt(0)});
        state->setCursorPositionXUnit(nullptr);
        state->setCursorPositionRawValue(7);
        widget->handleCursorAt(12);
        EXPECT_EQ(state->getCursorPosition().rawValue, 7);
        EXPECT_EQ(state->getCursorPosition().xUnit, nullptr);
        widget.reset();
    }
}

TEST_F(GraphsCursor, TheExtraCursorOnTwoLapsOffsetsTheDeltas)
{
    RunRef const laps = makeRun({30, 32, 35});
    open();
    choose({speed});
    select(laps->getLaps());
    ASSERT_TRUE(widget->isDeltaGraphOn());
    LapRef const best = laps->getLapAt(0);
    // Hidden, the layout keeps the offset without rebuilding for every case.
    widget->hide();
    struct Case
    {
        int lapCount;
        bool inverted;
        double offset;
    };
    // The best lap's time at the extra cursor minus the other lap's: 10 − 12.5.
    for (Case const& c : {Case{2, false, -2.5}, Case{2, true, 2.5}, Case{3, false, 0}}) {
        SCOPED_TRACE(c.lapCount * 10 + int(c.inverted));
        state->setDeltaInverted(c.inverted);
        CursorPosition extra;
        extra.xUnit = Unit::getSpecificUnit(Unit::METERS);
        extra.rawValue = 250;
        extra.lapPositions.insert(laps->getLapAt(1), DataPosition(12.5, 250));
        extra.lapPositions.insert(best, DataPosition(10, 250));
        if (c.lapCount == 3)
            extra.lapPositions.insert(laps->getLapAt(2), DataPosition(11, 250));
        state->setExtraCursorPosition(extra);
        settle();
        EXPECT_DOUBLE_EQ(widget->getDeltaOffset(), c.offset);
        state->setExtraCursorPosition(CursorPosition());
        settle();
    }
    // The offset shifts the deltas: the view of the other lap moves by the offset.
    state->setDeltaInverted(false);
    widget->show();
    settle();
    CursorPosition extra;
    extra.xUnit = Unit::getSpecificUnit(Unit::METERS);
    extra.rawValue = 250;
    extra.lapPositions.insert(best, DataPosition(10, 250));
    extra.lapPositions.insert(laps->getLapAt(1), DataPosition(12.5, 250));
    double const before = widget->getDeltaViews().getView(laps->getLapAt(1), ChannelRef())->getValue(400, 400);
    state->setExtraCursorPosition(extra);
    settle();
    double const after = widget->getDeltaViews().getView(laps->getLapAt(1), ChannelRef())->getValue(400, 400);
    EXPECT_NEAR(after - before, -2.5, 1e-6);
}

TEST_F(GraphsCursor, TheLapLinesFollowTheSharedCursorOnlyInPlayMode)
{
    openTwoLapsInTimeMode();
    LapRef const lap = run->getLapAt(1);
    unsigned int const id = widget->getLapCursorIds().value(lap);
    ASSERT_NE(id, 0u);

    state->setLapCursorPosition(lap, DataPosition(8, NaN));
    EXPECT_TRUE(std::isnan(widget->getPlot()->getCursor(id).x)) << "outside play mode the plot is the source";

    state->setPlayMode(true);
    state->setLapCursorPosition(lap, DataPosition(9, NaN));
    JyxReference<DataView> const view = widget->getShownViews().getView(lap, speed);
    double const expected = view->getXForTime(lap->getLapStartInRun() + 9 * TD_ONE_SECOND);
    EXPECT_NEAR(widget->getPlot()->getCursor(id).x, expected, 1e-9);
    EXPECT_NEAR(expected, 9, 1e-6) << "the longer lap is not stretched";
    // A lap without a position (one another graph tab does not draw) has no line.
    state->clearLapCursorPosition(lap);
    EXPECT_TRUE(std::isnan(widget->getPlot()->getCursor(id).x));
    state->setPlayMode(false);
}

TEST_F(GraphsCursor, SwitchingTheAxisKeepsTheVisibleStretchThroughTheFirstLap)
{
    // The lap converts in metres; the axis shows the distance channel's unit.
    Unit const* const metres = Unit::getSpecificUnit(Unit::METERS);
    for (Unit const* shown : {metres, Unit::getSpecificUnit(Unit::YARDS)}) {
        SCOPED_TRACE(shown->getShortName().toStdString());
        distance->setDisplayUnit(shown);
        RunRef const one = makeRun({30});
        open();
        choose({speed});
        select({one->getLapAt(0)});
        LapRef const lap = one->getLapAt(0);
        CommonAxisPlot* plot = widget->getPlot();
        CommonAxisPlot::Range zoomed;
        zoomed.range = QCPRange(200, 400);
        zoomed.mode = 0;
        plot->setRange(zoomed);
        ASSERT_NEAR(plot->getRange().range.lower, 200, 1e-9);

        widget->timeModeAction->setChecked(true);
        settle();
        EXPECT_EQ(plot->getRangeMode(), 1);
        EXPECT_NEAR(plot->getRange().range.lower, lap->distanceToTime(shown->convertTo(metres, 200)), 1e-6);
        EXPECT_NEAR(plot->getRange().range.upper, lap->distanceToTime(shown->convertTo(metres, 400)), 1e-6);

        double const lower = plot->getRange().range.lower;
        double const upper = plot->getRange().range.upper;
        widget->timeModeAction->setChecked(false);
        settle();
        EXPECT_NEAR(plot->getRange().range.lower, metres->convertTo(shown, lap->timeToDistance(lower)), 1e-3);
        EXPECT_NEAR(plot->getRange().range.upper, metres->convertTo(shown, lap->timeToDistance(upper)), 1e-3);
        widget.reset();
        state->clearLapSelection();
    }
    distance->setDisplayUnit(metres);
}

// Against distance, a click on the plot sets the extra cursor; then the distance is shown in
// yards, as Imperial in the settings does it (the channels first, then the scheme's signal). The
// plot keeps the same stretch of track in view, the extra cursor and the cursor stay where they
// were with the same value shown, and the next time the mouse leaves, the cursor goes back to the
// click. And back to metres.
TEST_F(GraphsCursor, AChangeOfDistanceUnitKeepsTheViewAndTheCursorsOnTheSameStretchOfTrack)
{
    Unit const* const metres = Unit::getSpecificUnit(Unit::METERS);
    Unit const* const yards = Unit::getSpecificUnit(Unit::YARDS);
    RunRef const one = makeRun({30});
    LapRef const lap = one->getLapAt(0);
    open(600, 420);
    choose({speed});
    select({lap});
    CommonAxisPlot* plot = widget->getPlot();
    auto changeUnit = [&](Unit const* unit, UnitScheme scheme) {
        distance->setDisplayUnit(unit);
        state->setUnitScheme(scheme);
        settle();
    };
    auto leave = [&] {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(plot, &event);
        settle();
    };
    auto speedText = [&]() -> JyxItemText* {
        ChannelPlot* const row = plot->getPlot(speed);
        return row ? row->getPlottables().value(widget->getShownViews().getView(lap, speed)).valueText.data()
                   : nullptr;
    };

    // The whole lap in view stays the whole lap, its end included.
    double const wholeMetres = plot->getRange().range.upper;
    ASSERT_NEAR(wholeMetres, plot->getMaxRange(), 1e-9);
    changeUnit(yards, UNIT_SCHEME_IMPERIAL);
    EXPECT_NEAR(plot->getRange().range.upper, metres->convertTo(yards, wholeMetres), 1e-6);
    EXPECT_TRUE(plot->getLastAxis()->label().contains(QStringLiteral("[yd]")))
        << plot->getLastAxis()->label().toStdString();
    changeUnit(metres, UNIT_SCHEME_METRIC);

    CommonAxisPlot::Range zoomed;
    zoomed.range = QCPRange(200, 400);
    zoomed.mode = 0;
    plot->setRange(zoomed);
    settle();
    QPoint const at(int(plot->getLastAxis()->coordToPixel(300)), plot->height() / 3);
    QTest::mouseMove(plot, at);
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, at);
    settle();
    leave();
    CursorPosition const clicked = state->getExtraCursorPosition();
    ASSERT_EQ(clicked.xUnit, metres);
    ASSERT_NEAR(clicked.rawValue, 300, 1);
    double const clickedTime = clicked.lapPositions.value(lap).time;
    ASSERT_TRUE(speedText() && speedText()->visible());
    QString const shownValue = speedText()->text();
    int const column = int(plot->getCursor(CommonAxisPlot::EXTRA_CURSOR).line->start->coords().x());

    for (bool const toYards : {true, false}) {
        SCOPED_TRACE(toYards ? "to yards" : "back to metres");
        Unit const* const unit = toYards ? yards : metres;
        changeUnit(unit, toYards ? UNIT_SCHEME_IMPERIAL : UNIT_SCHEME_METRIC);
        EXPECT_NEAR(plot->getRange().range.lower, metres->convertTo(unit, 200), 1e-6);
        EXPECT_NEAR(plot->getRange().range.upper, metres->convertTo(unit, 400), 1e-6);

        // The extra cursor, shared and drawn, at the click: same place, same pixel.
        CursorPosition const extra = state->getExtraCursorPosition();
        EXPECT_EQ(extra.xUnit, unit);
        EXPECT_NEAR(extra.rawValue, metres->convertTo(unit, clicked.rawValue), 1e-6);
        CommonAxisPlot::PlotCursor const drawnExtra = plot->getCursor(CommonAxisPlot::EXTRA_CURSOR);
        EXPECT_TRUE(drawnExtra.line->visible());
        EXPECT_NEAR(drawnExtra.x, extra.rawValue, 1e-9);
        EXPECT_NEAR(drawnExtra.line->start->coords().x(), column, 1);

        // The cursor stays on it, its value shown as before.
        CommonAxisPlot::PlotCursor const main = plot->getCursor(CommonAxisPlot::MAIN_CURSOR);
        EXPECT_TRUE(main.line->visible());
        EXPECT_NEAR(main.x, extra.rawValue, 1e-6);
        ASSERT_TRUE(speedText());
        EXPECT_TRUE(speedText()->visible());
        EXPECT_EQ(speedText()->text(), shownValue);
        EXPECT_EQ(state->getCursorPosition().xUnit, unit);
        EXPECT_NEAR(state->getCursorPosition().lapPositions.value(lap).time, clickedTime, 1e-6);

        // The mouse moves over the plot and leaves it: the cursor goes back to the click.
        QTest::mouseMove(plot, QPoint(plot->width() / 4, plot->height() / 3));
        settle();
        leave();
        EXPECT_EQ(state->getCursorPosition().xUnit, unit);
        EXPECT_NEAR(state->getCursorPosition().rawValue, extra.rawValue, 1e-9);
        EXPECT_NEAR(state->getCursorPosition().lapPositions.value(lap).time, clickedTime, 1e-6);
        EXPECT_NEAR(state->getLastValidCursorPosition().rawValue, extra.rawValue, 1e-9);
    }
}

TEST_F(GraphsCursor, ARebuildKeepsTheWholeExtentOrTheZoomedRange)
{
    RunRef const laps = makeRun({20, 40});
    open();
    choose({speed});
    widget->timeModeAction->setChecked(true);
    select({laps->getLapAt(0)});
    CommonAxisPlot* plot = widget->getPlot();
    EXPECT_NEAR(plot->getRange().range.upper - plot->getRange().range.lower, 20, 0.5);

    // The whole extent in view: the longer lap's whole extent after the rebuild.
    select({laps->getLapAt(1)});
    EXPECT_NEAR(plot->getRange().range.upper - plot->getRange().range.lower, 40, 0.5);

    // Zoomed: the range survives the rebuild.
    CommonAxisPlot::Range zoomed;
    zoomed.range = QCPRange(5, 15);
    zoomed.mode = 1;
    plot->setRange(zoomed);
    select({laps->getLapAt(0)});
    EXPECT_NEAR(plot->getRange().range.lower, 5, 1e-9);
    EXPECT_NEAR(plot->getRange().range.upper, 15, 1e-9);
}

// A move of the mouse over the graphs moves the shared cursor of every lap at once: the views
// that follow it (current values, track map, lap cards) hear of it once, with every lap in place.
TEST_F(GraphsCursor, AMouseMoveReachesTheFollowingViewsOnceWithEveryLap)
{
    RunRef const laps = makeRun({30, 32, 35, 31});
    open();
    choose({speed, rpm});
    select(laps->getLaps());
    CommonAxisPlot* plot = widget->getPlot();
    QList<CursorPosition> heard;
    QObject listener;
    QObject::connect(state, &GlobalState::cursorPositionChanged, &listener,
                     [&heard](CursorPosition const& at) { heard.append(at); });
    for (int column : {plot->width() / 3, plot->width() / 2}) {
        SCOPED_TRACE(column);
        heard.clear();
        // Within the first row, below its title.
        QPoint const at(column, plot->getPlots(false).first()->getAxisRect()->rect().center().y());
        QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
        settle();
        ASSERT_EQ(heard.size(), 1);
        EXPECT_EQ(heard.first(), state->getCursorPosition());
        EXPECT_NEAR(heard.first().rawValue, plot->screenToDataX(column), 1e-9);
        for (LapRef const& lap : laps->getLaps())
            EXPECT_GT(heard.first().lapPositions.value(lap).time, 0.0);
    }
}

// The extra cursor is set by a click against distance; with time on the x axis it stands where
// its laps' positions are on the time axis (drawn, and the shared one with it), and back against
// distance where it was clicked.
TEST_F(GraphsCursor, TheExtraCursorFollowsTheSwitchBetweenDistanceAndTime)
{
    openTwoLapsInTimeMode();
    widget->timeModeAction->setChecked(false);
    settle();
    CommonAxisPlot* plot = widget->getPlot();
    LapRef const shorter = run->getLapAt(0);
    QPoint const at(plot->width() * 2 / 5, plot->height() / 3);
    QTest::mouseMove(plot, at);
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, at);
    settle();
    CursorPosition const clicked = state->getExtraCursorPosition();
    ASSERT_EQ(clicked.xUnit, Unit::getSpecificUnit(Unit::METERS));
    double const clickedTime = clicked.lapPositions.value(shorter).time;
    ASSERT_GT(clickedTime, 0.0);

    // The column of the extra cursor's line in a picture of the plot, the mouse elsewhere; -1
    // when no column shows the line's colour over most of the rows' height.
    auto drawnColumn = [&] {
        QTest::mouseMove(plot, QPoint(plot->width() - 5, plot->height() / 3));
        settle();
        QImage const image = plot->grab().toImage();
        QColor const colour = state->getColorScheme().foreground;
        int const top = int(plot->getSelectionTop());
        int const bottom = int(plot->getSelectionBottom());
        // Inside the rows, clear of the axis lines drawn in the same colour.
        QRect const inside = plot->getLastAxis()->axisRect()->rect().adjusted(2, 0, -2, 0);
        for (int x = inside.left(); x <= inside.right(); ++x) {
            int hits = 0;
            for (int y = top; y < bottom; ++y)
                hits += QColor(image.pixel(x, y)) == colour;
            if (hits > (bottom - top) * 3 / 4)
                return x;
        }
        return -1;
    };
    int const clickedColumn = drawnColumn();
    EXPECT_NEAR(clickedColumn, at.x(), 1);

    widget->timeModeAction->setChecked(true);
    settle();
    CursorPosition const timed = state->getExtraCursorPosition();
    EXPECT_EQ(timed.xUnit, Unit::getSpecificUnit(Unit::SECONDS));
    // Both laps are stretched onto the longer one in time: the shorter lap's time, 32/30 of it.
    EXPECT_NEAR(timed.rawValue, clickedTime * 32 / 30, 0.05);
    EXPECT_EQ(timed.lapPositions, clicked.lapPositions);
    EXPECT_NEAR(drawnColumn(), plot->getLastAxis()->coordToPixel(timed.rawValue), 1);

    widget->timeModeAction->setChecked(false);
    settle();
    EXPECT_EQ(state->getExtraCursorPosition().xUnit, Unit::getSpecificUnit(Unit::METERS));
    EXPECT_NEAR(state->getExtraCursorPosition().rawValue, clicked.rawValue, 0.5);
    EXPECT_NEAR(drawnColumn(), plot->getLastAxis()->coordToPixel(clicked.rawValue), 1);
}

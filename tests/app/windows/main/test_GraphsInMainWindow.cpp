// The graphs as the main window shows them at 1600 x 1000: a selected range through a change of
// the unit scheme in the Settings dialog, the extra cursor through an import of another session,
// and what the lap cards and the current values show of the laps the graphs do not draw. Driven
// through the toolbar, the mouse and the dialog's buttons; the selection box is read from grab()
// images of the plot.

#include "support_MainWindowFixture.h"

#include "windows/main/GlobalSettingsWindow.h"
#include "windows/main/MainWindowForm.h"

#include "plots/common/CommonAxisPlot.h"
#include "plots/graphs/GraphsTabWidget.h"
#include "plots/graphs/GraphsWidget.h"

#include "model/values/Units.h"
#include "model/values/ValueFormatter.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace pellwick::test;

namespace {

class GraphsInMainWindowTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        speed = channel(Channel::TYPE_SPEED);
        distance = channel(Channel::TYPE_DISTANCE);
        state->setUnitScheme(UNIT_SCHEME_METRIC);
    }

    void TearDown() override
    {
        window.reset();
        MainWindowFixture::TearDown();
    }

    // A session of laps of 60 s at 30 m/s, its speed weaving between 20 and 40 m/s.
    RunRef makeSession(int laps, int startMinute = 0)
    {
        QList<QList<qint64>> splits;
        for (int i = 0; i < laps; ++i)
            splits.append({60000});
        RunRef const run = makeRun(splits, startMinute);
        double const total = laps * 60.0;
        record(run, speed, [](double t) { return 30 + 10 * std::sin(t / 5); }, total);
        record(run, distance, [](double t) { return 30 * t; }, total);
        return run;
    }

    void openWindow() { window = showStandardWindow(); }

    GraphsWidget* graphs() const
    {
        auto* tabs = qobject_cast<GraphsTabWidget*>(window->centralView());
        return tabs ? qobject_cast<GraphsWidget*>(tabs->currentWidget()) : nullptr;
    }
    CommonAxisPlot* plot() const { return graphs() ? graphs()->getPlot() : nullptr; }

    // A point of the speed row at the x value.
    QPoint at(double x) const
    {
        QRect const row = plot()->getPlots(false).first()->getAxisRect()->rect();
        return QPoint(int(std::lround(plot()->dataToScreenX(x))), row.center().y());
    }

    // Selects from one x to another in Select Mode, as a drag of the mouse (the moves carry the
    // pressed button, which QTest's own moves leave out).
    void drag(double from, double to)
    {
        QTest::mouseMove(plot(), at(from));
        QTest::mousePress(plot(), Qt::LeftButton, Qt::NoModifier, at(from));
        for (int step = 1; step <= 4; ++step) {
            QPoint const point = at(from + (to - from) * step / 4);
            QMouseEvent move(QEvent::MouseMove, point, plot()->mapToGlobal(point), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(plot(), &move);
        }
        QTest::mouseRelease(plot(), Qt::LeftButton, Qt::NoModifier, at(to));
        // Off to the toolbar.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(plot(), &leave);
        settleViews();
    }

    // Whether the selection box tints the columns of the plot between the range's ends and no
    // others: the image with the range against the image without it (the range is put back).
    void expectBoxOverRange()
    {
        CursorPosition const start = state->getSelectionStart();
        CursorPosition const end = state->getSelectionEnd();
        settleViews();
        QImage const with = plot()->grab().toImage();
        state->setSelectionRange(CursorPosition(), CursorPosition());
        settleViews();
        QImage const without = plot()->grab().toImage();
        state->setSelectionRange(start, end);
        settleViews();
        int first = -1;
        int last = -1;
        int const y = at(0).y();
        for (int x = 0; x < with.width() && x < without.width(); ++x) {
            if (with.pixel(x, y) == without.pixel(x, y))
                continue;
            if (first < 0)
                first = x;
            last = x;
        }
        double const left = plot()->dataToScreenX(std::min(start.rawValue, end.rawValue));
        double const right = plot()->dataToScreenX(std::max(start.rawValue, end.rawValue));
        EXPECT_NEAR(first, left, 1.5);
        EXPECT_NEAR(last, right, 1.5);
    }

    // Runs the Settings dialog from the toolbar and leaves it with the button, after `choose`.
    void settings(std::function<void(Ui_GlobalSettingsWindow*)> const& choose, QDialogButtonBox::StandardButton button)
    {
        bool seen = false;
        QTimer::singleShot(0, window.get(), [&] {
            auto* dialog = qobject_cast<GlobalSettingsWindow*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            seen = true;
            choose(dialog->form());
            QTest::mouseClick(dialog->form()->buttonBox->button(button), Qt::LeftButton);
        });
        window->form()->actionSettings->trigger();
        EXPECT_TRUE(seen);
        settleViews();
    }

    ChannelRef speed;
    ChannelRef distance;
    std::unique_ptr<TestWindow> window;
};

// With a range selected in Select Mode, Cancel in Settings, Imperial and OK, and Metric and OK
// keep it: the same stretch of track in the axis' unit, the box drawn over it, and Zoom to
// Selection shows just that. Against distance (metres and yards) and against time (seconds
// whatever the scheme).
TEST_F(GraphsInMainWindowTest, AUnitChangeKeepsTheSelectedRangeOnTheSameStretch)
{
    OffscreenMessages messages;
    Unit const* const metres = Unit::getSpecificUnit(Unit::METERS);
    Unit const* const yards = Unit::getSpecificUnit(Unit::YARDS);
    Unit const* const seconds = Unit::getSpecificUnit(Unit::SECONDS);
    RunRef const run = makeSession(3);
    openWindow();
    chooseFirstLaps(run, 2);
    ASSERT_TRUE(plot() && !plot()->isEmpty());
    graphs()->selectModeAction->trigger();
    ASSERT_TRUE(plot()->isSelectionMode());

    struct Axis
    {
        bool time;
        double from;
        double to;
    };
    for (Axis const& axis : {Axis{false, 400, 1100}, Axis{true, 15, 40}}) {
        SCOPED_TRACE(axis.time ? "time" : "distance");
        if (graphs()->timeModeAction->isChecked() != axis.time)
            graphs()->timeModeAction->trigger();
        settleViews();
        drag(axis.from, axis.to);
        ASSERT_TRUE(state->isSelectionRangeInUse());
        Unit const* const picked = state->getSelectionStart().xUnit;
        ASSERT_EQ(picked, axis.time ? seconds : metres);
        double const start = state->getSelectionStart().rawValue;
        double const end = state->getSelectionEnd().rawValue;
        EXPECT_NEAR(start, axis.from, (axis.to - axis.from) / 20);
        EXPECT_NEAR(end, axis.to, (axis.to - axis.from) / 20);
        expectBoxOverRange();

        struct Change
        {
            char const* name;
            QRadioButton* Ui_GlobalSettingsWindow::*radio;
            QDialogButtonBox::StandardButton button;
            Unit const* distanceUnit;
        };
        for (Change const& change : {Change{"Imperial, Cancel", &Ui_GlobalSettingsWindow::radioImperial,
                                            QDialogButtonBox::Cancel, metres},
                                     Change{"Imperial, OK", &Ui_GlobalSettingsWindow::radioImperial,
                                            QDialogButtonBox::Ok, yards},
                                     Change{"Metric, OK", &Ui_GlobalSettingsWindow::radioMetric,
                                            QDialogButtonBox::Ok, metres}}) {
            SCOPED_TRACE(change.name);
            settings([&](Ui_GlobalSettingsWindow* form) { (form->*change.radio)->setChecked(true); }, change.button);
            ASSERT_EQ(distance->getDisplayUnit(), change.distanceUnit);
            Unit const* const unit = axis.time ? seconds : change.distanceUnit;
            ASSERT_TRUE(state->isSelectionRangeInUse());
            EXPECT_EQ(state->getSelectionStart().xUnit, unit);
            EXPECT_EQ(state->getSelectionEnd().xUnit, unit);
            EXPECT_NEAR(state->getSelectionStart().rawValue, picked->convertTo(unit, start), 1e-6);
            EXPECT_NEAR(state->getSelectionEnd().rawValue, picked->convertTo(unit, end), 1e-6);
            expectBoxOverRange();

            // Zoom to Selection shows the range and no more; Zoom to Lap goes back.
            graphs()->zoomToSelectionAction->trigger();
            settleViews();
            EXPECT_NEAR(plot()->getRange().range.lower, picked->convertTo(unit, std::min(start, end)), 1e-6);
            EXPECT_NEAR(plot()->getRange().range.upper, picked->convertTo(unit, std::max(start, end)), 1e-6);
            graphs()->zoomToLapAction->trigger();
            settleViews();
        }
    }
}

// A click on the graph places the extra cursor; an import leaves it where it was, in the shared
// state and on the plot: one session imported beside the one shown (its best lap is selected with
// it), and four sessions (the shown session's fastest laps join the lap selection).
TEST_F(GraphsInMainWindowTest, AnImportKeepsTheExtraCursor)
{
    OffscreenMessages messages;
    RunRef const shown = makeSession(4);
    openWindow();
    // The shown session's slowest laps: its fastest join at an import of several sessions.
    for (int i = 0; i < 4; ++i)
        shown->getLapAt(i)->setSplitTimes({ms(60000 - 1000 * i)});
    chooseFirstLaps(shown, 2);
    ASSERT_TRUE(plot() && !plot()->isEmpty());
    QTest::mouseMove(plot(), at(700));
    QTest::mouseClick(plot(), Qt::LeftButton, Qt::NoModifier, at(700));
    settleViews();
    CursorPosition const extra = state->getExtraCursorPosition();
    ASSERT_TRUE(extra.xUnit && !std::isnan(extra.rawValue));
    ASSERT_EQ(extra.lapPositions.size(), 2);
    ASSERT_TRUE(plot()->getCursor(CommonAxisPlot::EXTRA_CURSOR).line->visible());

    for (int sessions : {1, 4}) {
        SCOPED_TRACE(sessions);
        int const lapsBefore = state->getSelectedLaps().size();
        RunSet imported;
        for (int i = 0; i < sessions; ++i)
            imported.insert(makeSession(3, 30 + 10 * i));
        window->handleRunsImported(imported);
        settleViews();
        EXPECT_GT(state->getSelectedLaps().size(), lapsBefore) << "the import chose laps";
        EXPECT_EQ(state->getExtraCursorPosition(), extra);
        // Drawn at its place on the axis (which may now reach farther, for longer laps).
        CommonAxisPlot::PlotCursor const drawn = plot()->getCursor(CommonAxisPlot::EXTRA_CURSOR);
        EXPECT_TRUE(drawn.line->visible());
        EXPECT_EQ(drawn.x, extra.rawValue);
        EXPECT_NEAR(drawn.line->start->coords().x(), plot()->dataToScreenX(extra.rawValue), 1);
        // Back to the shown session alone for the next import.
        for (RunRef const& run : imported)
            state->deselectRun(run);
        settleViews();
        state->setExtraCursorPosition(extra);
        settleViews();
    }
}

// 34 laps chosen: the graphs draw the first 20, and a move of the mouse over them places those
// alone. The laps past the 20th have no position at the cursor: their cards show the difference
// of the whole lap times, and so does every card while the best lap is one of them; their columns
// of the current values show no value (scrolled into view, as a racer would). Once with the
// fastest lap the last chosen (not drawn), once with it the first (drawn).
TEST_F(GraphsInMainWindowTest, LapsTheGraphsDoNotDrawShowNoValueAtTheCursor)
{
    OffscreenMessages messages;
    int const laps = 34;
    RunRef const run = makeSession(laps);
    openWindow();
    window->currentValuesToggle()->setChecked(true);
    auto* values = window->findChild<CurrentValuesWidget*>();
    ASSERT_TRUE(values);

    for (bool fastestLast : {true, false}) {
        SCOPED_TRACE(fastestLast ? "fastest lap not drawn" : "fastest lap drawn");
        // Lap times a tenth of a second apart, all at the same speed: at any distance every lap is
        // at the same time from its start.
        for (int i = 0; i < laps; ++i)
            run->getLapAt(i)->setSplitTimes({ms(fastestLast ? 59000 - 100 * i : 55700 + 100 * i)});
        chooseFirstLaps(run, laps);
        ASSERT_TRUE(plot() && !plot()->isEmpty());
        ASSERT_FALSE(graphs()->timeModeAction->isChecked());
        QList<LapRef> const chosen = state->getSelectedLaps();
        ASSERT_EQ(chosen.size(), laps);
        LapRef const fastest = fastestLast ? chosen.last() : chosen.first();

        QTest::mouseMove(plot(), at(1000));
        settleViews();
        CursorPosition const cursor = state->getCursorPosition();
        ASSERT_NEAR(cursor.rawValue, 1000, 20);

        for (int i = 0; i < laps; ++i) {
            SCOPED_TRACE(i);
            LapRef const& lap = chosen.at(i);
            bool const drawn = i < 20;
            EXPECT_EQ(std::isnan(cursor.lapPositions.value(lap).time), !drawn);
            // A drawn lap is measured at the cursor against the drawn fastest lap; any other card
            // shows the whole lap times' difference.
            qint64 const expected = drawn && !fastestLast
                                        ? qint64(std::trunc((cursor.lapPositions.value(lap).time
                                                             - cursor.lapPositions.value(fastest).time) * 1e9))
                                        : lap->getLapTime() - fastest->getLapTime();
            QString const sign = expected < 0 ? QStringLiteral("-") : QStringLiteral("+");
            LapInfoWidget* const card = window->lapInfoArea()->getCards().value(lap);
            ASSERT_TRUE(card);
            EXPECT_EQ(card->form()->labelDelta->text(), sign + formatTimeDelta(std::abs(expected), false));
        }

        QTableWidget* const table = values->table();
        ASSERT_EQ(table->columnCount(), laps);
        // Every column, page by page into view as the user scrolls to them.
        QScrollBar* const scroll = table->horizontalScrollBar();
        QList<int> pages;
        for (int value = scroll->minimum(); value < scroll->maximum(); value += scroll->pageStep())
            pages.append(value);
        pages.append(scroll->maximum());
        QSet<int> seen;
        for (int value : pages) {
            scroll->setValue(value);
            settleViews();
            int const first = table->columnAt(0);
            int const last = table->columnAt(table->viewport()->width() - 1);
            for (int c = first; c >= 0 && c <= (last < 0 ? laps - 1 : last); ++c) {
                SCOPED_TRACE(c);
                seen.insert(c);
                bool const drawn = c < 20;
                QString const time = table->item(0, c)->text();
                EXPECT_EQ(time == QStringLiteral("-"), !drawn) << time.toStdString();
                EXPECT_EQ(std::isnan(table->item(0, c)->data(Qt::UserRole + 12).toDouble()), !drawn);
                for (int r = 1; r < table->rowCount(); ++r)
                    EXPECT_EQ(table->item(r, c)->text() == QStringLiteral("-"), !drawn);
            }
        }
        EXPECT_EQ(seen.size(), laps) << "every column was seen";
        EXPECT_FALSE(values->windowTitle().contains(QStringLiteral("nan"))) << values->windowTitle().toStdString();
    }
}

} // namespace

// The common-axis plot under the mouse and the keyboard: clicks, moving rows by their title, the
// hover highlight, the arrow keys and the selection box.

#include "common/support_CommonPlotFixture.h"

#include <QKeyEvent>

using namespace pellwick::test;

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace common_axis_plot_input_test {

namespace {

// NaN stands for "no position" here, both as the answer of a spy that has heard nothing and as the
// raw value of an unset cursor. It compares unequal to every number, so a check against it fails
// instead of passing by chance.
double constexpr NaN = std::numeric_limits<double>::quiet_NaN();

using CommonAxisPlotInput = CommonPlotTest;

// A point on the title of a row, found by the row's own hit test.
QPoint titlePoint(ChannelPlot* row)
{
    // The outer rect takes in the margins around the axes, so the scan also covers what is drawn
    // outside the plotting area.
    QRect const outer = row->getAxisRect()->outerRect();
    // Rows are scanned top down and columns in steps of 2, from 10 pixels above the outer rect to
    // 39 below its top. The first hit lies on the title's edge, so the returned point is moved
    // inwards: a hit at (12, 5) gives (16, 7).
    for (int y = outer.top() - 10; y < outer.top() + 40; ++y)
        for (int x = outer.left(); x < outer.right(); x += 2)
            if (row->hitTest(QPoint(x, y)))
                return QPoint(x + 4, y + 2);
    // ADD_FAILURE is used because an ASSERT cannot stand in a function that returns a value. The
    // test is marked as failed but goes on with the point (0, 0).
    ADD_FAILURE() << "no title found";
    return QPoint();
}

void key(QWidget* widget, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The event goes straight to the widget, which therefore needs no keyboard focus, and is
    // handled before the call returns.
    QTest::keyClick(widget, Qt::Key(code), modifiers);
}

TEST_F(CommonAxisPlotInput, AClickWithoutMovementReportsItsX)
{
    build({newChannel(), newChannel()}, 0, 100, range(0, 100));
    QSignalSpy clicked(plot.get(), &CommonAxisPlot::clickedAt);
    QPoint const at = plot->getPlots(false).last()->getAxisRect()->rect().center();
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(clicked.count(), 1);
    // The signal carries a data x, not a pixel, so the clicked column is converted before
    // comparing.
    EXPECT_NEAR(clicked.first().first().toDouble(), plot->screenToDataX(at.x()), 1e-9);

    // The spy is not cleared, so a count that stays at 1 means this second press and release added
    // nothing.
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, at + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at + QPoint(1, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicked.count(), 1) << "any movement is a drag";
}

TEST_F(CommonAxisPlotInput, DraggingATitleMovesTheRow)
{
    JyxReference<Channel> const c1 = newChannel(), c2 = newChannel(), c3 = newChannel(), c4 = newChannel();
    build({c1, c2, c3, c4}, 0, 100, range(0, 100));
    QSignalSpy order(plot.get(), &CommonAxisPlot::channelOrderChanged);
    // Both points are taken before the press, while the rows still stand in their first layout.
    QPoint const from = titlePoint(plot->getPlot(c1));
    QPoint const to = plot->getPlot(c3)->getAxisRect()->rect().center();
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // The press alone already marks the row as dragged, before any movement.
    EXPECT_EQ(plot->draggedElement(), plot->getPlot(c1)->getAxisRect().data());
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);

    ASSERT_EQ(order.count(), 1);
    // The row lands behind the one it is dropped on: c1 released over c3 turns c1, c2, c3, c4 into
    // c2, c3, c1, c4. The signal and the layout must agree on this order.
    EXPECT_EQ(order.first().first().value<ChannelList>(), (ChannelList{c2, c3, c1, c4}));
    QCPLayoutGrid* grid = plot->plotLayout();
    // Four channel rows plus the shared axis row, which has to stay last whatever is moved.
    ASSERT_EQ(grid->rowCount(), 5);
    QList<JyxReference<Channel>> const expected{c2, c3, c1, c4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(grid->element(i, 0), plot->getPlot(expected[i])->getAxisRect().data()) << i;
    EXPECT_EQ(plot->getLastElement(), plot->getAxisPlot()->getAxisRect());
    EXPECT_EQ(plot->draggedElement(), nullptr);
}

TEST_F(CommonAxisPlotInput, FixedRowsNeitherMoveNorTakeARow)
{
    JyxReference<Channel> const c1 = newChannel(), c2 = newChannel(), c3 = newChannel();
    build({c1, c2, c3}, 0, 100, range(0, 100), false);
    QSignalSpy order(plot.get(), &CommonAxisPlot::channelOrderChanged);
    QPoint const from = plot->getPlot(c1)->getAxisRect()->rect().center();
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, plot->getPlot(c3)->getAxisRect()->rect().center(), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(order.count(), 0);
    EXPECT_EQ(plot->plotLayout()->element(0, 0), plot->getPlot(c1)->getAxisRect().data());
}

TEST_F(CommonAxisPlotInput, HoveringATitleDimsTheOtherRows)
{
    // On the light background, where dimming shows.
    state.state->setColorScheme(ColorScheme::COLOR_SCHEME_LIGHT);
    JyxReference<Channel> const c1 = newChannel(), c2 = newChannel(), c3 = newChannel();
    build({c1, c2, c3}, 0, 100, range(0, 100));
    // A visible cursor line is needed first, so that the check below can tell that hovering hides
    // it.
    plot->setMainCursorAt(50, false, false);
    // The probe sits near the corner of a row that is not hovered, away from the cursor line in
    // the middle, so that a colour change there comes from the dimming.
    QPoint const probe = plot->getPlot(c3)->getAxisRect()->rect().topLeft() + QPoint(20, 20);
    QColor const plain = plot->grab().toImage().pixelColor(probe);

    mouse(QEvent::MouseMove, titlePoint(plot->getPlot(c1)));
    EXPECT_EQ(plot->hoveredElement(), plot->getPlot(c1)->getAxisRect().data());
    EXPECT_FALSE(plot->getCursor(CommonAxisPlot::MAIN_CURSOR).line->visible());
    EXPECT_EQ(plot->cursor().shape(), Qt::OpenHandCursor);
    QColor const dimmed = plot->grab().toImage().pixelColor(probe);
    EXPECT_LT(dimmed.lightness(), plain.lightness());

    // The leave event is sent by hand, since the simulated mouse never really leaves the widget.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plot.get(), &leave);
    QCoreApplication::processEvents();
    EXPECT_EQ(plot->hoveredElement(), nullptr);
    // Exact equality: no trace of the dimming may remain.
    EXPECT_EQ(plot->grab().toImage().pixelColor(probe), plain);
}

TEST_F(CommonAxisPlotInput, LeftAndRightStepTheCursorAndWrapAtTheEdges)
{
    build({newChannel(), newChannel()}, 0, 100, range(0, 100));
    QCPAxis* axis = plot->getLastAxis();
    QSignalSpy told(plot.get(), &CommonAxisPlot::cursorAt);
    auto last = [&] { return told.isEmpty() ? NaN : told.last().first().toDouble(); };

    // The step starts from the shared cursor position, so each case sets that and not the plot's
    // own cursor.
    state.state->setCursorPositionRawValue(0);
    key(plot.get(), Qt::Key_Left);
    EXPECT_EQ(last(), 100) << "left at the left edge wraps to the right";
    state.state->setCursorPositionRawValue(100);
    key(plot.get(), Qt::Key_Right);
    EXPECT_EQ(last(), 0);

    state.state->setCursorPositionRawValue(50);
    double const pixel = axis->coordToPixel(50);
    key(plot.get(), Qt::Key_Right);
    EXPECT_NEAR(last(), axis->pixelToCoord(pixel + 1), 1e-9);
    key(plot.get(), Qt::Key_Left, Qt::ControlModifier);
    // The shared cursor is still at 50, because nothing here feeds the plot's reports back to it.
    // Ten pixels are therefore counted from the first column, not from the one reached by the step
    // before.
    EXPECT_NEAR(last(), axis->pixelToCoord(pixel - 10), 1e-9);
}

TEST_F(CommonAxisPlotInput, UpAndDownZoomAboutTheCursor)
{
    build({newChannel(), newChannel()}, 0, 100, range(0, 100));
    QCPAxis* axis = plot->getLastAxis();
    state.state->setCursorPositionRawValue(30);
    // The zoom keeps a whole pixel column in place, so the fixed x is that of the truncated
    // column, which may differ slightly from 30.
    double const column = int(axis->coordToPixel(30));
    double const before = axis->pixelToCoord(column);
    key(plot.get(), Qt::Key_Up);
    QCPRange const in = axis->range();
    EXPECT_LT(in.size(), 100);
    EXPECT_NEAR(axis->pixelToCoord(column), before, 1e-6) << "the cursor's column keeps its x";
    for (ChannelPlot* row : plot->getPlots(true))
        EXPECT_EQ(row->bottomAxis()->range(), in);
    key(plot.get(), Qt::Key_Down);
    EXPECT_GT(axis->range().size(), in.size());
}

TEST_F(CommonAxisPlotInput, KeysWithoutRowsOrCursorFailNothing)
{
    // No last valid cursor: the raw value NaN recorded with a unit.
    state.state->setCursorPositionRawValue(NaN);
    state.state->setCursorPositionXUnit(Channel::getUnitByType(Channel::TYPE_DISTANCE));
    state.state->setCursorPositionXUnit(nullptr);
    // The state is shared between tests, so this makes sure that no earlier cursor position is
    // left for the keys to fall back on.
    ASSERT_TRUE(std::isnan(state.state->getLastValidCursorPosition().rawValue));
    // The plot has no rows yet; the keys only have to return without failing.
    for (int code : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down})
        key(plot.get(), code);

    build({newChannel(), newChannel()}, 0, 100, range(0, 100));
    QSignalSpy told(plot.get(), &CommonAxisPlot::cursorAt);
    key(plot.get(), Qt::Key_Left);
    ASSERT_EQ(told.count(), 1);
    // Without a cursor, Left enters at the right edge and Right at the left edge.
    EXPECT_EQ(told.last().first().toDouble(), 100);
    key(plot.get(), Qt::Key_Right);
    EXPECT_EQ(told.last().first().toDouble(), 0);
    key(plot.get(), Qt::Key_Up);
    QCPRange const in = plot->getRange().range;
    EXPECT_LT(in.size(), 100);
    EXPECT_NEAR(in.center(), 50, 1) << "about the middle of the view";
}

TEST_F(CommonAxisPlotInput, TheSelectionBoxIsClampedToTheView)
{
    build({newChannel(), newChannel()}, 0, 100, range(50, 100));
    QCPItemRect* box = plot->getSelectionBox();
    // The ends are given in reverse order. The box sorts them to 30 and 80 and then clamps to the
    // view of 50 to 100, which leaves 50 to 80.
    state.state->setSelectionRange(end(80), end(30));
    ASSERT_TRUE(box->visible());
    // The box's coordinates are pixels, hence the conversion of the expected data values.
    EXPECT_NEAR(box->topLeft->coords().x(), plot->dataToScreenX(50), 1e-9);
    EXPECT_NEAR(box->bottomRight->coords().x(), plot->dataToScreenX(80), 1e-9);
    EXPECT_EQ(box->topLeft->coords().y(), plot->getSelectionTop());
    EXPECT_EQ(box->bottomRight->coords().y(), plot->getSelectionBottom());

    // Follows a change of the view.
    plot->setRange(range(60, 100));
    EXPECT_NEAR(box->topLeft->coords().x(), plot->dataToScreenX(60), 1e-9);

    // Both ends lie left of the view, which now starts at 60, so they clamp to the same edge and
    // leave no width.
    state.state->setSelectionRange(end(10), end(20));
    EXPECT_FALSE(box->visible()) << "a selection outside the view collapses and hides";
    plot->beginAddingViews();
    EXPECT_FALSE(box->visible()) << "a new batch empties the selection";
    EXPECT_EQ(state.state->getSelectionStart().rawValue, 0);
}

TEST_F(CommonAxisPlotInput, SelectionModeDragsASelection)
{
    build({newChannel(), newChannel()}, 0, 100, range(0, 100));
    plot->setSelectionMode(true);
    plot->setCursorFollowsMouse(true);
    // The owner turns the plot's cursor into the shared cursor.
    QObject::connect(plot.get(), &CommonAxisPlot::cursorAt, state.state, [this](double x) {
        // The raw value is written last, so the unit and the lap position are already in place
        // when it changes.
        state.state->setCursorPositionXUnit(Channel::getUnitByType(Channel::TYPE_DISTANCE));
        state.state->setLapCursorPosition(lap, DataPosition(x, x));
        state.state->setCursorPositionRawValue(x);
    });
    QRect const rows = plot->getPlots(false).first()->getAxisRect()->rect();
    // QPoint takes whole pixels, so the fraction is cut off; the tolerance of 1 in the checks
    // below allows for that.
    QPoint const from(plot->dataToScreenX(20), rows.center().y());
    QPoint const to(plot->dataToScreenX(60), rows.center().y());
    // A move without a button comes first, so the shared cursor already stands near 20 when the
    // press starts the selection.
    mouse(QEvent::MouseMove, from);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(state.state->getSelectionStart().rawValue, 20, 1);
    EXPECT_NEAR(state.state->getSelectionEnd().rawValue, 60, 1);
    EXPECT_EQ(plot->getRange().range, QCPRange(0, 100)) << "selecting does not drag the view";
    EXPECT_TRUE(plot->getSelectionBox()->visible());
}

} // namespace

} // namespace common_axis_plot_input_test

/*
 * Checks the widget that shows one run as a header with a list of its laps. The tests click into
 * the list or header, or call the widget's actions, and compare the outcome with the lap selection
 * in GlobalState, which all sessions share. The reverse way is checked too: a selection, lap or
 * owner changed elsewhere has to show in the highlighted rows, the list's model and the menus.
 * Menus are built on demand from the state at that moment, so they are built again after each
 * change.
 */
#include "windows/laps/LapModel.h"
#include "windows/laps/SessionHeader.h"
#include "windows/laps/SessionWidget.h"

#include "support_LapFixture.h"

#include "settings/JyxSettings.h"
#include "widgets/ListViews.h"

#include "model/entities/WithProperties.h"

#include <QAction>
#include <QMenu>
#include <QPropertyAnimation>
#include <QSignalSpy>

using pellwick::test::LapFixture;
using pellwick::test::settle;

namespace {

class SessionWidgetTest : public LapFixture
{
protected:
    void SetUp() override
    {
        LapFixture::SetUp();
        first = makeRun({72.0, 70.5, 71.0, 73.0});
        second = makeRun({80.0, 79.0}, {}, 30);
        // Both runs are selected but none of their laps, so a test starts with an empty lap
        // selection and adds what it needs.
        state()->selectRun(first);
        state()->selectRun(second);
    }

    // A shown, expanded session widget.
    std::unique_ptr<SessionWidget> open(RunRef const& run)
    {
        // Has no parent, so the returned pointer is its sole owner and it goes at the end of the
        // test.
        std::unique_ptr<SessionWidget> widget(new SessionWidget(run, nullptr));
        widget->resize(200, 300);
        // Expanded before it is shown, so the rows have a place in the list when a test asks for
        // their position.
        widget->expand(false);
        widget->show();
        return widget;
    }

    static ListViewWithLeftAndRightText* list(SessionWidget& widget) { return widget.form()->listLaps; }
    static QPoint rowCentre(SessionWidget& widget, int row)
    {
        // visualRect() answers in viewport coordinates, the same that click() passes on.
        return list(widget)->visualRect(list(widget)->model()->index(row, 0)).center();
    }
    static void click(SessionWidget& widget, QPoint const& at, Qt::KeyboardModifiers modifiers = {})
    {
        // An item view receives its mouse events through the viewport, so the click goes there and
        // not to the list widget itself.
        QTest::mouseClick(list(widget)->viewport(), Qt::LeftButton, modifiers, at);
    }
    static QList<int> highlightedRows(SessionWidget& widget)
    {
        QList<int> rows;
        for (QModelIndex const& index : list(widget)->selectionModel()->selectedIndexes())
            rows.append(index.row());
        // selectedIndexes() promises no order, so the rows are sorted to be compared with a fixed
        // list.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Texts of the enabled actions of a menu and its submenus, "Sub/Entry" for submenu entries.
    static QStringList enabledEntries(QMenu* menu, QString const& prefix = {})
    {
        QStringList entries;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            // A submenu is not listed itself and its own enabled state is not looked at; its
            // entries appear with its text in front, as in "Export Session/for DashWare ...".
            if (action->menu())
                entries += enabledEntries(action->menu(), prefix + action->text() + "/");
            else if (action->isEnabled())
                entries.append(prefix + action->text());
        }
        return entries;
    }
    // Searches the top level only and returns null when no action has the text, which is how the
    // tests tell an absent entry from a disabled one.
    static QAction* entry(QMenu* menu, QString const& text)
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    RunRef first;
    RunRef second;
};

} // namespace

TEST_F(SessionWidgetTest, ClicksSelectInThisSessionOnly)
{
    LapRef const other = second->getLaps().at(1);
    // A lap of the other session, selected beforehand. It has to survive each click below, since a
    // plain click replaces the selection within its own session and no further.
    state()->selectLap(other);
    auto widget = open(first);
    LapList const laps = first->getLaps();
    QSignalSpy batches(state(), &GlobalState::lapSelectionChanged);

    click(*widget, rowCentre(*widget, 2));
    EXPECT_EQ(state()->getUnsortedSelectedLaps(), LapSet({laps.at(2), other}));
    EXPECT_EQ(highlightedRows(*widget), QList<int>({2}));
    // The click has to arrive as one batch, so listeners update once.
    EXPECT_EQ(batches.count(), 1);

    click(*widget, rowCentre(*widget, 0));
    EXPECT_EQ(state()->getUnsortedSelectedLaps(), LapSet({laps.at(0), other}));
    // With Ctrl the lap is added: rows 0 and 3 are then both highlighted, whereas the plain click
    // before had replaced row 2 by row 0.
    click(*widget, rowCentre(*widget, 3), Qt::ControlModifier);
    EXPECT_EQ(state()->getUnsortedSelectedLaps(), LapSet({laps.at(0), laps.at(3), other}));
    EXPECT_EQ(highlightedRows(*widget), QList<int>({0, 3}));

    // Highlighting follows selection changes made elsewhere.
    state()->deselectLap(laps.at(0));
    EXPECT_EQ(highlightedRows(*widget), QList<int>({3}));
}

TEST_F(SessionWidgetTest, ClickingTheOnlySelectedLapDeselectsIt)
{
    auto widget = open(first);
    LapRef const lap = first->getLaps().at(1);
    state()->selectLap(lap);
    // A plain click on the one selected row clears it instead of selecting it again. The point
    // lies left of the centre but still in row 1.
    click(*widget, rowCentre(*widget, 1) - QPoint(40, 0));
    EXPECT_FALSE(state()->isLapSelected(lap));
    EXPECT_TRUE(highlightedRows(*widget).isEmpty());
}

TEST_F(SessionWidgetTest, TheColourSquareRequestsAColourOnly)
{
    auto widget = open(first);
    LapList const laps = first->getLaps();
    // Two laps are selected so that an ordinary click on row 2 would show: it would leave that lap
    // alone selected.
    state()->selectLaps({laps.at(1), laps.at(2)});
    QSignalSpy requests(widget.get(), &SessionWidget::editLapColorRequested);
    QModelIndex const index = list(*widget)->model()->index(2, 0);
    click(*widget, list(*widget)->getRightIconRect(index).center());
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).value<LapRef>(), laps.at(2));
    EXPECT_EQ(state()->getUnsortedSelectedLaps(), LapSet({laps.at(1), laps.at(2)}));
}

TEST_F(SessionWidgetTest, HiddenLapsTurnGreyAndStaySelected)
{
    auto widget = open(first);
    LapRef const best = first->getLaps().at(1);
    state()->selectLap(best);
    // Works on the selection, here the 70.5 lap alone. The 71.0 lap in row 2 stays visible and so
    // becomes the bold one.
    widget->hideLaps();
    EXPECT_TRUE(best->isHidden());
    EXPECT_TRUE(state()->isLapSelected(best));
    EXPECT_EQ(highlightedRows(*widget), QList<int>({1}));
    QAbstractItemModel* const model = list(*widget)->model();
    EXPECT_EQ(model->index(1, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::gray));
    // The next best lap is the best now.
    EXPECT_EQ(model->index(2, 0).data(Qt::FontRole).value<QFont>().weight(), 75);
    widget->showLaps();
    EXPECT_FALSE(best->isHidden());
}

TEST_F(SessionWidgetTest, ColourChangesRebuildTheListTagChangesDoNot)
{
    auto widget = open(first);
    LapRef const lap = first->getLaps().at(0);
    state()->selectLap(lap);
    // Becomes null once the old model is deleted. Comparing it with lapModel() tells whether the
    // list was rebuilt, and the last check tells whether the old model is really gone.
    QPointer<LapModel> const before = widget->lapModel();
    lap->addTag(QStringLiteral("wet"));
    EXPECT_EQ(widget->lapModel(), before.data());
    lap->setColor(Qt::darkCyan);
    EXPECT_NE(widget->lapModel(), before.data());
    // The new list still shows the selection.
    EXPECT_EQ(highlightedRows(*widget), QList<int>({0}));
    // The replaced model may be deleted from the event loop, so events have to run before the
    // pointer is tested.
    settle();
    EXPECT_TRUE(before.isNull());
}

TEST_F(SessionWidgetTest, MenusFollowOwnershipAndSelection)
{
    // Makes somebody logged in; without a user the header menu has no share entry.
    JyxSettings::setMostRecentUser(JyxSettings::User(QStringLiteral("me"), QStringLiteral("me"), QStringLiteral("Me"),
                                                     {}, {}, QDateTime::currentDateTimeUtc(), {}));
    SplitSource magnets;
    // The entries that move splits are enabled for a run whose splits come from magnets; with the
    // default source they are disabled.
    magnets.info.magnetCount = 2;
    first->setSplitSource(magnets);
    auto widget = open(first);
    LapList const laps = first->getLaps();
    state()->selectLap(laps.at(0));

    // The caller owns the menu, hence the smart pointer here and the reset() calls further down.
    std::unique_ptr<QMenu> header(widget->buildHeaderMenu());
    EXPECT_TRUE(entry(header.get(), QStringLiteral("Move Splits Forward"))->isEnabled());
    QAction* const share = entry(header.get(), QStringLiteral("Share"));
    ASSERT_NE(share, nullptr);
    EXPECT_TRUE(share->isEnabled());

    std::unique_ptr<QMenu> lapMenu(widget->buildLapListMenu());
    EXPECT_TRUE(entry(lapMenu.get(), QStringLiteral("Change Lap Color"))->isEnabled());
    // Two laps are selected now, and changing the colour is offered for a single one.
    state()->selectLap(laps.at(1));
    lapMenu.reset(widget->buildLapListMenu());
    EXPECT_FALSE(entry(lapMenu.get(), QStringLiteral("Change Lap Color"))->isEnabled());

    // A session imported before logging in (as the guest, whose id is empty) and taken into the
    // account with the guest's data: no owner, so the user's.
    first->setProperty(WithProperties::OWNER_ID, QStringLiteral(""));
    EXPECT_FALSE(widget->isReadOnly());
    header.reset(widget->buildHeaderMenu());
    EXPECT_NE(entry(header.get(), QStringLiteral("Share")), nullptr);

    // Another user's session.
    first->setProperty(WithProperties::OWNER_ID, QStringLiteral("someone else"));
    // Read-only follows the owner id as soon as it is set; the widget need not be opened again.
    EXPECT_TRUE(widget->isReadOnly());
    header.reset(widget->buildHeaderMenu());
    EXPECT_EQ(entry(header.get(), QStringLiteral("Share")), nullptr);
    // The full list of what is left for another user's session: two export targets, and editing,
    // closing and opening. Moving splits is not among them although the run still has its two
    // magnets.
    EXPECT_EQ(enabledEntries(header.get()),
              QStringList({"Export Session/for DashWare ...", "Export Session/for RaceRender ...", "Edit Session",
                           "Close Session", "Open Session"}));
    // Back to one selected lap, so that the lap exports have something to export.
    state()->deselectLap(laps.at(1));
    lapMenu.reset(widget->buildLapListMenu());
    // Entries of submenus contain a slash, so the filter keeps the exports and drops the plain
    // entries of the menu.
    QStringList const exports = enabledEntries(lapMenu.get()).filter(QStringLiteral("/"));
    EXPECT_EQ(exports, QStringList({"Export Lap(s)/for DashWare ...", "Export Lap(s)/for RaceRender ...",
                                    "Export Session/for DashWare ...", "Export Session/for RaceRender ..."}));
}

TEST_F(SessionWidgetTest, ExportingLapsTakesTheLapsOfEverySession)
{
    auto widget = open(first);
    LapRef const mine = first->getLaps().at(0);
    LapRef const theirs = second->getLaps().at(0);
    state()->selectLaps({mine, theirs});
    QSignalSpy exports(widget.get(), &SessionWidget::exportLapsRequested);
    widget->exportLaps(ExportMenu::RAW_TSV);
    ASSERT_EQ(exports.count(), 1);
    // The widget shows the first run, yet the lap of the second is exported too. The list is
    // compared in order, with the lap of the first run in front.
    EXPECT_EQ(exports.at(0).at(0).value<LapList>(), LapList({mine, theirs}));
}

TEST_F(SessionWidgetTest, NoMagnetsNoSplitMoves)
{
    auto widget = open(first);
    std::unique_ptr<QMenu> header(widget->buildHeaderMenu());
    // The session belongs to the user, so it is the lack of magnets that disables the two moves
    // below, not the ownership.
    EXPECT_FALSE(widget->isReadOnly());
    EXPECT_FALSE(entry(header.get(), QStringLiteral("Move Splits Forward"))->isEnabled());
    EXPECT_FALSE(entry(header.get(), QStringLiteral("Move Splits Backward"))->isEnabled());
    // Nobody logged in: no share entry at all.
    EXPECT_EQ(entry(header.get(), QStringLiteral("Share")), nullptr);
}

TEST_F(SessionWidgetTest, HeaderClicksToggleAndAnimationsGoWhenDone)
{
    auto widget = open(first);
    widget->collapse(false);
    QSignalSpy toggled(widget.get(), &SessionWidget::expandStateChanged);
    // Keeps the cursor off the header's cross, so that the click toggles the session and does not
    // close it.
    QCursor::setPos(QPoint(3000, 3000));
    QTest::mouseClick(widget->form()->sessionHeader, Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_TRUE(widget->isExpanded());
    EXPECT_EQ(toggled.count(), 1);
    // Expanding starts two animations as children of the widget. They delete themselves when
    // finished, so their disappearance marks the end.
    EXPECT_EQ(widget->findChildren<QPropertyAnimation*>().size(), 2);
    // 250 ms animations; a loaded machine may need longer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return widget->findChildren<QPropertyAnimation*>().isEmpty(); }, 5000));
    // The height limit is read after the animations have gone, because it may still be on its way
    // before that.
    EXPECT_EQ(widget->maximumHeight(), widget->expandedHeight());
    EXPECT_TRUE(widget->findChildren<QPropertyAnimation*>().isEmpty());

    QTest::mouseClick(widget->form()->sessionHeader, Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_FALSE(widget->isExpanded());
    EXPECT_TRUE(QTest::qWaitFor([&] { return widget->findChildren<QPropertyAnimation*>().isEmpty(); }, 5000));
    EXPECT_EQ(widget->maximumHeight(), widget->collapsedHeight());
    // A collapsed session hides its list and does not merely squeeze it to nothing.
    EXPECT_FALSE(widget->form()->listLaps->isVisible());
}

TEST_F(SessionWidgetTest, SelectsTheBestNonHiddenLap)
{
    // Hides the 70.5 lap, which leaves 71.0 at index 2 as the best. No lap was selected before, so
    // the selection holds that one alone.
    first->getLaps().at(1)->setHidden(true);
    auto widget = open(first);
    widget->selectBestLap();
    EXPECT_EQ(state()->getUnsortedSelectedLaps(), LapSet({first->getLaps().at(2)}));
}

// The split-time table of one run: lap and summary rows, best-sector tints, the gap/range row,
// the context menu's repairs and read-only rule, and the table's own sizing.

#include "support_OffscreenMessages.h"
#include "support_TablesFixture.h"

#include "windows/tables/RunSplitTimeAnalysisTable.h"

#include "settings/JyxSettings.h"

#include "model/entities/WithProperties.h"
#include "model/values/ValueFormatter.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace pellwick::test;

namespace {

// Each row as "header|lap time|sector 1|...".
QStringList texts(QTableWidget const& table)
{
    // A missing item gives "?" while an item without text gives nothing between the bars, so an
    // expected "Range||0.000" also asserts that the blank lap-time cell has an item.
    QStringList rows;
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList cells;
        QTableWidgetItem const* header = table.verticalHeaderItem(r);
        cells.append(header ? header->text() : QStringLiteral("?"));
        for (int c = 0; c < table.columnCount(); ++c) {
            QTableWidgetItem const* item = table.item(r, c);
            cells.append(item ? item->text() : QStringLiteral("?"));
        }
        rows.append(cells.join('|'));
    }
    return rows;
}

// Each lap row's cells as style codes: background T (theoretical best), R (rolling best),
// B (both, gradient), L (the lap's colour), G (lap-time grey), . (none); then * for bold and
// g for grey text.
QStringList styles(QTableWidget const& table, int lapRows)
{
    // Only lap rows are read, and their items are used without a null check, so lapRows must not
    // exceed the filled rows; callers pass the run's lap count.
    QStringList rows;
    for (int r = 0; r < lapRows; ++r) {
        QStringList cells;
        for (int c = 0; c < table.columnCount(); ++c) {
            QTableWidgetItem const* item = table.item(r, c);
            QBrush const background = item->background();
            QString code = QStringLiteral(".");
            // The order of these tests matters. Gradients and unset brushes still report a colour,
            // so they must be sorted out before colours are compared, and L is what remains when
            // no known tint matches.
            if (isGradient(background))
                code = QStringLiteral("B");
            else if (background.style() == Qt::NoBrush)
                code = QStringLiteral(".");
            else if (background.color() == RunSplitTimeAnalysisTable::BEST_THEORETICAL_BRUSH.color())
                code = QStringLiteral("T");
            else if (background.color() == RunSplitTimeAnalysisTable::BEST_ROLLING_BRUSH.color())
                code = QStringLiteral("R");
            else if (background.color() == RunSplitTimeAnalysisTable::LAPTIME_COLOR)
                code = QStringLiteral("G");
            else
                code = QStringLiteral("L");
            if (item->font().weight() == 75)
                code += '*';
            // An unset foreground also reports a colour, so only a brush set explicitly counts as
            // grey.
            if (item->foreground().style() != Qt::NoBrush && item->foreground().color() == QColor(Qt::gray))
                code += 'g';
            cells.append(code);
        }
        rows.append(cells.join(' '));
    }
    return rows;
}

void selectRows(QTableWidget& table, QList<int> const& rows)
{
    // Works on the selection model with whole rows, so rows add up as with several clicks, and an
    // empty list leaves nothing selected.
    table.clearSelection();
    for (int row : rows)
        table.selectionModel()->select(table.model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace

class SplitTable : public TablesFixture
{
protected:
    // Builds the table in the same steps for each test and fills it at once with refreshData(), so
    // cells can be read without settle(). The caller owns the table, and it is not made visible
    // here. Without a frame its width is just header plus columns, which the sizing test relies
    // on.
    std::unique_ptr<RunSplitTimeAnalysisTable> show(RunRef const& run, int splitCount)
    {
        auto table = std::make_unique<RunSplitTimeAnalysisTable>();
        table->setSelectionMode(QAbstractItemView::MultiSelection);
        table->setFrameShape(QFrame::NoFrame); // as its host sets it
        table->setSplitCount(splitCount);
        table->setRun(run);
        table->refreshData();
        return table;
    }
};

TEST_F(SplitTable, RowsAndTintsFollowTheRunsLaps)
{
    struct Case
    {
        char const* name;
        QList<QList<qint64>> splits;
        QList<int> hidden;
        QList<Lap::Type> types;
        int columns;
        QStringList texts;
        QStringList styles;
    };
    // The theoretical best takes the fastest time per sector: 29 + 30 + 31 = 90 s. The rolling
    // best is the fastest run of three consecutive sectors, which may cross a lap line: sector 3
    // of lap 2 with sectors 1 and 2 of lap 3 gives 31 + 30.5 + 30 = 91.5 s, listed under each
    // sector's own column.
    QList<QList<qint64>> const threeLaps = {{30000, 31000, 32000}, {29000, 32000, 31000}, {30500, 30000, 33000}};
    // Some results are easy to misread. A missing sector is no candidate for a best but counts as
    // zero in the range, hence 32.000. A hidden lap breaks the rolling sequence: joining laps 1
    // and 3 would give 32 + 30.5 + 30 = 92.5 s, but 1:33.000 is expected. With a tied best, the
    // theoretical tint marks both laps and the rolling tint only the first. The range includes out
    // and in laps: 45 - 30 = 15 s.
    QList<Case> const cases = {
        {"no laps", {}, {}, {}, 2,
         {"Theoretical Best|0.000||", "Rolling Best|0.000||", "Range||0.000|0.000"}, {}},
        {"laps without splits", {{}, {}}, {}, {}, 2,
         {"1|0.000||", "2|0.000||", "Theoretical Best|0.000||", "Rolling Best|0.000||", "Range||0.000|0.000"},
         {"G* . .", "G . ."}},
        {"a missing sector, and a column beyond the run", {{30000, 31000, 32000}, {30500, 30900}}, {}, {}, 4,
         {"1|1:33.000|30.000|31.000|32.000|", "2|1:01.400|30.500|30.900|0.000|",
          "Theoretical Best|1:32.900|30.000|30.900|32.000|", "Rolling Best|1:33.000|30.000|31.000|32.000|",
          "Range|31.600|0.500|0.100|32.000|0.000"},
         {"G B R B .", "G* . T . ."}},
        {"theoretical, rolling and both", threeLaps, {}, {}, 3,
         {"1|1:33.000|30.000|31.000|32.000", "2|1:32.000|29.000|32.000|31.000", "3|1:33.500|30.500|30.000|33.000",
          "Theoretical Best|1:30.000|29.000|30.000|31.000", "Rolling Best|1:31.500|30.500|30.000|31.000",
          "Range|1.500|1.500|2.000|2.000"},
         {"G . . .", "G* T . B", "G R B ."}},
        {"a hidden lap: grey, untinted, never bold, left out of the bests", threeLaps, {1}, {}, 3,
         {"1|1:33.000|30.000|31.000|32.000", "2|1:32.000|29.000|32.000|31.000", "3|1:33.500|30.500|30.000|33.000",
          "Theoretical Best|1:32.000|30.000|30.000|32.000", "Rolling Best|1:33.000|30.000|31.000|32.000",
          "Range|0.500|0.500|1.000|1.000"},
         {"G* B R B", "Gg .g .g .g", "G . T ."}},
        {"a tie for the fastest lap: the first is bold", {{30000}, {29000}, {29000}}, {}, {}, 1,
         {"1|30.000|30.000", "2|29.000|29.000", "3|29.000|29.000", "Theoretical Best|29.000|29.000",
          "Rolling Best|29.000|29.000", "Range|1.000|1.000"},
         {"G .", "G* B", "G T"}},
        {"out and in laps", {{40000}, {30000}, {31000}, {45000}}, {}, {Lap::OUT_LAP, Lap::NORMAL_LAP,
          Lap::NORMAL_LAP, Lap::IN_LAP}, 1,
         {"Out|40.000|40.000", "1|30.000|30.000", "2|31.000|31.000", "In|45.000|45.000",
          "Theoretical Best|30.000|30.000", "Rolling Best|30.000|30.000", "Range|15.000|15.000"},
         {"G .", "G* B", "G .", "G ."}},
        {"every lap hidden: the bests fall back to all laps", {{30000, 31000}, {29000, 32000}}, {0, 1}, {}, 2,
         {"1|1:01.000|30.000|31.000", "2|1:01.000|29.000|32.000", "Theoretical Best|1:00.000|29.000|31.000",
          "Rolling Best|1:00.000|29.000|31.000", "Range|0.000|1.000|1.000"},
         {"Gg .g .g", "Gg .g .g"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        RunRef const run = makeRun(c.splits);
        // Types and hidden flags are set before the table is built, so these cases test the first
        // fill and not the refresh after a change. Laps without a listed type keep what makeRun()
        // gave them.
        for (int i = 0; i < c.types.size(); ++i)
            run->getLapAt(i)->setLapType(c.types.at(i));
        for (int i : c.hidden)
            run->getLapAt(i)->setHidden(true);
        auto const table = show(run, c.columns);
        EXPECT_EQ(texts(*table), c.texts);
        EXPECT_EQ(styles(*table, run->getLapCount()), c.styles);
        // Summary rows can be neither selected nor used.
        int const last = table->rowCount() - 1;
        // Checked on a cell and on the row header, since a click on either could otherwise select
        // the row.
        Qt::ItemFlags const usable = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        EXPECT_FALSE(table->item(last, 0)->flags() & usable);
        EXPECT_FALSE(table->verticalHeaderItem(last)->flags() & usable);
    }
}

TEST_F(SplitTable, LapColourTintsTheRowsUntintedCells)
{
    RunRef const run = makeRun({{30000, 31000}, {29000, 32000}});
    run->getLapAt(0)->setColor(QColor(200, 0, 0, 200));
    auto const table = show(run, 2);
    // The cells carry the lap's colour at alpha 50 instead of its own 200. It also replaces the
    // usual grey of the lap-time cell, but not a best-sector tint: sector 2 of lap 1 is the
    // fastest at 31 s and part of the rolling best 31 + 29 = 60 s, so it keeps its gradient.
    QColor const semi(200, 0, 0, 50);
    EXPECT_EQ(table->item(0, 0)->background().color(), semi);
    EXPECT_EQ(table->item(0, 1)->background().color(), semi); // not a best sector
    EXPECT_TRUE(isGradient(table->item(0, 2)->background()));  // best in both ways
    // The row header carries the lap itself, so a row can be traced back to its lap without
    // relying on the displayed number.
    EXPECT_EQ(table->verticalHeaderItem(0)->data(Qt::UserRole + 3).value<LapRef>(), run->getLapAt(0));
}

TEST_F(SplitTable, LastRowIsGapToBestForOneLapAndRangeOtherwise)
{
    struct Case
    {
        char const* name;
        QList<int> hidden;
        QList<int> selected;
        QString lastRow;
        bool grey;
    };
    // One selected lap is compared sector by sector with the fastest lap, not with the best
    // sectors: lap 3 against lap 2 gives 30.5 - 29 = +1.5, 30 - 32 = -2 and 33 - 31 = +2. Hidden
    // laps do not serve as the reference unless all are hidden. The row turns grey when the laps
    // it describes are hidden.
    QList<Case> const cases = {
        {"nothing selected: range of the shown laps", {}, {}, "Range|1.500|1.500|2.000|2.000", false},
        {"the best lap", {}, {1}, "Gap to Best|+0.000|+0.000|+0.000|+0.000", false},
        {"a slower lap", {}, {2}, "Gap to Best|+1.500|+1.500|-2.000|+2.000", false},
        {"two laps", {}, {0, 2}, "Range|0.500|0.500|1.000|1.000", false},
        {"a hidden lap alone", {0}, {0}, "Gap to Best|+1.000|+1.000|-1.000|+1.000", true},
        {"all hidden, nothing selected", {0, 1, 2}, {}, "Range|1.500|1.500|2.000|2.000", true},
        {"all hidden, one selected: against the fastest of all", {0, 1, 2}, {0},
         "Gap to Best|+1.000|+1.000|-1.000|+1.000", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Lap 1 holds none of the best sectors, so hiding it alone leaves the theoretical best at
        // 1:30.000, and hiding all laps falls back to the full set. That is why one expected text
        // for row 3 fits every case.
        RunRef const run = makeRun({{30000, 31000, 32000}, {29000, 32000, 31000}, {30500, 30000, 33000}});
        for (int i : c.hidden)
            run->getLapAt(i)->setHidden(true);
        auto const table = show(run, 3);
        // No settle() follows, so the last row must be updated directly by the selection change
        // and not by the deferred refresh.
        selectRows(*table, c.selected);
        EXPECT_EQ(texts(*table).last(), c.lastRow);
        int const last = table->rowCount() - 1;
        QBrush const foreground = table->item(last, 1)->foreground();
        // Explicit colours: the row's items are disabled, whose unstyled text would be grey too.
        EXPECT_EQ(foreground.style(), Qt::SolidPattern);
        EXPECT_EQ(foreground.color(), c.grey ? QColor(Qt::gray) : QColor(Qt::black));
        // Only the last row changes with the selection.
        EXPECT_EQ(texts(*table).at(3), "Theoretical Best|1:30.000|29.000|30.000|31.000");
    }
}

TEST_F(SplitTable, MenuRepairsOnlyWhatTheUserOwns)
{
    struct Case
    {
        char const* name;
        QString user;
        QString owner;
        bool readOnly;
    };
    // A run is read-only when it has an owner and that owner is not the current user; having no
    // user counts as being somebody else. A run without owner can be repaired by anyone.
    QList<Case> const cases = {
        {"no user, no owner", {}, {}, false},
        {"no user, an owner", {}, "u-2", true},
        {"the owner", "u-1", "u-1", false},
        {"another owner", "u-1", "u-2", true},
        {"the user's run without owner", "u-1", {}, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The user is kept in the settings, so one case's user would still be there for the next;
        // the call after the loop does the same for whatever runs afterwards.
        JyxSettings::clearMostRecentUser();
        if (!c.user.isEmpty())
            JyxSettings::setMostRecentUser(
                JyxSettings::User(c.user, "@x", "X", QPixmap(), QString(), QDateTime(), QString()));
        RunRef const run = makeRun({{30000, 31000}, {29000, 32000}});
        if (!c.owner.isEmpty())
            run->setProperty(WithProperties::OWNER_ID, c.owner);
        auto const table = show(run, 2);
        EXPECT_EQ(table->isReadOnly(), c.readOnly);

        // The first sector of lap 2 has a neighbour on both sides, the previous one being the last
        // sector of lap 1. Position therefore disables no entry, and what is disabled here comes
        // from ownership alone.
        QRect const cell = table->visualRect(table->model()->index(1, 1));
        std::unique_ptr<QMenu> menu(table->createContextMenu(cell.center()));
        ASSERT_TRUE(menu);
        QStringList names;
        QList<bool> enabled;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            names.append(action->text());
            enabled.append(action->isEnabled());
        }
        EXPECT_EQ(names, (QStringList{"Missed Split", "Merge with Previous Sector", "Merge with Next Sector",
                                      "Show Lap(s)", "Hide Lap(s)"}));
        // Hiding and showing laps stays possible on a read-only run; only the entries that alter
        // split times are disabled.
        EXPECT_EQ(enabled, (QList<bool>{!c.readOnly, !c.readOnly, !c.readOnly, true, true}));
    }
    JyxSettings::clearMostRecentUser();
}

TEST_F(SplitTable, MenuPlacesAndEntries)
{
    RunRef const run = makeRun({{30000, 31000}, {29000, 32000}});
    // Three columns for a run of two sectors leave column 3 without a sector, which the second
    // expectation below needs.
    auto const table = show(run, 3);
    // Opens the menu at the middle of a cell and marks disabled entries with "(off)". The menu
    // belongs to the caller, and a null result means that the place has none.
    auto entries = [&](int row, int column) {
        QRect const cell = table->visualRect(table->model()->index(row, column));
        std::unique_ptr<QMenu> menu(table->createContextMenu(cell.center()));
        QStringList names;
        if (!menu)
            return QStringList{"(none)"};
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                names.append(action->text() + (action->isEnabled() ? "" : " (off)"));
        }
        return names;
    };
    EXPECT_EQ(entries(0, 0), (QStringList{"Show Lap(s)", "Hide Lap(s)"}));
    EXPECT_EQ(entries(0, 3), (QStringList{"Show Lap(s)", "Hide Lap(s)"})); // beyond the run's sectors
    EXPECT_EQ(entries(0, 1).at(1), "Merge with Previous Sector (off)");    // first sector of the run
    EXPECT_EQ(entries(1, 2).at(2), "Merge with Next Sector (off)");        // last sector of the run
    EXPECT_EQ(entries(2, 1), QStringList{"(none)"});                       // a summary row

    // Right-clicking an unselected lap row selects it first; the last row follows.
    table->clearSelection();
    // Called for its side effect, so the returned entries are ignored.
    entries(0, 1);
    EXPECT_EQ(table->highlightedLaps(), QList<LapRef>{run->getLapAt(0)});
    EXPECT_TRUE(texts(*table).last().startsWith("Gap to Best"));
}

TEST_F(SplitTable, MenuActionsChangeTheRunAndTheTableFollows)
{
    RunRef const run = makeRun({{30000, 31000}, {29000, 32000}, {31000, 30000}});
    auto const table = show(run, 2);
    selectRows(*table, {0, 2});
    table->hideLaps();
    EXPECT_TRUE(run->getLapAt(0)->isHidden());
    EXPECT_TRUE(run->getLapAt(2)->isHidden());
    EXPECT_TRUE(table->isRefreshPending());
    // The laps change at once, but the table only notes that a refresh is due; the rows are
    // rebuilt when settle() lets it run.
    settle();
    EXPECT_FALSE(table->isRefreshPending());
    EXPECT_EQ(styles(*table, 3).at(0), "Gg .g .g");
    // Uses the same selection as the hiding above, so it also shows that selected rows survive a
    // refresh.
    table->showLaps();
    EXPECT_FALSE(run->getLapAt(0)->isHidden());

    // Merging sector 2 of lap 2 with the sector before it does what the run's own merge does.
    RunRef const oracle = makeRun({{30000, 31000}, {29000, 32000}, {31000, 30000}});
    // Sector indexes start at 0 while table column 0 is the lap time, so index 1 here is the
    // sector in column 2 of the cell made current below. Comparing with a second, identical run
    // spares the test from repeating the merge rules.
    oracle->mergeSectorLeft(oracle->getLapAt(1), 1);
    table->setCurrentCell(1, 2);
    table->onActionRemovePreviousSplitTriggered();
    QList<qint64> const merged = run->getLapAt(1)->getSplitTimes();
    EXPECT_EQ(merged, oracle->getLapAt(1)->getSplitTimes());
    // Without this, a merge that did nothing on either run would pass the comparison above.
    EXPECT_NE(merged, (QList<qint64>{ms(29000), ms(32000)}));
    settle();
    EXPECT_EQ(table->item(1, 0)->text(), formatTimeDelta(run->getLapAt(1)->getPreRoundedLapTime(ms(1)), false));

    // Without a current sector nothing happens.
    table->setCurrentCell(1, 0);
    table->onActionMissedSplitTriggered();
    EXPECT_EQ(run->getLapAt(1)->getSplitTimes(), merged);
}

TEST_F(SplitTable, AChangeBurstGivesOneRefreshAndARemovedRunIsDropped)
{
    RunRef const run = makeRun({{30000}, {29000}});
    auto const table = show(run, 1);
    // Two changes before the event loop runs must be covered by the one pending refresh: a single
    // settle() shows both laps grey.
    run->getLapAt(0)->setHidden(true);
    run->getLapAt(1)->setHidden(true);
    EXPECT_TRUE(table->isRefreshPending());
    settle();
    EXPECT_EQ(styles(*table, 2), (QStringList{"Gg .g", "Gg .g"}));

    run->remove();
    // The table lets go of the run as soon as it is removed, before any refresh. Having no run
    // counts as read-only, so the repairs cannot act on it, while the rows already built are left
    // in place.
    EXPECT_FALSE(table->getRun());
    settle();
    EXPECT_TRUE(table->isReadOnly());
    EXPECT_EQ(texts(*table).at(0), "1|30.000|30.000"); // the old items stay
}

TEST_F(SplitTable, ColumnsOnlyWidenAndTheTableNeverScrolls)
{
    OffscreenMessages messages;
    // The second lap lasts over an hour, so its lap time needs an hour part and makes column 0
    // wide. Cutting it to 1:01.000 below then shows that a refresh does not narrow the column
    // again.
    RunRef const run = makeRun({{30000, 31000}, {3725000, 32000}});
    auto const table = show(run, 2);
    table->show();
    settle();
    int const wide = table->columnWidth(0);
    run->getLapAt(1)->setSplitTimes({ms(29000), ms(32000)});
    settle();
    EXPECT_EQ(texts(*table).at(1), "2|1:01.000|29.000|32.000");
    EXPECT_EQ(table->columnWidth(0), wide);

    // The width without any scrollable remainder: row header plus all columns. It is worked out
    // anew at each call, so it follows the resized section further down.
    auto contentWidth = [&] {
        int width = table->verticalHeader()->width();
        for (int c = 0; c < table->columnCount(); ++c)
            width += table->columnWidth(c);
        return width;
    };
    EXPECT_EQ(table->width(), contentWidth());
    EXPECT_EQ(table->maximumWidth(), contentWidth());
    // A scroll bar whose maximum is 0 has nothing to scroll, so every row and column fits inside
    // the table.
    EXPECT_EQ(table->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);

    // A user's wider column is kept and the table grows with it.
    table->horizontalHeader()->resizeSection(1, 200);
    EXPECT_EQ(table->maximumWidth(), contentWidth());
    // Hiding a lap is only a means to force a refresh, which must not set the user's 200 pixels
    // back to a width computed from the texts.
    run->getLapAt(0)->setHidden(true);
    settle();
    EXPECT_EQ(table->columnWidth(1), 200);
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
}

/*
 * Opens RunSelectionDialog on a few known runs and checks its list, sorting, filters, selection,
 * context menu and status text. The dialog fills its table in passes run by the event loop, so
 * tests that read cells first call finishBuilding(), while listedRuns() gives the order of the
 * rows at once. Tests then click headers, filter entries, keys or buttons and compare the listed
 * runs, the table and the program's global state. Sorting and column widths go through the user
 * settings, which is how one dialog's choice reaches the next.
 */
#include "windows/browser/RunSelectionDialog.h"

#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "state/StatePrompts.h"
#include "widgets/ListViews.h"

#include "model/values/ValueFormatter.h"

#include "support_BrowserFixture.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTranslator>

using pellwick::test::BrowserFixture;
using pellwick::test::settle;

namespace {

// Drops the order, for checks where only membership matters, such as runs that share a track.
RunSet toSet(RunList const& runs)
{
    return RunSet(QSet<RunRef>(runs.begin(), runs.end()));
}

// Four runs on two layouts with two drivers, chosen so that the order by start time differs from
// the order by track and each driver and track filter has its own count.
class RunSelectionDialogTest : public BrowserFixture
{
protected:
    void SetUp() override
    {
        // Has to come first: the make functions below create their objects in the store that it
        // sets up.
        BrowserFixture::SetUp();
        alpha = makeLayout(QStringLiteral("Alpha"));
        beta = makeLayout(QStringLiteral("Beta"));
        ann = makeDriver(QStringLiteral("Ann"));
        bob = makeDriver(QStringLiteral("Bob"));
        // Start order b1 < a1 < a2 < b2; track order a1, a2, b1, b2.
        a1 = makeRun({60.0, 61.0}, alpha, 10, ann);
        // Together with a1's two laps the runs have five laps. Ann drives three of them and Bob
        // only this one, which the filter counts rely on.
        a2 = makeRun({62.0}, alpha, 20, bob);
        b1 = makeRun({63.0}, beta, 0, ann);
        b2 = makeRun({64.0}, beta, 30, ann);
    }

    void TearDown() override
    {
        // The delete question is static and may hold a lambda that refers to locals of a finished
        // test, so it is removed before anything else is torn down.
        StatePrompts::setDeleteQuestion({});
        BrowserFixture::TearDown();
    }

    // Builds every row.
    static void finishBuilding(RunSelectionDialog& dialog)
    {
        // Each round lets pending building passes run. The limit of 500 ends the wait if building
        // stalls, so a test whose result depends on completeness still has to check it.
        for (int i = 0; i < 500 && !allBuilt(dialog); ++i)
            QCoreApplication::processEvents();
    }

    static bool allBuilt(RunSelectionDialog& dialog)
    {
        // An item in column 0 marks a row as built; rows exist, still empty, before their pass has
        // come. A table without rows counts as built.
        for (int row = 0; row < dialog.table()->rowCount(); ++row) {
            if (!dialog.table()->item(row, 0))
                return false;
        }
        return true;
    }

    static QStringList column(RunSelectionDialog& dialog, int column)
    {
        finishBuilding(dialog);
        QStringList texts;
        for (int row = 0; row < dialog.table()->rowCount(); ++row)
            texts.append(dialog.table()->item(row, column)->text());
        return texts;
    }

    static void clickHeader(RunSelectionDialog& dialog, int section)
    {
        QHeaderView* header = dialog.table()->horizontalHeader();
        // The position is relative to the header's viewport, which receives the click, so it stays
        // right when the table is scrolled sideways. Half the section's size aims at its middle,
        // away from the resize handles at the edges.
        QPoint const at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    static int rowOf(CheckableComboBox* box, QString const& prefix)
    {
        // The last entry is left out of the search. A prefix suffices because the entries carry
        // their count, as in "Alpha (2)".
        for (int i = 0; i < box->count() - 1; ++i) {
            if (box->itemText(i).startsWith(prefix))
                return i;
        }
        // Callers check for this value before using the row as an index.
        return -1;
    }

    JyxReference<TrackLayout> alpha, beta;
    DriverRef ann, bob;
    RunRef a1, a2, b1, b2;
};

} // namespace

TEST_F(RunSelectionDialogTest, OpenRunsAreListedButCannotBeSelectedOrOpened)
{
    // Selecting the run in the global state is what makes it an open run for the dialog created
    // next.
    state()->selectRun(a2);
    RunSelectionDialog dialog(store, nullptr);
    finishBuilding(dialog);
    int const row = dialog.listedRuns().indexOf(a2);
    ASSERT_GE(row, 0);
    // The row is found through listedRuns(), whose indexes match the table's rows.
    EXPECT_FALSE(dialog.table()->item(row, 1)->flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(dialog.table()->item(row, 1)->flags() & Qt::ItemIsSelectable);

    dialog.table()->selectAll();
    // selectAll() passes over the open run because its items are not selectable, which leaves
    // three runs with 2 + 1 + 1 = 4 laps.
    EXPECT_EQ(dialog.getSelectedRuns(), (RunSet{a1, b1, b2}));
    // The odd plural is the source text itself, as no translation is installed in this test.
    EXPECT_TRUE(dialog.statusBarWidget()->currentMessage().startsWith(QStringLiteral("3 new sessions(s) (4 new lap(s)) selected")));

    // A double click on the open run's row neither opens anything nor closes into a selection.
    dialog.on_tableRuns_doubleClicked(dialog.table()->model()->index(row, 1));
    // The global selection is the same as before the double click: neither emptied nor extended.
    EXPECT_EQ(state()->getSelectedRunSet(), RunSet{a2});
}

TEST_F(RunSelectionDialogTest, BestLapIsNeverASortColumn)
{
    {
        // Nothing saved: the click ends as track ascending.
        RunSelectionDialog dialog(store, nullptr);
        // The header is shown so that its sections are laid out before a click is aimed at one of
        // them.
        dialog.show();
        clickHeader(dialog, RunSelectionDialog::COLUMN_BEST_LAP);
        using Sorting = QList<QPair<int, Qt::SortOrder>>;
        EXPECT_EQ(JyxUserSettings::getRunSelectionSorting(), (Sorting{{RunSelectionDialog::COLUMN_TRACK, Qt::AscendingOrder}}));
        // Compared as sets, two rows at a time: the track order puts Alpha before Beta, and the
        // order within a track is left open.
        EXPECT_EQ(toSet(dialog.listedRuns().mid(0, 2)), (RunSet{a1, a2}));
        EXPECT_EQ(toSet(dialog.listedRuns().mid(2, 2)), (RunSet{b1, b2}));
        EXPECT_EQ(dialog.table()->horizontalHeader()->sortIndicatorSection(), RunSelectionDialog::COLUMN_TRACK);

        // Sorted by start time: the click changes nothing and the indicator returns.
        clickHeader(dialog, RunSelectionDialog::COLUMN_START_TIME);
        RunList const before = dialog.listedRuns();
        clickHeader(dialog, RunSelectionDialog::COLUMN_BEST_LAP);
        EXPECT_EQ(JyxUserSettings::getRunSelectionSorting(),
                  (Sorting{{RunSelectionDialog::COLUMN_START_TIME, Qt::AscendingOrder}}));
        // A click makes the header move its indicator by itself, so the dialog has to put it back
        // on the column that really sorts.
        EXPECT_EQ(dialog.table()->horizontalHeader()->sortIndicatorSection(), RunSelectionDialog::COLUMN_START_TIME);
        EXPECT_EQ(dialog.listedRuns(), before);
    }
}

TEST_F(RunSelectionDialogTest, StartTimeTwiceSortsDescendingAlsoInTheNextBrowser)
{
    {
        RunSelectionDialog dialog(store, nullptr);
        dialog.show();
        clickHeader(dialog, RunSelectionDialog::COLUMN_START_TIME);
        // The runs start at minutes 0, 10, 20 and 30, which gives b1, a1, a2, b2. The second click
        // on the same header reverses this.
        EXPECT_EQ(dialog.listedRuns(), (RunList{b1, a1, a2, b2}));
        clickHeader(dialog, RunSelectionDialog::COLUMN_START_TIME);
        EXPECT_EQ(dialog.listedRuns(), (RunList{b2, a2, a1, b1}));
    }
    // The first dialog is gone by now, so the order can only come from the saved sorting.
    RunSelectionDialog reopened(store, nullptr);
    EXPECT_EQ(reopened.listedRuns(), (RunList{b2, a2, a1, b1}));
    QHeaderView* header = reopened.table()->horizontalHeader();
    // The restored indicator has to agree with the restored order, or the next click would start
    // from a wrong state.
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), RunSelectionDialog::COLUMN_START_TIME);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(RunSelectionDialogTest, TrackFilterNarrowsTheListTheOtherCountsAndMarksTheHeader)
{
    RunSelectionDialog dialog(store, nullptr);
    dialog.resize(900, 400);
    dialog.show();
    QHeaderView* header = dialog.table()->horizontalHeader();
    QRect const trackSection(header->sectionViewportPosition(RunSelectionDialog::COLUMN_TRACK), 0, 24, header->height());
    // A picture of the left 24 pixels of the track header before filtering. The later comparison
    // asks only that something there changes, not what the mark looks like.
    QImage const plain = header->viewport()->grab(trackSection).toImage();

    CheckableComboBox* tracks = dialog.trackFilterBox();
    EXPECT_EQ(rowOf(dialog.driverFilterBox(), QStringLiteral("Ann (3)")), 0);
    int const alphaRow = rowOf(tracks, QStringLiteral("Alpha (2)"));
    ASSERT_GE(alphaRow, 0);
    // Toggles the entry through the box's own handler, without opening its popup.
    tracks->handleItemClicked(tracks->model()->index(alphaRow, 0));

    // Only the two Alpha runs remain. The driver box then counts among these, so Ann falls from 3
    // to 1, while the track filter itself holds the name without its count.
    EXPECT_EQ(toSet(dialog.listedRuns()), (RunSet{a1, a2}));
    EXPECT_EQ(dialog.getFilters(RunSelectionDialog::COLUMN_TRACK), QSet<QString>{QStringLiteral("Alpha")});
    EXPECT_EQ(tracks->displayText(), QStringLiteral("Filtering by 1 track(s)"));
    // The driver box counts only the runs on Alpha now.
    EXPECT_GE(rowOf(dialog.driverFilterBox(), QStringLiteral("Ann (1)")), 0);
    EXPECT_GE(rowOf(dialog.driverFilterBox(), QStringLiteral("Bob (1)")), 0);
    EXPECT_TRUE(dialog.clearFiltersButton()->isEnabled());
    header->viewport()->repaint();
    EXPECT_NE(header->viewport()->grab(trackSection).toImage(), plain);

    // "Clear Filters" lists everything again and disables itself.
    QTest::mouseClick(dialog.clearFiltersButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.listedRuns().size(), 4);
    EXPECT_FALSE(dialog.clearFiltersButton()->isEnabled());
    EXPECT_EQ(tracks->displayText(), QStringLiteral("Filter Tracks..."));
}

TEST_F(RunSelectionDialogTest, UnknownFilterWordIsTheStoreQueryWord)
{
    // Made without a layout, so it is the one run that belongs under the unknown track.
    RunRef const loose = makeRun({70.0});
    RunSelectionDialog dialog(store, nullptr);
    CheckableComboBox* tracks = dialog.trackFilterBox();
    // The entry is looked up by the same word the filter hands on to the query; if the two
    // differed, the entry would be there but choosing it would not find the run.
    int const unknownRow = rowOf(tracks, RunSelectionDialog::unknownFilterName() + QStringLiteral(" (1)"));
    ASSERT_GE(unknownRow, 0);
    tracks->handleItemClicked(tracks->model()->index(unknownRow, 0));
    EXPECT_EQ(dialog.listedRuns(), RunList{loose});
}

TEST_F(RunSelectionDialogTest, ARebuildStopsTheOlderBuildingPasses)
{
    // With the four runs of the fixture this makes 64 rows, far more than fit in sight.
    for (int i = 0; i < 60; ++i)
        makeRun({50.0 + i}, alpha, 100 + i);

    // One rebuild alone: how many passes a whole build takes (one row per pass out of sight).
    RunSelectionDialog single(store, nullptr);
    single.setBuildPassMilliseconds(0);
    // Two rows of height keep nearly all rows out of sight, so the number of passes depends on the
    // row count and not on the size of the window.
    single.table()->setFixedHeight(single.table()->rowHeight(0) * 2);
    single.recreateRunList();
    // Read after recreateRunList() has returned, so its synchronous pass is already counted and
    // passesAlone covers only the later ones.
    int const start = single.buildPassCount();
    finishBuilding(single);
    // Gives left-over passes a chance to run even after the last row is built; without it they
    // would escape the count.
    settle();
    int const passesAlone = single.buildPassCount() - start;

    // Three rebuilds in a row leave only the newest one's passes running.
    RunSelectionDialog repeated(store, nullptr);
    repeated.setBuildPassMilliseconds(0);
    repeated.table()->setFixedHeight(repeated.table()->rowHeight(0) * 2);
    repeated.recreateRunList();
    repeated.recreateRunList();
    repeated.recreateRunList();
    int const startRepeated = repeated.buildPassCount() - 2; // the two synchronous passes before the last
    finishBuilding(repeated);
    settle();
    // If the count was C before the three rebuilds and one build needs P later passes, it is C + 3
    // after them and C + 3 + P at the end. Less the start of C + 1 this is P + 2; passes of an
    // older rebuild still running would raise it.
    EXPECT_EQ(repeated.buildPassCount() - startRepeated, passesAlone + 2);
    // Each row must also carry the run listed at its place, which would fail if an older pass had
    // written into the new table.
    for (int row = 0; row < repeated.table()->rowCount(); ++row)
        EXPECT_EQ(repeated.table()->item(row, 0)->data(RunSelectionDialog::RunRole).value<RunRef>(),
                  repeated.listedRuns().at(row));
}

TEST_F(RunSelectionDialogTest, TheRowsInSightAreBuiltAtConstruction)
{
    for (int i = 0; i < 60; ++i)
        makeRun({50.0 + i}, alpha, 100 + i);
    RunSelectionDialog dialog(store, nullptr);
    QTableWidget* table = dialog.table();
    // Whole rows only, by integer division, so a row cut off at the bottom edge is not demanded.
    int const inSight = table->height() / table->rowHeight(0);
    // With fewer than two rows in sight, or all of them, the check below would prove little, so
    // the test stops here.
    ASSERT_GT(inSight, 1);
    ASSERT_LT(inSight, table->rowCount());
    // No events are processed after the constructor, so the items found here were made by the
    // constructor itself.
    for (int row = 0; row < inSight; ++row)
        EXPECT_TRUE(table->item(row, 0)) << row;
}

// The browser opens wide enough for what its rows show: every column without a width of the
// user's is at least as wide as its contents, and the dialog grows (within the screen) to them;
// a width the user gave a column stays, and the fitting stores nothing.
TEST_F(RunSelectionDialogTest, ColumnsOpenWideEnoughForTheirContents)
{
    // Long names for track, driver, vehicle and run make the contents wider than the headings, so
    // fitting to the headings alone would not pass.
    JyxReference<TrackLayout> const longLayout = makeLayout(QStringLiteral("Circuit de Spa-Francorchamps Grand Prix"));
    DriverRef const longDriver = makeDriver(QStringLiteral("Maximilian Alexander Vandenberghe"));
    VehicleRef const vehicle = makeVehicle(QStringLiteral("Ducati Panigale V4 R"));
    RunRef const run = makeRun({101.234}, longLayout, 40, longDriver, vehicle);
    run->setTags({QStringLiteral("qualifying"), QStringLiteral("new tyres"), QStringLiteral("dry")});
    run->setName(QStringLiteral("Saturday afternoon qualifying session"));
    // A 0 means the user has set no width. The ninth entry gives the tags column 37 pixels, too
    // narrow for the three tags, so the test sees whether a user's width is left alone.
    JyxUserSettings::setRunSelectionColumnWidths({0, 0, 0, 0, 0, 0, 0, 0, 37});

    RunSelectionDialog dialog(store, nullptr);
    dialog.show();
    finishBuilding(dialog);
    settle();
    QTableWidget* const table = dialog.table();
    // sizeHintForColumn() is public in QAbstractItemView but protected in QTableView, so it is
    // called through the base class.
    QAbstractItemView const* const items = table;
    for (int column = 0; column < RunSelectionDialog::COLUMN_COUNT; ++column) {
        if (table->isColumnHidden(column) || column == RunSelectionDialog::COLUMN_TAGS)
            continue;
        SCOPED_TRACE(column);
        // Both limits apply, since a column may be widest in its cells or in its heading.
        EXPECT_GE(table->columnWidth(column), items->sizeHintForColumn(column));
        EXPECT_GE(table->columnWidth(column), table->horizontalHeader()->sectionSizeHint(column));
    }
    EXPECT_EQ(table->columnWidth(RunSelectionDialog::COLUMN_TAGS), 37);
    // Within the screen, unless the dialog's own controls need more.
    int const available = dialog.screen()->availableGeometry().width();
    EXPECT_LE(dialog.width(), qMax(available, dialog.minimumSizeHint().width()));
    // If the dialog stayed narrower than the screen it had room to grow, so no sideways scrolling
    // may be left.
    if (dialog.width() < available) {
        EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
    }
    EXPECT_GT(dialog.width(), 750);
    // Ten widths are read although nine were stored; the last one is filled with the given default
    // of 0. A fitted width that had been saved would show up as another number.
    EXPECT_EQ(JyxUserSettings::getRunSelectionColumnWidths(RunSelectionDialog::COLUMN_COUNT, 0),
              (QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 37, 0}));
}

TEST_F(RunSelectionDialogTest, ATableLowerThanOneRowStillBuildsEveryRow)
{
    for (int i = 0; i < 30; ++i)
        makeRun({50.0}, beta, 200 + i);
    RunSelectionDialog dialog(store, nullptr);
    // One pixel holds no whole row, so the number of rows in sight comes out as 0. Building must
    // still advance from pass to pass and reach all 34 rows.
    dialog.table()->setFixedHeight(1);
    dialog.recreateRunList();
    finishBuilding(dialog);
    // Needed because finishBuilding() also returns when it has used up its rounds.
    EXPECT_TRUE(allBuilt(dialog));
}

TEST_F(RunSelectionDialogTest, RowsFollowTheirRuns)
{
    // Registers the run reference under the name used in the signal, so the spy can store the
    // argument and value<RunRef>() can read it back.
    qRegisterMetaType<RunRef>("JyxReference<Run>");
    RunSelectionDialog dialog(store, nullptr);
    QSignalSpy deleted(&dialog, &RunSelectionDialog::runDeleted);
    finishBuilding(dialog);
    int const row = dialog.listedRuns().indexOf(b1);
    ASSERT_GE(row, 0);
    EXPECT_EQ(dialog.table()->item(row, RunSelectionDialog::COLUMN_LAP_COUNT)->text(), QStringLiteral("1"));

    // New laps refresh "Lap Count" and "Best Lap".
    QString const bestBefore = dialog.table()->item(row, RunSelectionDialog::COLUMN_BEST_LAP)->text();
    // Lap Count goes from 1 to 4 and the best lap from 63.0 to 55.5 s.
    addLaps(b1, {55.5, 57.0, 58.0});
    b1->callMonitors(QVariant::fromValue(Run::LAPS)); // as the run row reports its timed laps
    // Read straight after the notification without processing events: the row is updated within
    // the monitor call.
    EXPECT_EQ(dialog.table()->item(row, RunSelectionDialog::COLUMN_LAP_COUNT)->text(), QStringLiteral("4"));
    QString const bestAfter = dialog.table()->item(row, RunSelectionDialog::COLUMN_BEST_LAP)->text();
    EXPECT_EQ(bestAfter, formatTimeDeltaWithNull(b1->getBestPreRoundedTime(), false));
    // Guards against a cell that was right by chance; the text must really have changed.
    EXPECT_NE(bestAfter, bestBefore);

    // A renamed run repaints its name; a removed one loses its row.
    b1->setName(QStringLiteral("Morning"));
    EXPECT_EQ(dialog.table()->item(row, RunSelectionDialog::COLUMN_NAME)->text(), QStringLiteral("Morning"));
    // Removing the run reaches the dialog through the run itself, so the row and the list entry go
    // without a rebuild being asked for.
    b1->remove();
    EXPECT_EQ(dialog.table()->rowCount(), 3);
    EXPECT_FALSE(dialog.listedRuns().contains(b1));
    // Stops the test if no signal came, since first() needs an entry.
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.first().first().value<RunRef>(), b1);
}

TEST_F(RunSelectionDialogTest, DeleteKeyAsksThenRemovesTheSelectedRows)
{
    int asked = 0;
    bool answer = false;
    // The lambda refers to the two locals, so setting answer later changes the reply without
    // installing a new question.
    StatePrompts::setDeleteQuestion([&](int count) {
        asked = count;
        return answer;
    });
    RunSelectionDialog dialog(store, nullptr);
    finishBuilding(dialog);
    dialog.table()->clearSelection();
    dialog.table()->selectRow(dialog.listedRuns().indexOf(a1));
    // selectRow() would replace the first selection, so the second row is added through the
    // selection model, which leaves two runs selected.
    dialog.table()->selectionModel()->select(dialog.table()->model()->index(dialog.listedRuns().indexOf(b2), 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);

    QTest::keyClick(dialog.table(), Qt::Key_Delete);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(dialog.table()->rowCount(), 4); // refused: nothing goes

    answer = true;
    // Replaces the selection of both rows, so only a1 is deleted this time and b2 stays.
    dialog.table()->selectRow(dialog.listedRuns().indexOf(a1));
    QTest::keyClick(dialog.table(), Qt::Key_Delete);
    EXPECT_TRUE(a1->isRemoved());
    EXPECT_EQ(toSet(dialog.listedRuns()), (RunSet{a2, b1, b2}));
    EXPECT_EQ(dialog.table()->rowCount(), 3);
}

TEST_F(RunSelectionDialogTest, OkOpensTheSelectionAndTheMenuFollowsIt)
{
    RunSelectionDialog dialog(store, nullptr);
    finishBuilding(dialog);
    dialog.table()->selectRow(dialog.listedRuns().indexOf(b2));

    // The caller owns the menu returned, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(dialog.createContextMenu());
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts.append(action->text());
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Open Session(s)"), QStringLiteral("Download Session(s)"),
                                  QStringLiteral("Export as Jyx file"), QStringLiteral("Delete Session(s)"),
                                  QStringLiteral("Session properties")}));
    // These indexes count separators too, unlike the list of texts above. They fit because no
    // separator stands before the third entry.
    EXPECT_TRUE(menu->actions().at(1)->isEnabled()); // "Download Session(s)"
    EXPECT_TRUE(menu->actions().at(2)->isEnabled()); // a run without owner counts as the user's own
    // So does one imported before logging in, whose owner is stored empty, once the user has logged in.
    JyxSettings::setMostRecentUser(JyxSettings::User(QStringLiteral("me"), QStringLiteral("me"), QStringLiteral("Me"),
                                                     {}, {}, QDateTime::currentDateTimeUtc(), {}));
    b2->setProperty(WithProperties::OWNER_ID, QStringLiteral(""));
    // A second menu is built because the first one was made before the login and the change of
    // owner.
    std::unique_ptr<QMenu> guestMenu(dialog.createContextMenu());
    // Cleared as soon as the menu exists and ahead of the assertion, which could end the test
    // early and leave the user logged in.
    JyxSettings::clearMostRecentUser();
    ASSERT_TRUE(guestMenu);
    EXPECT_TRUE(guestMenu->actions().at(2)->isEnabled());

    QTest::mouseClick(dialog.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // OK both closes the dialog as accepted and makes the selected run the program's open one.
    EXPECT_EQ(state()->getSelectedRunSet(), RunSet{b2});
}

TEST_F(RunSelectionDialogTest, StatusBarCountsInTheEnglishPluralForms)
{
    // The program's English translation, compiled as the program loads it.
    QTranslator english;
    // The folder comes from a macro set by the build. A failed load stops the test, as every text
    // would otherwise stay in its source form.
    ASSERT_TRUE(english.load(QStringLiteral("pellwick_en_GB"), QStringLiteral(PELLWICK_TRANSLATIONS)));
    QCoreApplication::installTranslator(&english);
    {
        RunSelectionDialog dialog(store, nullptr);
        finishBuilding(dialog);
        struct Case
        {
            RunSet selected;
            QString shown;
        };
        // The first case needs the singular for both counts. The second has 3 sessions with 2 + 1
        // + 1 = 4 laps, so two different numbers take the plural.
        for (Case const& c : {
                 Case{{b1}, QStringLiteral("1 new session (1 new lap) selected")},
                 Case{{a1, b1, b2}, QStringLiteral("3 new sessions (4 new laps) selected")},
             }) {
            // The select calls below only add rows, so the previous case's selection has to go
            // first.
            dialog.table()->clearSelection();
            for (RunRef const& run : c.selected)
                dialog.table()->selectionModel()->select(
                    dialog.table()->model()->index(dialog.listedRuns().indexOf(run), 1),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // Makes sure the selection is the intended one, so that a wrong text is not blamed on
            // the counting.
            ASSERT_EQ(dialog.getSelectedRuns(), c.selected);
            EXPECT_EQ(dialog.statusBarWidget()->currentMessage().trimmed(), c.shown);
        }
    }
    // Removed after the dialog's block has ended, so that tests expecting the source texts are not
    // affected.
    QCoreApplication::removeTranslator(&english);
}

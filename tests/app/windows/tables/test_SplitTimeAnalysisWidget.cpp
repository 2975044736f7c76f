// The split-time view: one table per selected run in the selection's order, shared column count
// and widths, run headers, and the hint without a run.

#include "support_OffscreenMessages.h"
#include "support_TablesFixture.h"

#include "windows/tables/SplitTimeAnalysisWidget.h"

#include "widgets/Labels.h"

#include "model/entities/Driver.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <memory>

using namespace pellwick::test;

// Drives a live split-time view through the selection held in `state` and reads the result back
// from the widgets. The tests change the selection, usually call settle() so queued events and
// layouts run, and then compare the stacked run widgets with the runs they made. A check made
// without settle() in between demands that the view has reacted within the call itself.
// hintOnTop(), stackedRuns() and widgetOf() read the view afresh on each call, so they reflect the
// selection of the moment.
class SplitView : public TablesFixture
{
protected:
    void SetUp() override
    {
        TablesFixture::SetUp();
        view = std::make_unique<SplitTimeAnalysisWidget>();
        view->resize(900, 700);
        // Showing the view and settling it completes the first layout, which hintOnTop() and the
        // width checks depend on.
        view->show();
        settle();
    }
    void TearDown() override
    {
        // Destroys the view before the base fixture tears down; left to the member's destructor,
        // it would still be alive during that teardown.
        view.reset();
        TablesFixture::TearDown();
    }

    // childAt() skips hidden children, so this holds only while the hint is visible and nothing
    // else covers the view's centre.
    bool hintOnTop() const
    {
        return view->childAt(view->rect().center()) == view->hintLabel();
    }
    QList<RunRef> stackedRuns() const
    {
        QList<RunRef> runs;
        for (RunSplitTimeAnalysisWidget* widget : view->stackedRunWidgets())
            runs.append(widget->getRun());
        return runs;
    }
    // Gives nullptr for a run that isn't stacked, so check the stack or the pointer before using
    // the result.
    RunSplitTimeAnalysisWidget* widgetOf(RunRef const& run) const
    {
        for (RunSplitTimeAnalysisWidget* widget : view->stackedRunWidgets()) {
            if (widget->getRun() == run)
                return widget;
        }
        return nullptr;
    }

    OffscreenMessages messages;
    std::unique_ptr<SplitTimeAnalysisWidget> view;
};

TEST_F(SplitView, HintCoversTheViewWithoutARun)
{
    EXPECT_TRUE(hintOnTop());
    EXPECT_EQ(view->hintLabel()->text(), QStringLiteral("Please select a session to see split times."));
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Split Times"));

    RunRef const run = makeRun({{30000, 31000}});
    state->selectRun(run);
    settle();
    EXPECT_FALSE(hintOnTop());
    ASSERT_EQ(stackedRuns(), QList<RunRef>{run});
    EXPECT_EQ(widgetOf(run)->table()->rowCount(), 4);

    state->deselectRun(run);
    settle();
    EXPECT_TRUE(hintOnTop());
    EXPECT_TRUE(view->stackedRunWidgets().isEmpty());
}

TEST_F(SplitView, TablesShareTheColumnCountAndWidths)
{
    RunRef const three = makeRun({{30000, 31000, 32000}, {30100, 31100, 32100}}, 0);
    // The last sector is far longer than the others, so its text needs more room; the width check
    // on column 5 rests on that.
    RunRef const five = makeRun({{20000, 21000, 22000, 23000, 3725000}}, 10);
    state->selectRuns({three, five});
    settle();
    RunSplitTimeAnalysisWidget* const a = widgetOf(three);
    RunSplitTimeAnalysisWidget* const b = widgetOf(five);
    ASSERT_TRUE(a && b);
    // Column 0 holds no sector and sector n sits in column n, so five sectors make six columns.
    // The three-sector run is padded to match, leaving its columns 4 and 5 empty.
    EXPECT_EQ(a->columnCount(), 6);
    EXPECT_EQ(b->columnCount(), 6);
    EXPECT_EQ(a->table()->horizontalHeaderItem(5)->text(), QStringLiteral("Sector 5"));
    EXPECT_EQ(a->table()->item(0, 4)->text(), QString());
    EXPECT_EQ(a->table()->item(0, 5)->text(), QString());
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(a->columnWidth(c), b->columnWidth(c)) << "column " << c;
    // The long sector of the second run widened the same column of the first.
    EXPECT_GT(a->columnWidth(5), a->columnWidth(4));

    // A user's resize of Sector 2 in one table is repeated in the other.
    a->table()->horizontalHeader()->resizeSection(2, 173);
    // No settle() precedes this, so the width must be copied during resizeSection() itself.
    EXPECT_EQ(b->columnWidth(2), 173);
    EXPECT_EQ(b->headerFrame()->width(), b->table()->width());

    // Deselecting the five-sector run narrows the rest at once.
    state->deselectRun(five);
    // Three sectors plus the leading column. Only `a` is read from here on, since `b` belongs to
    // the deselected run.
    EXPECT_EQ(a->columnCount(), 4);
    settle();
    EXPECT_EQ(stackedRuns(), QList<RunRef>{three});
}

TEST_F(SplitView, StackFollowsLayoutThenStartAlsoAfterALaterAdd)
{
    auto const alpha = makeLayout("Alpha");
    auto const beta = makeLayout("Beta");
    // Has the earliest start of all (0) yet is expected last, which shows that the layout is
    // compared before the start.
    RunRef const betaEarly = makeRun({{30000}}, 0, beta);
    RunRef const alphaLate = makeRun({{30000}}, 30, alpha);
    RunRef const alphaEarly = makeRun({{30000}}, 10, alpha);
    RunRef const alphaMiddle = makeRun({{30000}}, 20, alpha);
    state->selectRuns({betaEarly, alphaLate, alphaEarly});
    settle();
    EXPECT_EQ(stackedRuns(), (QList<RunRef>{alphaEarly, alphaLate, betaEarly}));
    // Start 20 falls between the stacked 10 and 30, so the new widget has to be inserted, not
    // appended.
    state->selectRun(alphaMiddle);
    settle();
    EXPECT_EQ(stackedRuns(), (QList<RunRef>{alphaEarly, alphaMiddle, alphaLate, betaEarly}));
    EXPECT_EQ(stackedRuns(), state->getSelectedRuns());
}

TEST_F(SplitView, HeaderNamesTheDriverAndFollowsARename)
{
    RunRef const run = makeRun({{30000}});
    state->selectRun(run);
    settle();
    RunSplitTimeAnalysisWidget* const widget = widgetOf(run);
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->driverLabel()->elidedText(), QStringLiteral("Unknown"));
    EXPECT_FALSE(widget->driverIconLabel()->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_FALSE(widget->dateLabel()->elidedText().isEmpty());

    JyxReference<Driver> const driver = store->newDriver();
    driver->setName(QStringLiteral("Ada"));
    run->setDriver(driver);
    settle();
    EXPECT_EQ(widgetOf(run)->driverLabel()->elidedText(), QStringLiteral("Ada"));
    // Read back without settle(), so the label must follow the rename synchronously, unlike the
    // change of driver above.
    driver->setName(QStringLiteral("Ada L."));
    EXPECT_EQ(widgetOf(run)->driverLabel()->elidedText(), QStringLiteral("Ada L."));

    // The run widget is exactly its table plus the 20 px header.
    EXPECT_EQ(widget->maximumHeight(), widget->table()->maximumHeight() + 20);
}

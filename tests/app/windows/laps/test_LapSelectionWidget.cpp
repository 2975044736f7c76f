/*
 * Checks the panel that lists a session widget for each selected run, grouped under labels for
 * their track layouts. The tests change the selection in GlobalState or edit runs and layouts, and
 * the panel has to follow by opening, moving or closing sessions and selecting a best lap where a
 * run has none selected. Which sessions are expanded also depends on how many are open and on the
 * ids kept in JyxUserSettings, so the order of selections matters. Requests from sessions and
 * labels are followed outwards as signals of the panel.
 */
#include "windows/laps/LapSelectionWidget.h"
#include "windows/laps/SessionHeader.h"

#include "support_LapFixture.h"

#include "settings/JyxUserSettings.h"
#include "widgets/Labels.h"
#include "widgets/ListViews.h"

#include <QLayout>
#include <QSignalSpy>
#include <QToolButton>

using pellwick::test::LapFixture;
using pellwick::test::settle;

namespace {

class LapSelectionWidgetTest : public LapFixture
{
protected:
    void SetUp() override
    {
        LapFixture::SetUp();
        alpha = makeLayout(QStringLiteral("Alpha"));
        beta = makeLayout(QStringLiteral("Beta"));
        // Alpha: 12 laps, the fastest (lap 3) hidden; Beta: 3 laps; no layout: 2 laps.
        long12 = makeRun(lapTimes(12, 70.0), alpha, 0);
        // With 60 seconds this lap beats the rest, so a search that overlooked the hidden flag
        // would pick it and fail the best-lap test.
        long12->getLaps().at(2)->setSplitTimes({60 * TD_ONE_SECOND});
        long12->getLaps().at(2)->setHidden(true);
        long12->setName(QStringLiteral("long"));
        onBeta = makeRun({81.0, 80.0, 82.0}, beta, 60);
        onBeta->setName(QStringLiteral("beta"));
        nowhere = makeRun({91.0, 90.5}, {}, 120);
        nowhere->setName(QStringLiteral("nowhere"));
        panel.resize(250, 700);
        panel.show();
    }

    // The run list from top to bottom: "[label]" for a track label, the run's name for a session.
    QStringList runList() const
    {
        QStringList items;
        QLayout* const layout = panel.getScrollableLayout();
        for (int i = 0; i < layout->count(); ++i) {
            // A spacer item has no widget; the casts below then yield null and the item is
            // skipped, as is any other kind of widget.
            QWidget* const widget = layout->itemAt(i)->widget();
            if (auto* label = qobject_cast<TrackLabel*>(widget))
                items.append("[" + label->title() + "]");
            else if (auto* session = qobject_cast<SessionWidget*>(widget))
                items.append(session->getRun()->getName());
        }
        return items;
    }

    // Also false for a run without an open session, so a false result alone does not prove that a
    // session is there and collapsed.
    bool expanded(RunRef const& run) const { return panel.sessionWidget(run) && panel.sessionWidget(run)->isExpanded(); }

    JyxReference<TrackLayout> alpha, beta;
    RunRef long12, onBeta, nowhere;
    // Built together with the fixture, before SetUp() runs, and declared last so that it is
    // destroyed before the runs and layouts above.
    LapSelectionWidget panel{nullptr};
};

} // namespace

TEST_F(LapSelectionWidgetTest, OpensOneSessionPerSelectedRunWithItsBestLap)
{
    EXPECT_TRUE(runList().isEmpty());
    // Attached before the runs are selected, so it counts every lap signal that opening the three
    // sessions causes.
    QSignalSpy lapBatches(state(), &GlobalState::lapSelectionChanged);
    state()->selectRuns({long12, onBeta, nowhere});

    QStringList expected;
    // The expected list follows the order GlobalState gives for the runs. A label is added when
    // its layout first turns up, so runs that share a layout stand under one label.
    for (RunRef const& run : state()->getSelectedRuns()) {
        QString const label = run->getTrackLayout() ? run->getTrackLayout()->getName() : QStringLiteral("Unknown");
        if (!expected.contains("[" + label + "]"))
            expected.append("[" + label + "]");
        expected.append(run->getName());
    }
    EXPECT_EQ(runList(), expected);
    // The group for runs without a layout has an entry of its own in labels(), hence three with
    // two layouts.
    EXPECT_EQ(panel.labels().size(), 3);
    EXPECT_TRUE(expected.contains(QStringLiteral("[Unknown]")));

    // The best non-hidden lap of each run, in one batch.
    EXPECT_EQ(state()->getUnsortedSelectedLaps(),
              LapSet({long12->getLaps().at(0), onBeta->getLaps().at(1), nowhere->getLaps().at(1)}));
    EXPECT_EQ(lapBatches.count(), 1);
}

TEST_F(LapSelectionWidgetTest, KeepsLapsAlreadySelected)
{
    // The slowest lap of the run at 82.0, so it cannot be mistaken for an automatic choice. It is
    // selected before its run is, and opening the session must not add or swap in the 80.0 lap.
    LapRef const chosen = onBeta->getLaps().at(2);
    state()->selectLap(chosen);
    state()->selectRun(onBeta);
    EXPECT_EQ(state()->getSelectedLaps(onBeta), QList<LapRef>({chosen}));
}

TEST_F(LapSelectionWidgetTest, ExpansionIsStoredForOpenSessionsOnly)
{
    // Up to two runs: new sessions open expanded, and nothing is stored.
    state()->selectRuns({long12, onBeta});
    EXPECT_TRUE(expanded(long12));
    EXPECT_TRUE(expanded(onBeta));
    EXPECT_TRUE(JyxUserSettings::getLastExpandedRunIds().isEmpty());

    // The user collapses one session through its header: the sessions expanded now are stored.
    SessionHeader* const header = panel.sessionWidget(onBeta)->form()->sessionHeader;
    // The header goes by the real cursor position when it decides whether the mouse is over its
    // cross, so the cursor is parked far away. The click at (60, 20) also misses the driver icon
    // on the left and therefore toggles.
    QCursor::setPos(QPoint(4000, 4000));
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_FALSE(expanded(onBeta));
    EXPECT_EQ(JyxUserSettings::getLastExpandedRunIds(), QList<int>({long12->getId()}));
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(60, 20));
    QList<int> ids = JyxUserSettings::getLastExpandedRunIds();
    // The order of the stored ids is left open. The expected list relies on the run made first
    // having the smaller id.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, QList<int>({long12->getId(), onBeta->getId()}));

    // Closing a session drops its id.
    state()->deselectRun(onBeta);
    EXPECT_EQ(panel.sessionWidget(onBeta), nullptr);
    EXPECT_EQ(JyxUserSettings::getLastExpandedRunIds(), QList<int>({long12->getId()}));
}

TEST_F(LapSelectionWidgetTest, WithThreeRunsNewSessionsTakeTheStoredState)
{
    // Stored before the runs are selected, since the ids are consulted when a session opens. Three
    // runs exceed the two that open expanded by themselves, so just the listed one is expanded.
    JyxUserSettings::setLastExpandedRunIds({nowhere->getId()});
    state()->selectRuns({long12, onBeta, nowhere});
    EXPECT_TRUE(expanded(nowhere));
    EXPECT_FALSE(expanded(long12));
    EXPECT_FALSE(expanded(onBeta));

    // Sessions already open keep their state when one closes.
    state()->deselectRun(long12);
    EXPECT_TRUE(expanded(nowhere));
    EXPECT_FALSE(expanded(onBeta));
}

// With two sessions open, one more opened on its own (an import, one session added from the
// browser) lists its laps with its best lap selected, though its stored state is collapsed;
// several opened together keep their stored state. A session whose laps are all hidden has no
// lap to select and stays collapsed.
TEST_F(LapSelectionWidgetTest, ASessionOpenedOnItsOwnListsItsSelectedLap)
{
    RunRef const allHidden = makeRun({75.0, 74.0}, beta, 180);
    for (LapRef const& lap : allHidden->getLaps())
        lap->setHidden(true);
    state()->selectRuns({long12, onBeta});
    state()->selectRun(nowhere);
    ASSERT_TRUE(expanded(nowhere));
    SessionWidget* const session = panel.sessionWidget(nowhere);
    ListViewWithLeftAndRightText* const list = session->form()->listLaps;
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->height(), list->totalContentHeight() + 4);
    EXPECT_EQ(state()->getSelectedLaps(nowhere), QList<LapRef>({nowhere->getLaps().at(1)}));
    // value(0) gives an invalid index with row -1 when nothing is selected, so the check fails
    // instead of reading past the end.
    EXPECT_EQ(list->selectionModel()->selectedIndexes().value(0).row(), 1);
    // Expanding a session on the program's own account is not stored; just the user's clicks on a
    // header are.
    EXPECT_TRUE(JyxUserSettings::getLastExpandedRunIds().isEmpty());

    state()->selectRun(allHidden);
    EXPECT_TRUE(state()->getSelectedLaps(allHidden).isEmpty());
    EXPECT_FALSE(expanded(allHidden));

    // Both are closed and then opened together. With no ids stored both are collapsed this time,
    // including the one that opened expanded on its own above.
    state()->deselectRun(nowhere);
    state()->deselectRun(allHidden);
    state()->selectRuns({nowhere, allHidden});
    EXPECT_FALSE(expanded(nowhere));
    EXPECT_FALSE(expanded(allHidden));
}

TEST_F(LapSelectionWidgetTest, LabelsFollowLayoutNamesAndMoves)
{
    RunRef const alsoAlpha = makeRun({75.0}, alpha, 200);
    alsoAlpha->setName(QStringLiteral("late alpha"));
    state()->selectRuns({long12, onBeta, alsoAlpha});
    EXPECT_EQ(runList(), QStringList({"[Alpha]", "long", "late alpha", "[Beta]", "beta"}));

    alpha->setName(QStringLiteral("Aardvark"));
    // The label is looked up by layout, not by name, so it is still found after the rename.
    EXPECT_EQ(panel.labels().value(alpha)->title(), QStringLiteral("Aardvark"));

    // A new start time moves the session within its layout.
    alsoAlpha->setStartTime(long12->getStartTime().addSecs(-3600));
    EXPECT_EQ(runList(), QStringList({"[Aardvark]", "late alpha", "long", "[Beta]", "beta"}));

    // A new layout moves it under that label; a label without sessions goes.
    onBeta->setTrackLayout(alpha);
    EXPECT_EQ(runList(), QStringList({"[Aardvark]", "late alpha", "long", "beta"}));
    EXPECT_FALSE(panel.labels().contains(beta));
    QSignalSpy removeTrack(&panel, &LapSelectionWidget::removeSelectedTrackRequested);
    emit panel.labels().value(alpha)->clicked();
    ASSERT_EQ(removeTrack.count(), 1);
    EXPECT_EQ(removeTrack.at(0).at(0).value<TrackLayoutRef>(), alpha);
}

TEST_F(LapSelectionWidgetTest, ARemovedRunClosesItsSession)
{
    state()->selectRuns({onBeta, nowhere});
    // Turns null when the widget is deleted, so the test can see the deletion without touching
    // freed memory.
    QPointer<SessionWidget> const widget = panel.sessionWidget(nowhere);
    ASSERT_TRUE(widget);
    nowhere->remove();
    EXPECT_EQ(panel.sessionWidget(nowhere), nullptr);
    EXPECT_EQ(runList(), QStringList({"[Beta]", "beta"}));
    // The list drops the session at once, but the widget may be deleted later from the event loop;
    // settle() lets that happen.
    settle();
    EXPECT_TRUE(widget.isNull());
}

TEST_F(LapSelectionWidgetTest, ForwardsSessionRequests)
{
    state()->selectRuns({onBeta});
    QSignalSpy edit(&panel, &LapSelectionWidget::runPropertiesRequested);
    QSignalSpy add(&panel, &LapSelectionWidget::addRunRequested);
    QSignalSpy exportRun(&panel, &LapSelectionWidget::exportRunRequested);
    SessionWidget* const widget = panel.sessionWidget(onBeta);
    // The session's methods are called directly, which tests the forwarding without going through
    // a menu.
    widget->editRun();
    widget->exportRun_triggered(ExportMenu::DASHWARE);
    panel.form()->buttonOpenRun->click();
    ASSERT_EQ(edit.count(), 1);
    EXPECT_EQ(edit.at(0).at(0).value<RunRef>(), onBeta);
    EXPECT_EQ(add.count(), 1);
    ASSERT_EQ(exportRun.count(), 1);
    EXPECT_EQ(exportRun.at(0).at(1).value<ExportMenu::ExportType>(), ExportMenu::DASHWARE);
}

TEST_F(LapSelectionWidgetTest, AsksForTheWidthThatShowsLongTitlesWhole)
{
    JyxReference<TrackLayout> const circuit = makeLayout(QStringLiteral("Kestrel Valley International Circuit"));
    DriverRef const driver = store->newDriver();
    driver->setName(QStringLiteral("Sample Driver With A Long Name"));
    RunRef const run = makeRun({95.0, 96.5}, circuit, 300);
    run->setDriver(driver);
    // Too narrow for the layout name, so the title is cut and the panel has reason to ask for
    // more.
    panel.resize(120, 700);
    QSignalSpy asked(&panel, &LapSelectionWidget::widthWanted);
    state()->selectRuns({run});
    settle();
    ASSERT_FALSE(asked.isEmpty());
    // The last request counts, since the wanted width can change while the session is being set
    // up.
    EXPECT_EQ(asked.last().first().toInt(), panel.wantedWidth());
    TrackLabel* const label = panel.labels().value(circuit);
    ASSERT_TRUE(label);
    EXPECT_NE(label->displayedTitle(), label->title()); // cut at 120 pixels

    panel.resize(panel.wantedWidth(), 700);
    settle();
    EXPECT_EQ(label->displayedTitle(), label->title());
    SessionHeader* const header = panel.sessionWidget(run)->findChild<SessionHeader*>();
    ASSERT_TRUE(header);
    EXPECT_GE(header->width(), header->sizeHint().width());

    // A longer layout name asks again.
    int const before = panel.wantedWidth();
    circuit->setName(circuit->getName() + QStringLiteral(" North Loop"));
    // There is no settle() after the rename, so the request has to come during setName(). An older
    // one would carry no more than the width noted before.
    EXPECT_GT(asked.last().first().toInt(), before);
}

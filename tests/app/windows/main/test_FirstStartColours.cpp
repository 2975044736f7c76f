// The very first start as the program makes it: the main window exists, start-up selects the
// sample run's best and second-best laps at once, and the window's restore of the saved selection
// then selects the same laps again, coloured anew in their order. Every view draws each lap in
// the one colour the lap has: the lap panel's swatch, the graphs' curves and the current values'
// bars.

#include "support_MainWindowFixture.h"

#include "startup/Startup.h"
#include "windows/laps/LapModel.h"
#include "windows/laps/LapSelectionWidget.h"
#include "windows/laps/SessionWidget.h"
#include "windows/tables/CurrentValuesWidget.h"
#include "windows/tables/TableStyles.h"

#include "plots/channel/ChannelPlot.h"
#include "plots/graphs/GraphsWidget.h"
#include "plots/base/JyxGraph.h"
#include "widgets/ListViews.h"

#include <QTableWidget>
#include <QTest>

using namespace pellwick::test;

namespace {

class FirstStartColours : public MainWindowFixture
{
protected:
    static bool sameHue(QColor const& a, QColor const& b)
    {
        int const difference = std::abs(a.hsvHue() - b.hsvHue());
        return std::min(difference, 360 - difference) <= 12;
    }
};

TEST_F(FirstStartColours, EveryViewDrawsEachLapInItsOneColour)
{
    OffscreenMessages messages;
    // Lap 3 is the best and lap 2 the second best: start-up selects them best first, the restore
    // in the order of the laps, so each of the two hands each lap another colour.
    ChannelRef const speed = channel(Channel::TYPE_SPEED);
    ChannelRef const distance = channel(Channel::TYPE_DISTANCE);
    RunRef const run = makeRun({{70000}, {66000}, {65000}});
    run->setName(QStringLiteral("sampledata1"));
    record(run, speed, [](double t) { return 20 + std::fmod(t, 7); }, 201);
    record(run, distance, [](double t) { return 25 * t; }, 201);

    // As the program does it: the window is made and shown and the laps selected before the
    // event loop runs the window's restore.
    JyxReference<Store> storeRef = store;
    TestWindow window(storeRef, MainWindowViews::standard());
    window.resize(1400, 900);
    window.show();
    Startup::selectFirstStartLaps(*state, *store);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (int i = 0; i < 4; ++i)
        settle();

    QList<LapRef> const laps = state->getSelectedLaps();
    ASSERT_EQ(laps.size(), 2);
    ASSERT_EQ(laps.at(0), run->getLapAt(1));
    ASSERT_EQ(laps.at(1), run->getLapAt(2));
    ASSERT_FALSE(sameHue(laps.at(0)->getColor(), laps.at(1)->getColor()));

    auto* values = window.findChild<CurrentValuesWidget*>();
    ASSERT_TRUE(values);
    QList<GraphsWidget*> const layouts = window.findChildren<GraphsWidget*>();
    GraphsWidget* graphs = nullptr;
    for (GraphsWidget* layout : layouts)
        if (layout->isVisible())
            graphs = layout;
    ASSERT_TRUE(graphs);
    SessionWidget* session = window.findChild<SessionWidget*>();
    ASSERT_TRUE(session);
    ListViewWithLeftAndRightText* list = session->form()->listLaps;
    QImage const panel = list->viewport()->grab().toImage();
    ChannelList const shown = graphs->getShownViews().getChannels().values();
    ASSERT_FALSE(shown.isEmpty());

    for (int c = 0; c < laps.size(); ++c) {
        LapRef const& lap = laps.at(c);
        SCOPED_TRACE(lap->getLapNumberInRun());
        QColor const colour = lap->getColor();

        // The current values: the bars of the lap's column.
        QTableWidget* const table = values->table();
        ASSERT_GT(table->rowCount(), 1);
        for (int row : {0, 1}) {
            ASSERT_TRUE(table->item(row, c));
            EXPECT_EQ(table->item(row, c)->data(TableRoles::BAR_COLOR).value<QColor>(), lap->getSemiTransparentColor())
                << "row " << row;
        }

        // The graphs: the lap's curve in every row and its cursor line.
        for (ChannelRef const& channel : shown) {
            ChannelPlot* const row = graphs->getPlot()->getPlot(channel);
            ASSERT_TRUE(row);
            JyxGraph* const curve = row->getPlottables().value(graphs->getShownViews().getView(lap, channel)).graph;
            ASSERT_TRUE(curve);
            EXPECT_TRUE(sameHue(curve->pen().color(), colour))
                << curve->pen().color().name().toStdString() << " for " << colour.name().toStdString();
        }
        unsigned int const id = graphs->getLapCursorIds().value(lap);
        EXPECT_EQ(graphs->getPlot()->getCursor(id).line->pen().color(), colour);

        // The lap panel: the swatch drawn at the right of the lap's row.
        int row = -1;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, 0).data(LapModel::LapRole).value<LapRef>() == lap)
                row = r;
        ASSERT_GE(row, 0);
        QPoint const swatch = list->getRightIconRect(list->model()->index(row, 0)).center();
        QColor const drawn = panel.pixelColor(swatch);
        EXPECT_TRUE(sameHue(drawn, colour)) << drawn.name().toStdString() << " for " << colour.name().toStdString();
    }
}

} // namespace

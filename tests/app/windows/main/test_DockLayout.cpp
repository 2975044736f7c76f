// The docks beside the graphs in a window of 1600 x 1000: their widths are the user's, whatever
// the number of laps chosen, closing one of them, and a restart.

#include "support_MainWindowFixture.h"

#include "windows/main/JyxDockWidget.h"
#include "windows/tables/CurrentValuesWidget.h"
#include "widgets/TableHost.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <cmath>

using namespace pellwick::test;

namespace {

// The widths of the graphs and of the docks, left to right (0: hidden).
struct Widths
{
    int lapPanel;
    int graphs;
    int currentValues;
    int map;
    int video;
    bool operator==(Widths const& other) const
    {
        return lapPanel == other.lapPanel && graphs == other.graphs && currentValues == other.currentValues
               && map == other.map && video == other.video;
    }
};

void PrintTo(Widths const& w, std::ostream* out)
{
    *out << "lap panel " << w.lapPanel << ", graphs " << w.graphs << ", current values " << w.currentValues
         << ", map " << w.map << ", video " << w.video;
}

class DockLayoutTest : public MainWindowFixture
{
protected:
    // A stint of 34 laps of about 60 s, recording speed and distance.
    RunRef makeStint()
    {
        ChannelRef const speed = channel(Channel::TYPE_SPEED);
        ChannelRef const distance = channel(Channel::TYPE_DISTANCE);
        QList<QList<qint64>> splits;
        for (int i = 0; i < 34; ++i)
            splits.append({60000 + 37 * ((i * 7) % 5)});
        RunRef const run = makeRun(splits);
        record(run, speed, [](double t) { return 30 + 10 * std::sin(t / 5); }, 34 * 61.0);
        record(run, distance, [](double t) { return 30 * t; }, 34 * 61.0);
        return run;
    }

    static Widths widths(MainDockingWindow const& window)
    {
        auto shown = [](QWidget const* dock) { return dock->isVisible() ? dock->width() : 0; };
        return {shown(window.lapSelectionDock()), window.centralView()->width(), shown(window.currentValuesDock()),
                shown(window.mapDock()), shown(window.videoDock())};
    }
};

// 2, 10, 34 laps and back to 2: every width stays. With 34 laps, closing the current values leaves
// the graphs their width and the other docks theirs; opening it again brings back its own.
TEST_F(DockLayoutTest, TheWidthsStayWhateverTheNumberOfLaps)
{
    OffscreenMessages messages;
    RunRef const stint = makeStint();
    auto window = showStandardWindow();
    Widths const before = widths(*window);
    ASSERT_GT(before.graphs, 800);
    ASSERT_GT(before.currentValues, 0);
    for (int laps : {2, 10, 34, 2, 34}) {
        SCOPED_TRACE(laps);
        chooseFirstLaps(stint, laps);
        EXPECT_EQ(widths(*window), before);
    }

    window->currentValuesToggle()->trigger();
    settleViews();
    Widths closed = before;
    closed.currentValues = 0;
    EXPECT_EQ(widths(*window), closed);
    window->currentValuesToggle()->trigger();
    settleViews();
    EXPECT_EQ(widths(*window), before);
}

// The widths the user gave the docks (by their separators) are the ones a restart shows, with the
// 34 laps chosen when the window closed chosen again.
TEST_F(DockLayoutTest, ARestartShowsTheWidthsTheUserGave)
{
    OffscreenMessages messages;
    RunRef const stint = makeStint();
    Widths chosen;
    {
        auto window = showStandardWindow();
        chooseFirstLaps(stint, 2);
        window->resizeDocks({window->lapSelectionDock(), window->currentValuesDock()}, {300, 520}, Qt::Horizontal);
        settleViews();
        chosen = widths(*window);
        ASSERT_EQ(chosen.lapPanel, 300);
        ASSERT_EQ(chosen.currentValues, 520);
        chooseFirstLaps(stint, 34);
        EXPECT_EQ(widths(*window), chosen);
        window->close();
    }
    auto window = showStandardWindow();
    ASSERT_EQ(state->getSelectedLaps().size(), 34);
    EXPECT_EQ(widths(*window), chosen);
}

// A first start (no layout of the user's) with two laps chosen, as with the sample session: the
// current values open showing both laps and their difference whole. Choosing more laps changes no
// width from then on; the table scrolls.
TEST_F(DockLayoutTest, AFirstStartShowsTheColumnsOfTheLapsChosen)
{
    OffscreenMessages messages;
    RunRef const stint = makeStint();
    chooseFirstLaps(stint, 2);
    auto window = showStandardWindow();
    auto* values = window->currentValuesDock()->findChild<CurrentValuesWidget*>();
    ASSERT_NE(values, nullptr);
    QTableWidget const* table = values->table();
    ASSERT_EQ(table->columnCount(), 3);
    EXPECT_LE(widthForAllColumns(table), table->width());
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
    Widths const shown = widths(*window);
    // The dock takes at most half the window.
    EXPECT_LE(shown.currentValues, 800);
    EXPECT_GT(shown.graphs, 500);

    for (int laps : {10, 34, 2}) {
        SCOPED_TRACE(laps);
        chooseFirstLaps(stint, laps);
        EXPECT_EQ(widths(*window), shown);
    }
}

} // namespace

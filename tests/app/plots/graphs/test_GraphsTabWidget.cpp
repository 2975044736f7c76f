// The graph tabs: the first start, the New Layout tab up to eight layouts, closing and the
// settings groups it leaves, names, the tab-bar filters, and construction leaving the stored
// groups as they were.

#include "graphs/support_GraphsFixture.h"

#include "plots/graphs/GraphsTabWidget.h"
#include "settings/settingnames.h"

#include <QStyle>
#include <QTabBar>
#include <QWheelEvent>

#include <cmath>

using namespace pellwick::test;

namespace {

// Runs a real GraphsTabWidget on the fixture's store and checks two things together: the tabs it
// shows and the GraphSettings_N groups it leaves in the user settings. Tests open the widget with
// openTabs, add layouts by selecting the tab after the last one, and read the result back through
// storedGroups and storedName. Changes are saved on a later pass of the event loop, so settle has
// to run between an action and a check of the settings. The last test renders the widget and
// counts pixels instead.
class GraphTabs : public GraphsFixture
{
protected:
    // The widget was built on the fixture's store, so it goes before the fixture tears down.
    void TearDown() override
    {
        tabs.reset();
        GraphsFixture::TearDown();
    }

    // The assignment builds the new widget before it destroys an old one. A test that reopens the
    // tabs therefore resets them first, or two widgets would exist on the same settings for a
    // moment.
    void openTabs()
    {
        tabs = std::make_unique<GraphsTabWidget>(store, nullptr, nullptr, nullptr);
        tabs->resize(360, 300);
        tabs->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tabs.get()));
        settle();
    }

    // Selects the New Layout tab until there are that many layouts.
    void growTo(int layouts)
    {
        // The New Layout tab sits right after the last layout, so its index equals the layout
        // count: with 2 layouts, selecting index 2 makes the third. Do not ask for more than 8,
        // because the New Layout tab is gone by then and the loop would not end.
        while (tabs->getGraphCount() < layouts) {
            tabs->setCurrentIndex(tabs->getGraphCount());
            settle();
        }
    }

    static QStringList storedGroups()
    {
        JyxUserSettings settings;
        QStringList groups;
        for (QString const& group : settings.childGroups())
            if (group.startsWith(QStringLiteral("GraphSettings")))
                groups.append(group);
        // Text order equals number order here, since eight layouts need only the digits 0 to 7.
        groups.sort();
        return groups;
    }

    // A missing key also reads as an empty string, so an empty result does not prove that a name
    // was stored.
    static QString storedName(int index)
    {
        JyxUserSettings settings;
        return settings.value(QStringLiteral("GraphSettings_%1/Name").arg(index)).toString();
    }

    // The style decides which side of a tab holds the close button, so the side is asked for
    // rather than assumed. The result is null for a tab without a button.
    QWidget* closeButtonOf(int index) const
    {
        QTabBar* bar = tabs->tabBar();
        auto const side = static_cast<QTabBar::ButtonPosition>(
            bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
        return bar->tabButton(index, side);
    }

    std::unique_ptr<GraphsTabWidget> tabs;
};

} // namespace

TEST_F(GraphTabs, AFirstStartShowsOneLayoutAndTheNewLayoutTabWithoutCloseButton)
{
    openTabs();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Layout 1"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("New Layout"));
    // The tab data tells the two kinds of tab apart: 2 on a layout, 1 on New Layout.
    EXPECT_EQ(tabs->tabBar()->tabData(0).toInt(), 2);
    EXPECT_EQ(tabs->tabBar()->tabData(1).toInt(), 1);
    EXPECT_FALSE(tabs->tabsClosable());
    EXPECT_EQ(closeButtonOf(0), nullptr);
    EXPECT_EQ(storedGroups(), QStringList({"GraphSettings_0"}));
}

TEST_F(GraphTabs, NewLayoutAddsLayoutsUpToEight)
{
    openTabs();
    growTo(3);
    // With three layouts, index 3 is the New Layout tab. The fourth layout takes over that index
    // and stays current, while New Layout moves on to 4.
    tabs->setCurrentIndex(3);
    settle();
    EXPECT_EQ(tabs->getGraphCount(), 4);
    EXPECT_EQ(tabs->currentIndex(), 3);
    EXPECT_EQ(tabs->tabText(3), QStringLiteral("Layout 4"));
    EXPECT_EQ(tabs->tabText(4), QStringLiteral("New Layout"));
    EXPECT_EQ(JyxUserSettings::getCurrentGraphTabIndex(), 3);
    // Only the current tab has a close button.
    EXPECT_TRUE(tabs->tabsClosable());
    EXPECT_NE(closeButtonOf(3), nullptr);
    EXPECT_EQ(closeButtonOf(2), nullptr);
    tabs->setCurrentIndex(1);
    settle();
    EXPECT_NE(closeButtonOf(1), nullptr);
    EXPECT_EQ(closeButtonOf(3), nullptr);

    growTo(8);
    EXPECT_EQ(tabs->count(), 8) << "the eighth layout removes the New Layout tab";
    EXPECT_EQ(tabs->getLastWidgetObjectName(), QStringLiteral("GraphsWidget"));
    // The layout added last is current, so one request is enough to close it. The count stays 8
    // because seven layouts and the returned New Layout tab make eight again.
    tabs->handleTabCloseRequested(7);
    settle();
    EXPECT_EQ(tabs->count(), 8);
    EXPECT_EQ(tabs->tabText(7), QStringLiteral("New Layout"));
}

TEST_F(GraphTabs, ClosingSelectsTheLeftNeighbourAndShiftsTheGroupsDown)
{
    struct Case
    {
        int layouts;
        int closed;
        // The index expected after closing: the left neighbour, or 0 when the first layout goes
        // and has none.
        int current;
    };
    for (Case const& c : {Case{4, 2, 1}, Case{3, 0, 0}, Case{3, 1, 0}}) {
        // Layouts in the tens, closed index in the units: closing 2 of 4 is traced as 42.
        SCOPED_TRACE(c.layouts * 10 + c.closed);
        // Without this, a round would start with the layouts the round before it stored.
        JyxUserSettings::clearGraphTabSettings();
        openTabs();
        growTo(c.layouts);
        for (int i = 0; i < c.layouts; ++i)
            tabs->renameTab(i, QStringLiteral("L%1").arg(i));
        settle();
        // A close request for another tab only selects it.
        tabs->handleTabCloseRequested(c.closed);
        EXPECT_EQ(tabs->getGraphCount(), c.layouts);
        // The tab is current now, so the same request closes it. The cases leave out the last
        // layout, which growTo makes current and which the first request would already close.
        tabs->handleTabCloseRequested(c.closed);
        settle();
        EXPECT_EQ(tabs->getGraphCount(), c.layouts - 1);
        EXPECT_EQ(tabs->currentIndex(), c.current);
        // The groups stay numbered from 0 without a gap. Closing 2 of 4 leaves groups 0 to 2,
        // holding L0, L1 and L3.
        QStringList expected;
        for (int i = 0; i < c.layouts - 1; ++i)
            expected.append(QStringLiteral("GraphSettings_%1").arg(i));
        EXPECT_EQ(storedGroups(), expected);
        // The later layouts moved down by one.
        for (int i = 0; i < c.layouts - 1; ++i)
            EXPECT_EQ(storedName(i), QStringLiteral("L%1").arg(i < c.closed ? i : i + 1));
        // The New Layout tab is never closed.
        tabs->handleTabCloseRequested(tabs->getGraphCount());
        EXPECT_EQ(tabs->getGraphCount(), c.layouts - 1);
        tabs.reset();
        settle();
    }
}

TEST_F(GraphTabs, NamesAreKeptUpTo255CharactersAndRestored)
{
    openTabs();
    growTo(2);
    tabs->renameTab(1, QString(300, QLatin1Char('n')));
    tabs->renameTab(0, QString());
    settle();
    EXPECT_EQ(storedName(1), QString(255, QLatin1Char('n')));
    // With the old widget gone, the names below can only come from the settings.
    tabs.reset();
    openTabs();
    EXPECT_EQ(tabs->tabText(1), QString(255, QLatin1Char('n')));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Layout 1")) << "an empty name shows the default";
    // The default is only displayed; the layout's own name stays empty.
    EXPECT_EQ(tabs->getGraphWidgetFromTabIndex(0)->getName(), QString());
}

TEST_F(GraphTabs, RightClicksAreSwallowedAndTheWheelStopsAtTheLastLayout)
{
    openTabs();
    growTo(3);
    tabs->setCurrentIndex(0);
    settle();
    QTabBar* bar = tabs->tabBar();
    // The click lands on tab 2 while tab 0 is current, so a selection by it would show.
    QTest::mouseClick(bar, Qt::RightButton, Qt::NoModifier, bar->tabRect(2).center());
    settle();
    EXPECT_EQ(tabs->currentIndex(), 0);

    // Two steps reach the last layout from index 0. The others push against the New Layout tab,
    // whose selection would add a layout.
    for (int i = 0; i < 6; ++i) {
        QPoint const at = bar->tabRect(0).center();
        QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &wheel);
        settle();
    }
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(tabs->getGraphCount(), 3) << "scrolling never creates a layout";
}

TEST_F(GraphTabs, ConstructionLeavesFiveStoredGroupsUnchanged)
{
    RunRef const run = makeRun({30});
    {
        JyxUserSettings settings;
        for (int i = 0; i < 5; ++i) {
            settings.beginGroup(QStringLiteral("GraphSettings_%1").arg(i));
            // The values differ between groups, so settings that are mixed up or replaced by
            // defaults show up in the comparison. Only group 1 is in time mode, for example, and
            // only group 2 has its delta off.
            settings.setValue(GRAPHS_VALUES, i % 2 == 0);
            settings.setValue(GRAPHS_ZERO_ORIGINS, i == 3);
            settings.setValue(GRAPHS_TIME_MODE, i == 1);
            settings.setValue(GRAPHS_STRETCH, true);
            settings.setValue(GRAPHS_DELTA, i != 2);
            settings.setValue(GRAPHS_SELECT_MODE, false);
            settings.setValue(GRAPHS_SHOW_SPLITS, true);
            settings.setValue(GRAPHS_SELECTED_CHANNELS, QVariantList({i % 2 ? rpm->getId() : speed->getId()}));
            settings.setValue(GRAPHS_CHANNEL_PRIORITY, QVariantList({rpm->getId()}));
            settings.setValue(GRAPHS_TAB_NAME, QStringLiteral("Tab %1").arg(i));
            settings.endGroup();
        }
        settings.setValue(GRAPHS_CURRENT_TAB_INDEX, 42);
    }
    // Maps full keys such as GraphSettings_3/Name to their values, so a key that is added, lost or
    // changed makes two snapshots unequal.
    auto snapshot = [] {
        JyxUserSettings settings;
        QMap<QString, QVariant> values;
        for (QString const& key : settings.allKeys())
            if (key.startsWith(QStringLiteral("GraphSettings")))
                values.insert(key, settings.value(key));
        return values;
    };
    QMap<QString, QVariant> const before = snapshot();
    openTabs();
    EXPECT_EQ(tabs->getGraphCount(), 5);
    EXPECT_EQ(tabs->currentIndex(), 4) << "a stored index beyond the layouts selects the last";
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Tab 1"));
    EXPECT_EQ(snapshot(), before);

    // Later changes save once per pass of the event loop.
    int saves = 0;
    // With the groups cleared, whatever is found afterwards was written by a later save.
    JyxUserSettings::clearGraphTabSettings();
    GraphsWidget* layout = tabs->getGraphWidgetFromTabIndex(4);
    layout->setName(QStringLiteral("A"));
    layout->setName(QStringLiteral("B"));
    saves = storedGroups().size();
    EXPECT_EQ(saves, 0) << "not saved at once";
    settle();
    // Only layout 4 changed, yet all five groups return: a save writes every layout.
    EXPECT_EQ(storedGroups().size(), 5);
    EXPECT_EQ(storedName(4), QStringLiteral("B"));
}

TEST_F(GraphTabs, TwoLapsOfThreeChannelsWithTheirDeltaDrawnDark)
{
    ChannelRef const temperature = store->createChannel(Channel::TYPE_TEMPERATURE);
    RunRef const run = makeRun({30, 32});
    // The 62 seconds cover both laps, 30 + 32.
    record(run, temperature, [](double t) { return 80 + 10 * std::sin(t / 3); }, 62);
    openTabs();
    tabs->resize(900, 700);
    GraphsWidget* layout = tabs->getGraphWidgetFromTabIndex(0);
    layout->getChannelButton()->selectChannels({speed, rpm, temperature}, true);
    select(run->getLaps());
    settle();
    ASSERT_EQ(layout->getPlot()->getPlots(false).size(), 4) << "three channels and the deltas";

    QImage const image = tabs->grab().toImage();
    // Looked at by hand when PELLWICK_SCREENSHOTS names a folder.
    QString const folder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
    if (!folder.isEmpty())
        image.save(folder + QStringLiteral("/graphs-tabs.png"));
    // Lap colours come from the selection; the curves show them lightened under the dark scheme.
    int const firstHue = run->getLapAt(0)->getColor().hsvHue();
    int const secondHue = run->getLapAt(1)->getColor().hsvHue();
    // Each lap accepts hues less than 20 away from its own. With more than 40 between the two, no
    // pixel can count for both.
    ASSERT_GT(std::abs(firstHue - secondHue), 40);
    // The picture is of the whole tab widget, so the plot's corner is mapped into its coordinates.
    QRect const plotArea(layout->getPlot()->mapTo(tabs.get(), QPoint(0, 0)), layout->getPlot()->size());
    int dark = 0;
    int first = 0;
    int second = 0;
    for (int y = plotArea.top(); y < plotArea.bottom(); y += 2)
        for (int x = plotArea.left(); x < plotArea.right(); x += 2) {
            QColor const c = image.pixelColor(x, y);
            dark += c.lightness() < 60;
            // Leaves out greys and the dark background. Grey has the hue -1, which would otherwise
            // pass as close to a red lap's hue.
            bool const coloured = c.hsvSaturation() > 80 && c.value() > 80;
            first += coloured && std::abs(c.hsvHue() - firstHue) < 20;
            second += coloured && std::abs(c.hsvHue() - secondHue) < 20;
        }
    // Matches the loops' step of 2 in both directions: a plot of 600 by 400 gives 300 * 200 =
    // 60000 samples.
    int const samples = (plotArea.width() / 2) * (plotArea.height() / 2);
    EXPECT_GT(dark, samples / 2) << "the dark scheme's background";
    EXPECT_GT(first, 50) << "the first lap's curves";
    EXPECT_GT(second, 50) << "the second lap's curves";
}

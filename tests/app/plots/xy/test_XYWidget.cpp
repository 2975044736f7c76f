// The XY plot over the shared selection: the channel choice and its settings, the "On Power"
// filter and its fallback, the sampled pairs, axis ranges, colours under both schemes (pixels),
// the context menu and the graphs' lifetime across recolours.

#include "AddressOrder.h"
#include "support_LapsFixture.h"
#include "support_PlotFixtures.h"

#include "plots/base/JyxPlot.h"
#include "plots/channel/ChannelButton.h"
#include "plots/xy/XYWidget.h"
#include "settings/JyxUserSettings.h"

#include "model/views/IncreasingFilterDataView.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace pellwick::test {
namespace {

// Tests write to this group before open() and read it back later; it has to be the group the
// widget itself uses, or the stored choices would have no effect.
QString const GROUP = QStringLiteral("XYPlotSettings_0");

// Channels, recordings and settings can be prepared before open(), and a test may destroy the
// widget and open another on the same store and settings file to see what a new one picks up.
class XYWidgetTest : public LapsFixture
{
protected:
    void TearDown() override
    {
        // The widget goes first because the base teardown changes the selection and the scheme,
        // then closes and releases the store the widget was built on.
        widget.reset();
        LapsFixture::TearDown();
    }

    // The assertion leaves this function alone: if the window is not exposed, the failure is
    // recorded but the calling test continues.
    void open()
    {
        widget = std::make_unique<XYWidget>(store);
        widget->resize(500, 400);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        settle();
    }

    // A run with rising RPM and speed over its laps (a lap every 10 s).
    RunRef drivenRun(int laps, ChannelRef const& rpm, ChannelRef const& speed)
    {
        // A null channel is left unrecorded, which is how a run without RPM is made. Over two laps
        // RPM climbs from 3000 to 5000 without a break, while speed climbs from 20 to nearly 70 in
        // each lap and falls back to 20 when the next one starts.
        RunRef const run = makeRun(laps);
        double const seconds = laps * 10.0;
        if (rpm)
            record(run, rpm, [](double t) { return 3000 + 100 * t; }, seconds);
        if (speed)
            record(run, speed, [](double t) { return 20 + std::fmod(t, 10) * 5; }, seconds);
        return run;
    }

    std::unique_ptr<XYWidget> widget;
};

TEST_F(XYWidgetTest, FirstStartChoosesFirstRpmByNameAndFirstSpeedAndStoresBoth)
{
    ChannelRef const rpm = channel(Channel::TYPE_RPM, QStringLiteral("Revs"));
    ChannelRef const engine = channel(Channel::TYPE_RPM, QStringLiteral("Engine"));
    ChannelRef const speed = channel(Channel::TYPE_SPEED);
    RunRef const run = drivenRun(2, rpm, speed);
    record(run, engine, [](double t) { return 4000 + t; }, 20);
    open();
    select(run->getLaps());

    // Revs was created first, yet Engine is expected: the name decides between the two RPM
    // channels, not the order of creation.
    EXPECT_EQ(widget->getVerticalChannelButton()->getSelectedChannel(), engine);
    EXPECT_EQ(widget->getHorizontalChannelButton()->getSelectedChannel(), speed);
    EXPECT_EQ(JyxUserSettings::getXYPlotYChannelId(GROUP), engine->getId());
    EXPECT_EQ(JyxUserSettings::getXYPlotXChannelId(GROUP), speed->getId());
    EXPECT_TRUE(widget->isShowingPlot());
    EXPECT_EQ(widget->getLapViews().size(), 2);
}

// The laps are drawn in selection order, the last on top, whatever their addresses.
TEST_F(XYWidgetTest, GraphsAreDrawnInSelectionOrder)
{
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    ChannelRef const speed = channel(Channel::TYPE_SPEED);
    RunRef const one = drivenRun(1, rpm, speed);
    RunRef const other = drivenRun(1, rpm, speed);
    auto const [first, second] = higherAddressFirst(one->getLaps().at(0), other->getLaps().at(0));
    QDateTime const start(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    // The start times put first an hour ahead of second, while select() below is handed them the
    // other way round. Graph 0 must therefore follow the start time, not the order of the
    // argument.
    first->getRun()->setStartTime(start);
    second->getRun()->setStartTime(start.addSecs(3600));
    open();
    select({second, first});
    ASSERT_EQ(widget->getPlot()->graphCount(), 2);
    EXPECT_EQ(widget->getPlot()->graph(0), widget->getGraph(first));
    EXPECT_EQ(widget->getPlot()->graph(1), widget->getGraph(second));
}

TEST_F(XYWidgetTest, StoredChannelsAreChosenAndADeletedOneGivesBothDefaults)
{
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    ChannelRef const speed = channel(Channel::TYPE_SPEED);
    ChannelRef const throttle = channel(Channel::TYPE_THROTTLE_POSITION);
    RunRef const run = drivenRun(1, rpm, speed);
    record(run, throttle, [](double t) { return t; }, 10);
    state->selectRun(run);

    JyxUserSettings::setXYPlotXChannelId(GROUP, throttle->getId());
    JyxUserSettings::setXYPlotYChannelId(GROUP, speed->getId());
    open();
    EXPECT_EQ(widget->getHorizontalChannelButton()->getSelectedChannel(), throttle);
    EXPECT_EQ(widget->getVerticalChannelButton()->getSelectedChannel(), speed);
    widget.reset();

    // No channel made here is meant to have this id. The Y id last stored by the test still names
    // speed, yet the vertical axis is expected to return to RPM: one id that cannot be resolved
    // discards both choices.
    JyxUserSettings::setXYPlotXChannelId(GROUP, 987654);
    open();
    EXPECT_EQ(widget->getHorizontalChannelButton()->getSelectedChannel(), speed);
    EXPECT_EQ(widget->getVerticalChannelButton()->getSelectedChannel(), rpm);
}

TEST_F(XYWidgetTest, OnPowerWithoutRpmSwitchesItselfOffInOneRebuild)
{
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    ChannelRef const speed = channel(Channel::TYPE_SPEED);
    ChannelRef const throttle = channel(Channel::TYPE_THROTTLE_POSITION);
    RunRef const withRpm = drivenRun(2, rpm, speed);
    // These laps have both plotted channels but no RPM, so they can be drawn, though not filtered.
    RunRef const without = drivenRun(2, ChannelRef(), speed);
    record(withRpm, throttle, [](double t) { return t; }, 20);
    record(without, throttle, [](double t) { return t; }, 20);
    JyxUserSettings::setXYPlotXChannelId(GROUP, speed->getId());
    JyxUserSettings::setXYPlotYChannelId(GROUP, throttle->getId());
    JyxUserSettings::setXYPlotOnPower(GROUP, true);
    open();
    ASSERT_TRUE(widget->getOnPowerAction()->isChecked());

    select(withRpm->getLaps());
    for (JyxReference<XYView> const& view : widget->getLapViews())
        EXPECT_TRUE(view->horizontalView.dynamicCast<IncreasingFilterDataView>());

    // The counter is compared around one select(), in which the widget also unchecks its own
    // action and stores the setting. If either of these set off a further rebuild, the difference
    // would be 2.
    int const before = widget->getConfigureCount();
    select(withRpm->getLaps() + without->getLaps());
    EXPECT_EQ(widget->getConfigureCount() - before, 1);
    EXPECT_FALSE(widget->getOnPowerAction()->isChecked());
    EXPECT_FALSE(JyxUserSettings::isXYPlotOnPower(GROUP));
    // Two laps come from each run, and the filter must be gone from all four: the laps that do
    // have RPM are not left filtered beside the others.
    ASSERT_EQ(widget->getLapViews().size(), 4);
    for (JyxReference<XYView> const& view : widget->getLapViews()) {
        EXPECT_FALSE(view->horizontalView.dynamicCast<IncreasingFilterDataView>());
        EXPECT_FALSE(view->verticalView.dynamicCast<IncreasingFilterDataView>());
    }
}

TEST_F(XYWidgetTest, CommonValuesStepFromMinToBelowMax)
{
    // The maximum itself is left out, so 1 is missing from the result; an empty or reversed range
    // gives no values at all.
    EXPECT_EQ(XYView::getCommonValues(0, 1, 0.25), QVector<double>({0, 0.25, 0.5, 0.75}));
    EXPECT_TRUE(XYView::getCommonValues(5, 5, 1).isEmpty());
    EXPECT_TRUE(XYView::getCommonValues(6, 5, 1).isEmpty());
    // Summed in floating point: the thousandth step lands a hair below 100 and counts.
    QVector<double> const thousand = XYView::getCommonValues(0, 100, 0.1);
    // Computing each position as index times step would change this: 1000 * 0.1 is exactly 100,
    // which is not below the maximum, and 1000 values would remain. The point count in the next
    // test depends on the same sum.
    EXPECT_EQ(thousand.size(), 1001);
    EXPECT_LT(thousand.last(), 100);
}

TEST_F(XYWidgetTest, OnlyNaNPairsAreDroppedAndEverySampledPairIsDrawn)
{
    open();
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    RunRef const run = drivenRun(1, rpm, ChannelRef());
    LapRef const lap = run->getLaps().first();
    // 1001 positions 0, 0.1, ... up to a hair below 100: NaN at the first and at the last; 0
    // elsewhere is a value.
    auto const horizontal = JyxReference<SeriesView>(
        new SeriesView([](double x) { return x < 0.05 || x > 99.95 ? std::nan("") : 0.0 * x; }));
    auto const vertical = JyxReference<SeriesView>(new SeriesView([](double x) { return x; }));
    // The views go straight to the widget without any selection; the lap serves as the key under
    // which getGraph() finds the result.
    widget->addDataView(lap, horizontal, vertical);

    QCPGraph* const graph = widget->getGraph(lap);
    ASSERT_NE(graph, nullptr);
    // The remaining points all have the horizontal value 0. Adaptive sampling lets QCustomPlot
    // thin out points that crowd together, so it has to be off for each pair to be drawn.
    EXPECT_FALSE(graph->adaptiveSampling());
    // 1001 positions less the NaN at either end leave 999, and the vertical values then run from
    // 0.1 to 99.9.
    ASSERT_EQ(graph->data()->size(), 999);
    bool found = false;
    QCPRange const values = graph->data()->valueRange(found);
    EXPECT_NEAR(values.lower, 0.1, 1e-9);
    EXPECT_NEAR(values.upper, 99.9, 1e-9);
}

TEST_F(XYWidgetTest, ConstantChannelRange)
{
    // Filtered series range over the unpadded estimate; unfiltered ones over the padded one.
    struct Case
    {
        bool onPower;
        double lower, upper;
    };
    // A constant series has no height of its own, yet the axis needs some. Both ranges are centred
    // on the recorded 50, reaching 2.5 to either side with the filter and 1.65 without it.
    for (Case const c : {Case{true, 47.5, 52.5}, Case{false, 48.35, 51.65}}) {
        SCOPED_TRACE(c.onPower);
        ChannelRef const rpm = channel(Channel::TYPE_RPM);
        ChannelRef const level = channel(Channel::TYPE_FUEL_LEVEL);
        RunRef const run = drivenRun(1, rpm, ChannelRef());
        record(run, level, [](double) { return 50.0; }, 10);
        // Each pass makes new channels in the same store, so their ids are stored before open();
        // otherwise the widget could pick up the channels of the pass before.
        JyxUserSettings::setXYPlotXChannelId(GROUP, rpm->getId());
        JyxUserSettings::setXYPlotYChannelId(GROUP, level->getId());
        JyxUserSettings::setXYPlotOnPower(GROUP, c.onPower);
        open();
        select(run->getLaps());
        ASSERT_EQ(widget->getLapViews().size(), 1);
        EXPECT_NEAR(widget->getPlot()->yAxis->range().lower, c.lower, 1e-9);
        EXPECT_NEAR(widget->getPlot()->yAxis->range().upper, c.upper, 1e-9);
        widget.reset();
        // Clears the lap selection so that the widget of the next pass does not open on this
        // pass's lap.
        select({});
    }
}

TEST_F(XYWidgetTest, NoLapShowsTheLabelAndKeepsTheRanges)
{
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    ChannelRef const speed = channel(Channel::TYPE_SPEED);
    RunRef const run = drivenRun(1, rpm, speed);
    open();
    EXPECT_FALSE(widget->isShowingPlot());
    select(run->getLaps());
    EXPECT_TRUE(widget->isShowingPlot());
    // Noted while the lap is shown: emptying the selection swaps the plot for the label but must
    // not rescale the axes.
    QCPRange const x = widget->getPlot()->xAxis->range();
    QCPRange const y = widget->getPlot()->yAxis->range();
    select({});
    EXPECT_FALSE(widget->isShowingPlot());
    EXPECT_TRUE(widget->getNoDataLabel()->isVisible());
    EXPECT_EQ(widget->getNoDataLabel()->text(), QStringLiteral("Please select a lap and channels."));
    EXPECT_EQ(widget->getPlot()->xAxis->range(), x);
    EXPECT_EQ(widget->getPlot()->yAxis->range(), y);
}

// The number of pixels within 3 of the colour in the image.
int pixelsNear(QImage const& image, QColor const& color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), color, 3))
                ++count;
    return count;
}

// The longest run of pixels within 3 of the colour along any row or column: a grid line would
// cross the axis rectangle; text and points make short runs only.
int longestLine(QImage const& image, QColor const& color)
{
    int longest = 0;
    // The first pass walks along rows and the second along columns. The run restarts at 0 on every
    // line, so matches at the end of one line and the start of the next are not joined; match,
    // match, other, match gives 2.
    for (bool rows : {true, false}) {
        int const outer = rows ? image.height() : image.width();
        int const inner = rows ? image.width() : image.height();
        for (int a = 0; a < outer; ++a) {
            int run = 0;
            for (int b = 0; b < inner; ++b) {
                QColor const c = rows ? image.pixelColor(b, a) : image.pixelColor(a, b);
                run = near(c, color, 3) ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
    }
    return longest;
}

TEST_F(XYWidgetTest, PointsFollowTheSchemeAndNoGridLinesShow)
{
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    ChannelRef const speed = channel(Channel::TYPE_SPEED);
    RunRef const run = drivenRun(1, rpm, speed);
    JyxUserSettings::setXYPlotOnPower(GROUP, false);
    open();
    select(run->getLaps());
    QColor const lapColor = run->getLaps().first()->getColor();
    ASSERT_TRUE(lapColor.isValid());

    QImage image = widget->getPlot()->grab().toImage();
    // Points take the lap colour lightened on the dark scheme and darkened on the light one.
    // Requiring none of the opposite shade shows that no point keeps the colour of the other
    // scheme.
    EXPECT_GT(pixelsNear(image, lapColor.lighter(125)), 20);
    EXPECT_EQ(pixelsNear(image, lapColor.darker(125)), 0);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::black));
    // The widget is 500 by 400 pixels, so a limit of 40 lets through short matches in text but not
    // a line across the axis rectangle.
    EXPECT_LT(longestLine(image, ColorScheme::COLOR_SCHEME_DARK.grid), 40);

    state->setColorScheme(ColorScheme::COLOR_SCHEME_LIGHT);
    // No events are processed in between, so the action must be unchecked by the time
    // setColorScheme() returns. The state is checked as well because unchecking the action must
    // not switch the scheme back.
    EXPECT_FALSE(widget->getColorSchemeAction()->isChecked());
    EXPECT_EQ(state->getColorScheme(), ColorScheme::COLOR_SCHEME_LIGHT);
    image = widget->getPlot()->grab().toImage();
    EXPECT_GT(pixelsNear(image, lapColor.darker(125)), 20);
    EXPECT_EQ(pixelsNear(image, lapColor.lighter(125)), 0);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_LT(longestLine(image, ColorScheme::COLOR_SCHEME_LIGHT.grid), 40);

    // Tests the opposite direction, from the action to the shared state.
    widget->getColorSchemeAction()->trigger();
    EXPECT_EQ(state->getColorScheme(), ColorScheme::COLOR_SCHEME_DARK);
}

TEST_F(XYWidgetTest, LapColourChangeRebuildsOnlyThatGraphAndKeepsThePlottableCount)
{
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    ChannelRef const speed = channel(Channel::TYPE_SPEED);
    RunRef const run = drivenRun(2, rpm, speed);
    open();
    select(run->getLaps());
    LapRef const first = run->getLaps().at(0);
    LapRef const second = run->getLaps().at(1);
    QColor const secondPen = widget->getGraph(second)->scatterStyle().pen().color();
    ASSERT_EQ(widget->getPlot()->plottableCount(), 2);

    // 37 and 360 have no common factor, so the 100 hues 0, 37, 74 and so on up to 63 are all
    // different and each step is a real change of colour.
    for (int i = 0; i < 100; ++i)
        first->setColor(QColor::fromHsv((i * 37) % 360, 200, 200));
    // Adding a new graph for each recolour without removing the old one would leave 102 plottables
    // here.
    EXPECT_EQ(widget->getPlot()->plottableCount(), 2);
    EXPECT_EQ(widget->getGraph(first)->scatterStyle().pen().color(), first->getColor().lighter(125));
    EXPECT_EQ(widget->getGraph(second)->scatterStyle().pen().color(), secondPen);
    QImage const image = widget->getPlot()->grab().toImage();
    EXPECT_GT(pixelsNear(image, first->getColor().lighter(125)), 20);
}

TEST_F(XYWidgetTest, ContextMenuOffersTheVerticalChannelFirst)
{
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    ChannelRef const speed = channel(Channel::TYPE_SPEED);
    RunRef const run = drivenRun(1, rpm, speed);
    open();
    select(run->getLaps());
    // The caller owns the returned menu, so the unique_ptr deletes it at the end of the test.
    std::unique_ptr<QMenu> menu(widget->createContextMenu());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), rpm->getDisplayName() + QStringLiteral(" Properties"));
    EXPECT_EQ(menu->actions().at(1)->text(), speed->getDisplayName() + QStringLiteral(" Properties"));

    // A spy records the signals emitted after its construction, so it has to come before the
    // trigger.
    QSignalSpy requested(widget.get(), &XYWidget::channelPropertiesRequested);
    menu->actions().at(0)->trigger();
    ASSERT_EQ(requested.size(), 1);
    // The channel travels as a QVariant in the recorded arguments; it must be the one named in the
    // entry's text, not just any plotted channel.
    EXPECT_EQ(requested.at(0).at(0).value<ChannelRef>(), rpm);
}

} // namespace
} // namespace pellwick::test

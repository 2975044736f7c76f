// The histograms view over the shared selection: how many laps and plots it shows, the value
// ranges, "One Graph Per Lap", the "On Power" fallback, the scheme toggle, and one rebuild per
// burst of changes.

#include "support_LapsFixture.h"

#include "plots/channel/ChannelButton.h"
#include "plots/histogram/HistogramsWidget.h"
#include "settings/JyxUserSettings.h"
#include "settings/settingnames.h"

#include "model/views/DataHistogramView.h"
#include "model/views/IncreasingFilterDataView.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <memory>

namespace pellwick::test {
namespace {

// Drives a shown HistogramsWidget through the lap selection, the user settings and the widget's
// own actions, and checks which plots and views come out. A test records runs in the fixture's
// store, calls open(), selects laps and reads the outcome through plots(). Rebuilding is put off
// to the event loop, so a change made through an action is followed by settle() before the plots
// are read. Settings that decide the starting state are written before open().
class HistogramsWidgetTest : public LapsFixture
{
protected:
    void TearDown() override
    {
        // The test object's members outlive TearDown(), so without this reset the widget, which
        // was built on the store, would still exist while the base fixture takes its parts down.
        widget.reset();
        LapsFixture::TearDown();
    }

    void open()
    {
        widget = std::make_unique<HistogramsWidget>(store);
        widget->resize(600, 800);
        widget->show();
        // ASSERT_ macros return from the enclosing function without a value, so this helper has to
        // stay void.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        settle();
    }

    // A run of `laps` 10 s laps with rising RPM whose peak grows lap by lap.
    RunRef rpmRun(int laps, ChannelRef const& rpm)
    {
        RunRef const run = makeRun(laps);
        // With t in seconds, lap n starts at 3000 + 100 * (n - 1) and climbs towards 3000 + 100 *
        // n + 500: the first lap runs from 3000 to just under 3600, the second from 3100 to just
        // under 3700.
        record(run, rpm, [](double t) { return 3000 + 10 * t + 50 * std::fmod(t, 10); }, laps * 10.0);
        return run;
    }

    QList<HistogramWidget*> plots() const
    {
        // The widget hands out QPointers, which turn null once their plot is deleted. Skipping
        // those means that the sizes checked in the tests count living plots only.
        QList<HistogramWidget*> result;
        for (QPointer<HistogramWidget> const& plot : widget->getHistogramWidgets())
            if (plot)
                result.append(plot);
        return result;
    }

    std::unique_ptr<HistogramsWidget> widget;
};

TEST_F(HistogramsWidgetTest, ShowsTwentyOfTwentyFiveLapsWithRangesOverAll)
{
    JyxUserSettings::setOneHistogramPerLap(false);
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    RunRef const run = rpmRun(25, rpm);
    open();
    select(run->getLaps());

    ASSERT_EQ(plots().size(), 1);
    HistogramWidget* const plot = plots().first();
    // All 25 laps are selected, but a plot takes 20 views at most. The remaining five are left to
    // the next-laps action, whose text is checked below.
    EXPECT_EQ(plot->getViews().size(), 20);
    // The 25th lap reaches 3000 + 2500 + 450: the containers cover it.
    JyxReference<HistogramView> const first = plot->getViews().first();
    // The 20th lap stays below 3000 + 2000 + 500 = 5500, so an end of at least 5500 has to come
    // from the selection as a whole and not from the laps on show.
    EXPECT_GE(first->getContainerEnd(), 3000 + 10 * 250.0);
    EXPECT_LE(first->getContainerStart(), 3000);
    EXPECT_EQ(first->getContainerCount(), 22);
    EXPECT_EQ(widget->getNextLapsAction()->text(), QStringLiteral("Next Lap(s)"));
    // The first lap of the order is on top of every stack.
    EXPECT_EQ(plot->getBarsFromTop().first()->getView(), first);
    EXPECT_EQ(first->getColor(), run->getLaps().first()->getColor());

    // One plot per lap: 20 plots, only the lowest with bottom-axis labels.
    widget->getOneHistogramPerLapAction()->setChecked(true);
    settle();
    // The limit of 20 laps holds in this mode as well: one channel times 20 laps gives 20 plots,
    // not 25.
    ASSERT_EQ(plots().size(), 20);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(plots().at(i)->showsXAxisLabels(), i == 19) << i;
        EXPECT_EQ(plots().at(i)->xAxis->tickLabels(), i == 19) << i;
    }
    // The action writes its state back to the user settings, so the choice is still there for the
    // next widget.
    EXPECT_TRUE(JyxUserSettings::isOneHistogramPerLap());
}

TEST_F(HistogramsWidgetTest, OneGraphPerLapWithThreeChannelsFallsBackToRpm)
{
    JyxUserSettings::setOneHistogramPerLap(false);
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    ChannelRef const speed = channel(Channel::TYPE_SPEED);
    ChannelRef const throttle = channel(Channel::TYPE_THROTTLE_POSITION);
    RunRef const run = rpmRun(2, rpm);
    // Two laps of 10 s each need 20 s of data, so both laps have values in all three channels.
    record(run, speed, [](double t) { return 20 + t; }, 20);
    record(run, throttle, [](double t) { return 5 * t; }, 20);
    open();
    select(run->getLaps());
    widget->getChannelButton()->selectChannels(ChannelSet{rpm, speed, throttle}, true);
    settle();
    EXPECT_EQ(plots().size(), 3);
    // Plots in channel-name order.
    EXPECT_EQ(plots().at(0)->getViews().first()->getXLabel(), rpm->getDisplayName());

    widget->getOneHistogramPerLapAction()->setChecked(true);
    settle();
    // Turning the mode on narrows the channel selection itself to RPM. The button has to show the
    // reduced set, or it would disagree with the plots.
    EXPECT_EQ(widget->getChannelButton()->getSelectedChannels(), ChannelSet{rpm});
    // Two laps times the one channel left. Had the three channels been kept, there would be six
    // plots.
    ASSERT_EQ(plots().size(), 2);
    EXPECT_EQ(JyxUserSettings::getIdsFrom(HISTOGRAMS_SELECTED_CHANNELS), QList<int>{rpm->getId()});
}

TEST_F(HistogramsWidgetTest, OnPowerWithoutRpmGoesOffInOneRebuildWithEveryLapUnfiltered)
{
    JyxUserSettings::setOneHistogramPerLap(false);
    JyxUserSettings::setHistogramOnPower(true);
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    ChannelRef const speed = channel(Channel::TYPE_SPEED);
    RunRef const withRpm = rpmRun(2, rpm);
    record(withRpm, speed, [](double t) { return 20 + t; }, 20);
    RunRef const without = makeRun(2);
    record(without, speed, [](double t) { return 30 + t; }, 20);
    // The stored ids are the widget's starting selection, so it opens with speed alone and the
    // channel button is not needed here.
    JyxUserSettings::writeIdsTo({speed->getId()}, HISTOGRAMS_SELECTED_CHANNELS);
    open();
    ASSERT_TRUE(widget->getOnPowerAction()->isChecked());
    select(withRpm->getLaps());
    ASSERT_EQ(plots().size(), 1);
    // While On Power is in force, each view reads its data through an IncreasingFilterDataView.
    // The type of the source is how this test tells filtered from unfiltered laps.
    for (JyxReference<HistogramView> const& view : plots().first()->getViews())
        EXPECT_TRUE(view.dynamicCast<DataHistogramView>()->getSource().dynamicCast<IncreasingFilterDataView>());

    int const before = widget->getRefreshCount();
    // The two added laps have speed but no RPM, and On Power cannot be kept for such a selection.
    select(withRpm->getLaps() + without->getLaps());
    settle();
    // Two things change here, the selection and the On Power state. A second rebuild set off by
    // the action going off would make this difference 2.
    EXPECT_EQ(widget->getRefreshCount() - before, 1);
    EXPECT_FALSE(widget->getOnPowerAction()->isChecked());
    EXPECT_FALSE(JyxUserSettings::isHistogramOnPower());
    ASSERT_EQ(plots().size(), 1);
    ASSERT_EQ(plots().first()->getViews().size(), 4);
    // The filter is gone from the two laps that do have RPM as well, so all four are compared on
    // the same terms.
    for (JyxReference<HistogramView> const& view : plots().first()->getViews())
        EXPECT_FALSE(view.dynamicCast<DataHistogramView>()->getSource().dynamicCast<IncreasingFilterDataView>());
}

TEST_F(HistogramsWidgetTest, BurstsOfChangesRebuildOnceAndTheSchemeToggleFollows)
{
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    RunRef const run = rpmRun(3, rpm);
    open();
    select(run->getLaps());
    ASSERT_FALSE(plots().isEmpty());
    EXPECT_TRUE(widget->getDarkColorsAction()->isChecked());

    int const before = widget->getRefreshCount();
    // Seven changes follow without the event loop running: three laps hidden, one scheme change,
    // three laps shown again.
    for (LapRef const& lap : run->getLaps())
        lap->setHidden(true);
    state->setColorScheme(ColorScheme::COLOR_SCHEME_LIGHT);
    for (LapRef const& lap : run->getLaps())
        lap->setHidden(false);
    // Nothing may be rebuilt inside the setters. The single rebuild belongs to the next turn of
    // the event loop, which settle() provides.
    EXPECT_EQ(widget->getRefreshCount(), before);
    settle();
    EXPECT_EQ(widget->getRefreshCount() - before, 1);

    // A scheme chosen elsewhere moves the toggle without coming back as a press.
    EXPECT_FALSE(widget->getDarkColorsAction()->isChecked());
    EXPECT_EQ(state->getColorScheme(), ColorScheme::COLOR_SCHEME_LIGHT);
    state->setColorScheme(ColorScheme::COLOR_SCHEME_DARK);
    // There is no settle() before this check: the toggle follows the shared state at once, and
    // only the rebuild is deferred.
    EXPECT_TRUE(widget->getDarkColorsAction()->isChecked());
    EXPECT_EQ(state->getColorScheme(), ColorScheme::COLOR_SCHEME_DARK);

    // The view's own toggles act on the shared state.
    widget->getDarkColorsAction()->trigger();
    EXPECT_EQ(state->getColorScheme(), ColorScheme::COLOR_SCHEME_LIGHT);
    widget->getGridAction()->trigger();
    EXPECT_TRUE(state->getGridVisibility());
    state->setGridVisibility(false);
    EXPECT_FALSE(widget->getGridAction()->isChecked());
}

TEST_F(HistogramsWidgetTest, NoLapOrNoDataLeavesOnlyTheLabel)
{
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    ChannelRef const speed = channel(Channel::TYPE_SPEED);
    RunRef const noRpm = makeRun(1);
    record(noRpm, speed, [](double t) { return t; }, 10);
    open();
    EXPECT_TRUE(plots().isEmpty());
    EXPECT_EQ(widget->getNoInformationLabel()->text(),
              QStringLiteral("Please select a lap and channel to see the histogram."));
    // The channel is chosen although the lap has no data for it, which separates the case of no
    // data from the case of no lap checked above.
    widget->getChannelButton()->selectChannels(ChannelSet{rpm}, true);
    select(noRpm->getLaps());
    EXPECT_TRUE(plots().isEmpty());
    EXPECT_TRUE(widget->getNoInformationLabel()->isVisible());
    // Seen on screen: nothing paints over it, the (empty) scroll area of the plots included.
    QLabel* const label = widget->getNoInformationLabel();
    // grab() of the widget paints its children too, so anything lying over the label would show up
    // in this cutout. The rectangle has to be in the widget's coordinates, and both pictures get
    // the same format so that only their pixels decide the comparison.
    QImage const drawn = widget->grab(QRect(label->mapTo(widget.get(), QPoint(0, 0)), label->size()))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(drawn, label->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

} // namespace
} // namespace pellwick::test

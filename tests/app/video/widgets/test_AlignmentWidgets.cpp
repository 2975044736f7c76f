// The jump buttons with their read-out, and the play slider over a range of milliseconds.

#include "video/widgets/PlaySliderWidget.h"
#include "video/widgets/VideoAlignmentWidget.h"

#include "model/platform/Icons.h"

#include "QStringPrinter.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Drives two video widgets through their setters, the child widgets of their forms and their
// signals. Seconds go into the alignment widget and come back as label text, while clicks on its
// buttons come back as pairs of size and direction. The slider tests share a fixture that gives
// each test a fresh widget and a spy on its move signal. They check both directions: positions set
// from outside reach the handle without a signal, and changes of the handle reach the owner as
// milliseconds.
TEST(VideoAlignmentWidget, TheReadOutRoundsToTenthsWithMinutesPastAMinute)
{
    struct Case
    {
        double seconds;
        char const* text;
    };
    VideoAlignmentWidget widget;
    // Rounding comes before the split into minutes: 59.96 becomes 600 tenths and so 1:00.0. A half
    // tenth goes away from zero, 75.25 to 1:15.3. The sign survives when the digits are all zero,
    // and minutes run past 59 because there is no hour field.
    for (Case const& c : {Case{0, "0.0"}, Case{5.04, "5.0"}, Case{-5.04, "-5.0"}, Case{60.5, "1:00.5"},
                          Case{75.25, "1:15.3"}, Case{3605.5, "60:05.5"}, Case{9.97, "10.0"}, Case{59.96, "1:00.0"},
                          Case{119.96, "2:00.0"}, Case{-0.04, "-0.0"}, Case{-75.25, "-1:15.3"},
                          Case{std::numeric_limits<double>::quiet_NaN(), "--.-"}}) {
        widget.setCurrentPosition(c.seconds);
        EXPECT_EQ(widget.form()->labelPosition->text(), QLatin1String(c.text)) << c.seconds;
    }
    // The label is wide enough for the longest read-out.
    EXPECT_GE(widget.form()->labelPosition->minimumWidth(),
              widget.form()->labelPosition->fontMetrics().horizontalAdvance(QStringLiteral("-000:00.0")));
}

TEST(VideoAlignmentWidget, EachButtonReportsItsJump)
{
    VideoAlignmentWidget widget;
    QSignalSpy jumps(&widget, &VideoAlignmentWidget::jumped);
    Ui_VideoAlignmentWidget* ui = widget.form();
    // The click order must match the order of the expected pairs below, since the reports are
    // compared by position.
    for (QToolButton* button : {ui->buttonRRR, ui->buttonRR, ui->buttonR, ui->buttonF, ui->buttonFF, ui->buttonFFF})
        button->click();
    using W = VideoAlignmentWidget;
    QList<QPair<W::JumpSize, W::JumpDirection>> const expected{
        {W::JumpTenSeconds, W::JumpBackward}, {W::JumpOneSecond, W::JumpBackward},
        {W::JumpTenthSecond, W::JumpBackward}, {W::JumpTenthSecond, W::JumpForward},
        {W::JumpOneSecond, W::JumpForward},    {W::JumpTenSeconds, W::JumpForward}};
    // Stops here on a wrong count, because the loop indexes both lists with the same i.
    ASSERT_EQ(jumps.size(), expected.size());
    for (int i = 0; i < jumps.size(); ++i) {
        EXPECT_EQ(jumps[i][0].value<W::JumpSize>(), expected[i].first) << i;
        EXPECT_EQ(jumps[i][1].value<W::JumpDirection>(), expected[i].second) << i;
    }
    EXPECT_EQ(ui->buttonFFF->toolTip(), QStringLiteral("forward by 10 s"));
    EXPECT_EQ(ui->buttonR->toolTip(), QStringLiteral("backward by 0.1 s"));
    EXPECT_EQ(ui->buttonFF->iconSize(), QSize(25, 16));
    EXPECT_FALSE(ui->buttonRRR->icon().isNull());
}

class PlaySlider : public ::testing::Test
{
protected:
    PlaySliderWidget widget;
    // Must stay below widget: members are initialised in declaration order, and the spy needs a
    // constructed sender.
    QSignalSpy moves{&widget, &PlaySliderWidget::sliderMoved};
    QSlider* slider() { return widget.form()->slider; }
};

TEST_F(PlaySlider, PositionsFromOutsideMoveTheHandleQuietlyWithinTheRange)
{
    EXPECT_TRUE(widget.isPaused());
    EXPECT_EQ(widget.minimumMs(), 0);
    EXPECT_EQ(widget.maximumMs(), 100);
    // The maximum goes first. With the initial maximum of 100, a minimum of 10000 would be cut
    // down to 100.
    widget.setMaximum(20000);
    widget.setMinimum(10000);
    struct Case
    {
        int ms;
        int position;
        int step;
    };
    // The range is 10000 ms wide and the handle's top step is 10000, so one step is one
    // millisecond: 15000 gives 15000 - 10000 = 5000. Values outside are clamped first, 25000 to
    // 20000 and -5 to 10000.
    for (Case const& c : {Case{15000, 15000, 5000}, Case{10001, 10001, 1}, Case{25000, 20000, 10000},
                          Case{-5, 10000, 0}, Case{19999, 19999, 9999}}) {
        widget.setPosition(c.ms);
        EXPECT_EQ(widget.positionMs(), c.position) << c.ms;
        EXPECT_EQ(slider()->value(), c.step) << c.ms;
    }
    EXPECT_TRUE(moves.isEmpty());
}

TEST_F(PlaySlider, TheRangeNeverInvertsAndAnEmptyRangeKeepsTheHandle)
{
    widget.setMaximum(1000);
    widget.setPosition(500);
    // 500 of 1000 ms is half of the 10000 steps.
    ASSERT_EQ(slider()->value(), 5000);
    // A minimum above the maximum stops at the maximum, which leaves the empty range 1000 to 1000.
    widget.setMinimum(3000);
    EXPECT_EQ(widget.minimumMs(), 1000);
    EXPECT_EQ(widget.maximumMs(), 1000);
    // Nothing to map: the handle stays where it was, whatever is set.
    widget.setPosition(200);
    EXPECT_EQ(slider()->value(), 5000);
    EXPECT_EQ(widget.positionMs(), 1000);
    widget.setMaximum(-50);
    EXPECT_EQ(widget.maximumMs(), 1000);
    // A new range does not clamp the position; the handle stays within its steps.
    widget.setMinimum(0);
    widget.setMaximum(4000);
    EXPECT_EQ(widget.positionMs(), 1000);
    // The position of 1000 ms is mapped anew: 1000 / 4000 of 10000 steps is 2500.
    EXPECT_EQ(slider()->value(), 2500);
    widget.setMaximum(500);
    EXPECT_EQ(widget.positionMs(), 1000);
    EXPECT_EQ(slider()->value(), slider()->maximum());
    EXPECT_TRUE(moves.isEmpty());
}

TEST_F(PlaySlider, UserMovesReportMillisecondsAndAHeldHandleIgnoresPositions)
{
    widget.setMinimum(-2000);
    widget.setMaximum(8000);
    widget.resize(400, 30);
    // A key step reports.
    slider()->setValue(2500);
    // A value set on the inner slider counts as a user move: -2000 + 2500 = 500 ms. The widget's
    // own setPosition must not report this way.
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves.last().first().toInt(), 500);
    EXPECT_EQ(widget.positionMs(), 500);

    // Held: a playing clock's positions leave the handle; the release reports once more.
    emit slider()->sliderPressed();
    EXPECT_TRUE(widget.isSliderHeld());
    slider()->setValue(7500);
    EXPECT_EQ(moves.last().first().toInt(), 5500);
    widget.setPosition(0);
    EXPECT_EQ(slider()->value(), 7500);
    // Taken after the held move and the ignored position, so the one further report comes from the
    // release.
    int const before = moves.size();
    emit slider()->sliderReleased();
    EXPECT_FALSE(widget.isSliderHeld());
    ASSERT_EQ(moves.size(), before + 1);
    EXPECT_EQ(moves.last().first().toInt(), 5500);
    EXPECT_EQ(widget.positionMs(), 5500);
}

TEST_F(PlaySlider, ThePlayButtonReportsAndShowsWhatTheOwnerSays)
{
    QSignalSpy clicks(&widget, &PlaySliderWidget::playClicked);
    widget.form()->buttonPlay->click();
    EXPECT_EQ(clicks.size(), 1);
    // The click is only a request; the paused state and the icon change when the owner calls
    // setPaused.
    EXPECT_TRUE(widget.isPaused());
    // QIcon has no equality operator, so the icons are compared as rendered images.
    auto image = [](QIcon const& icon) { return icon.pixmap(16, 16).toImage(); };
    EXPECT_EQ(image(widget.form()->buttonPlay->icon()), image(getIcon(QStringLiteral("simpleplay"))));
    widget.setPaused(false);
    EXPECT_EQ(image(widget.form()->buttonPlay->icon()), image(getIcon(QStringLiteral("simplepause"))));
}

} // namespace

// The alignment dialog: where it opens, the clamps of each side, OK and Cancel, another video,
// playing to the end, a chapter that cannot be loaded, and the data panel (channel, zoom, clicks,
// map).

#include "support_SyncDialog.h"

#include "video/VideoManagement.h"
#include "video/widgets/PlaySliderWidget.h"
#include "video/widgets/VideoAlignmentWidget.h"

#include "plots/channel/ChannelButton.h"

#include "QStringPrinter.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFrame>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace video_sync_dialog_test {

using namespace videotest;

namespace {

// Drives the alignment dialog through its seek functions, its buttons and the signals of its
// widgets, then reads the result from its clocks, stacked pages and video map. Two positions
// matter throughout, both in seconds: data time within the run, and chain time along the chapters
// laid end to end. The offset is chain time minus data time, so a positive offset means the chain
// began before the run. Moving one side changes the offset, while a global seek or playback moves
// both sides and keeps it. Playback is timed by a clock the tests advance by hand.
class VideoSyncDialogTest : public SyncDialogFixture
{
protected:
    // A run of 300 s with a speed channel alone: having no GPS position, it gives the dialog no
    // track map.
    RunRef run300() { return runWith({Channel::TYPE_SPEED}, 300); }
};

// In data time the overlap runs from the later of 0 and -offset to the earlier of the run's end
// and chain length minus offset, and the dialog opens at its centre. With offset 30 and 60 + 40 s
// of chapters that is 0 to 70, hence 35.
TEST_F(VideoSyncDialogTest, OpensInTheMiddleOfWhereVideoAndDataOverlap)
{
    struct Case
    {
        // May lie beyond what the dialog accepts. At 500 s a 100 s chain would end before the run
        // starts, so the offset becomes 99, the overlap 0 to 1 and the opening position 0.5.
        double storedOffset;
        QList<double> chapters; // durations; none: no video
        double offset; // the dialog's, once open
        double dataTime;
        // The slider counts milliseconds of data time and spans both sides: it starts at the
        // chain's start when that precedes the run (offset 30 gives -30000). No chain here
        // outlasts the run, so it ends at 300000.
        int sliderMinimum;
        int sliderMaximum;
    };
    for (Case const& c : {Case{0, {100}, 0, 50, 0, 300000},
                          // The first seek of the chain keeps a second of overlap.
                          Case{500, {100}, 99, 0.5, -99000, 300000},
                          Case{30, {60, 40}, 30, 35, -30000, 300000},
                          // Without video the chain stands at 20 s.
                          Case{0, {}, 0, 20, 0, 300000}}) {
        auto dialog = open(run300(), chain(c.storedOffset, c.chapters));
        EXPECT_DOUBLE_EQ(dialog->getOffset(), c.offset) << c.storedOffset;
        EXPECT_DOUBLE_EQ(dataTime(*dialog), c.dataTime) << c.storedOffset;
        EXPECT_EQ(dialog->form()->globalPlaySlider->minimumMs(), c.sliderMinimum) << c.storedOffset;
        EXPECT_EQ(dialog->form()->globalPlaySlider->maximumMs(), c.sliderMaximum) << c.storedOffset;
        EXPECT_TRUE(dialog->form()->buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
        QWidget* const page = dialog->form()->stackedWidgetVideo->currentWidget();
        EXPECT_EQ(page, c.chapters.isEmpty() ? dialog->form()->pageNoVideo : dialog->form()->pageVideo);
    }
}

// For a 100 s chain and a 300 s run, one second of overlap confines the offset to -299 to 99. The
// steps build on each other, so changing one seek shifts the values expected after it.
TEST_F(VideoSyncDialogTest, MovingOneSideKeepsASecondOfOverlap)
{
    auto dialog = open(run300(), chain(0, {100}));
    ASSERT_DOUBLE_EQ(dataTime(*dialog), 50);
    // With the data at 50 this asks for offset 150; the limit of 99 leaves the chain at 50 + 99 =
    // 149.
    dialog->seekVideo(200);
    EXPECT_DOUBLE_EQ(chainTime(*dialog), 149);
    // Offset -450 is cut to -299, which puts the chain at 50 - 299 = -249. That is before the
    // first chapter, hence the page without video.
    dialog->seekVideo(-400);
    EXPECT_DOUBLE_EQ(chainTime(*dialog), -249);
    EXPECT_EQ(dialog->form()->stackedWidgetVideo->currentWidget(), dialog->form()->pageNoVideo);

    // Both sides move and the offset stays at -299: data 10, chain 10 - 299 = -289.
    dialog->seekGlobal(10);
    EXPECT_DOUBLE_EQ(chainTime(*dialog), -289);
    // Brings the offset back to 0 with both sides at 10. From there the data can go no further
    // than 10 + 299 = 309, which is past the run's end and so shows the page without data.
    dialog->seekVideo(10);
    dialog->seekData(400);
    EXPECT_DOUBLE_EQ(dataTime(*dialog), 309);
    EXPECT_EQ(dialog->form()->stackedWidgetData->currentWidget(), dialog->form()->pageNoData);
    // The jump rows move their own side only.
    dialog->seekGlobal(20);
    ASSERT_DOUBLE_EQ(chainTime(*dialog), -279);
    emit dialog->form()->videoAlignmentWidget->jumped(VideoAlignmentWidget::JumpTenSeconds,
                                                      VideoAlignmentWidget::JumpForward);
    EXPECT_DOUBLE_EQ(chainTime(*dialog), -269);
    EXPECT_DOUBLE_EQ(dataTime(*dialog), 20);
    emit dialog->form()->dataAlignmentWidget->jumped(VideoAlignmentWidget::JumpTenthSecond,
                                                     VideoAlignmentWidget::JumpForward);
    EXPECT_DOUBLE_EQ(dataTime(*dialog), 20.1);
    EXPECT_DOUBLE_EQ(chainTime(*dialog), -269);
}

TEST_F(VideoSyncDialogTest, OkLaysTheChaptersBackToBackFromTheOffsetAndCancelKeepsTheMap)
{
    WorkingVideoMultiMap videos = chain(7.25, {300, 300, 120});
    WorkingVideo rear;
    rear.path = QFileInfo(QStringLiteral("rear.mp4"));
    // An angle outside the chain. Cancel keeps this entry, making four in the map, whereas the map
    // after OK holds just the three chapters of the chain.
    rear.angle = QStringLiteral("rear");
    videos.insert(rear);

    auto cancelled = open(run300(), videos);
    cancelled->seekVideo(100);
    cancelled->form()->buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(cancelled->result(), QDialog::Rejected);
    EXPECT_EQ(cancelled->videos.values().size(), 4);
    EXPECT_EQ(cancelled->videos.getSpecificVideos(Video::DEFAULT_SPECIFIER).first().offset, 7250000000LL);

    auto dialog = open(run300(), videos);
    ASSERT_DOUBLE_EQ(dialog->getOffset(), 7.25);
    dialog->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Sorted so that the check doesn't depend on the map's order. Each chapter starts where the
    // one before it ends, in nanoseconds: 7.25 s, then 7.25 + 300 = 307.25 s, then 607.25 s.
    QList<qint64> offsets;
    for (WorkingVideo const& video : dialog->videos.values())
        offsets.append(video.offset);
    std::sort(offsets.begin(), offsets.end());
    EXPECT_EQ(offsets, (QList<qint64>{7250000000LL, 307250000000LL, 607250000000LL}));

    auto empty = open(run300(), WorkingVideoMultiMap());
    empty->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(empty->videos.isEmpty());
}

TEST_F(VideoSyncDialogTest, AnotherVideoStartsItsChainAtZeroOrOneNanosecond)
{
    QString const chosen = frameClip(QStringLiteral("other.mp4"), 2.0);
    // The run's parser type decides the new chain's start: type 12 gives 1 ns, type 3 gives 0.
    for (int parserType : {12, 3}) {
        RunRef const run = run300();
        run->setParserType(ParserType(parserType));
        // Starting from a clip that can't be loaded shows as well that choosing a good video
        // brings back the picture page and the OK button.
        auto dialog = open(run, chain(0, {10}, garbageClip()));
        EXPECT_EQ(dialog->form()->stackedWidgetVideo->currentWidget(), dialog->form()->pageBadVideo);
        // Stands in for the file dialog, which would wait for a user. The chooser is shared state
        // and refers to a local variable, so it is cleared right after the click, before a failing
        // ASSERT could leave the test.
        VideoManagement::setVideoFileChooser([&](QWidget*, QString const&) { return chosen; });
        dialog->form()->buttonOpenVideo->click();
        VideoManagement::setVideoFileChooser({});
        QList<WorkingVideo> const videos = dialog->videos.getSpecificVideos(Video::DEFAULT_SPECIFIER);
        ASSERT_EQ(videos.size(), 1);
        EXPECT_EQ(videos.first().path.absoluteFilePath(), QFileInfo(chosen).absoluteFilePath());
        EXPECT_EQ(videos.first().offset, parserType == 12 ? 1 : 0);
        // The length is that of the chosen file, not the 10 s of the chapter it replaces.
        EXPECT_EQ(videos.first().duration, 2 * TD_ONE_SECOND);
        EXPECT_EQ(dialog->form()->stackedWidgetVideo->currentWidget(), dialog->form()->pageVideo);
        EXPECT_TRUE(dialog->form()->buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
    }
}

TEST_F(VideoSyncDialogTest, AChapterThatCannotBeLoadedStopsEverythingButCancel)
{
    auto dialog = open(run300(), chain(0, {10}, garbageClip()));
    Ui_VideoSyncDialog* const ui = dialog->form();
    EXPECT_EQ(ui->stackedWidgetVideo->currentWidget(), ui->pageBadVideo);
    // The list's type is spelled out because the elements are pointers to different widget
    // classes, from which no common type can be deduced.
    for (QWidget* widget : std::initializer_list<QWidget*>{ui->videoAlignmentWidget, ui->videoPlaySlider,
                                                           ui->dataAlignmentWidget, ui->globalPlaySlider, ui->pageData,
                                                           ui->buttonBox->button(QDialogButtonBox::Ok)})
        EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
    EXPECT_TRUE(ui->buttonBox->button(QDialogButtonBox::Cancel)->isEnabled());
}

TEST_F(VideoSyncDialogTest, PlayingKeepsTheOffsetAndStopsWhereBothSidesEnd)
{
    auto dialog = open(run300(), chain(0, {100}));
    dialog->seekVideo(60); // offset 10
    ASSERT_DOUBLE_EQ(dialog->getOffset(), 10);
    // The first start of both clocks runs on from where they stand.
    dialog->form()->globalPlaySlider->playClicked();
    EXPECT_FALSE(dialog->form()->globalPlaySlider->isPaused());
    EXPECT_DOUBLE_EQ(dataTime(*dialog), 50);
    EXPECT_DOUBLE_EQ(dialog->getOffset(), 10);
    // The test clock counts milliseconds: 2000 takes the data from 50 to 52 without any real
    // waiting.
    time.now += 2000;
    EXPECT_DOUBLE_EQ(dataTime(*dialog), 52);
    EXPECT_DOUBLE_EQ(dialog->getOffset(), 10);

    // Jumps far past both ends. At offset 10 the 100 s chain ends at data time 90 and the run at
    // 300, so the later end decides where playback stops.
    time.now += 400 * 1000;
    EXPECT_TRUE(waitFor([&] { return dialog->form()->globalPlaySlider->isPaused(); }));
    EXPECT_TRUE(dialog->form()->videoPlaySlider->isPaused());
    EXPECT_FALSE(dialog->getDataClock()->isActive());
    EXPECT_FALSE(dialog->getVideoClock()->isActive());
    EXPECT_DOUBLE_EQ(dataTime(*dialog), 300);
    EXPECT_DOUBLE_EQ(dialog->getOffset(), 10);
}

// ---- data panel --------------------------------------------------------------------------------

TEST_F(VideoSyncDialogTest, TheChannelChooserStartsOnTheMostTellingChannel)
{
    struct Case
    {
        QList<Channel::Type> types;
        bool preferGPS;
        Channel::Type expected;
    };
    // The cases pin down the order of preference: RPM before speed, then the run's GPS preference
    // between the two speeds, then the one speed there is, and latitude when nothing better
    // exists.
    for (Case const& c :
         {Case{{Channel::TYPE_SPEED, Channel::TYPE_GPS_SPEED, Channel::TYPE_RPM}, false, Channel::TYPE_RPM},
          Case{{Channel::TYPE_SPEED, Channel::TYPE_GPS_SPEED}, true, Channel::TYPE_GPS_SPEED},
          Case{{Channel::TYPE_SPEED, Channel::TYPE_GPS_SPEED}, false, Channel::TYPE_SPEED},
          Case{{Channel::TYPE_GPS_SPEED}, false, Channel::TYPE_GPS_SPEED},
          Case{{Channel::TYPE_LATITUDE}, false, Channel::TYPE_LATITUDE}}) {
        RunRef const run = runWith(c.types, 100);
        // Set before the dialog opens, since the channel is chosen on opening.
        run->setPreferGPSDistance(c.preferGPS);
        auto dialog = open(run, chain(0, {100}));
        ASSERT_TRUE(dialog->getChannel()) << int(c.expected);
        EXPECT_EQ(dialog->getChannel()->getType(), c.expected);
        EXPECT_EQ(dialog->form()->dataPlotStackedWidget->currentWidget(), dialog->form()->pagePlot);
    }
}

TEST_F(VideoSyncDialogTest, AStoredChannelIsChosenAgainUnlessItIsGone)
{
    RunRef const run = runWith({Channel::TYPE_RPM}, 100);
    JyxReference<Channel> const temperature
        = addChannel(run, Channel::TYPE_TEMPERATURE, 100, [](double) { return 80.0; });
    {
        // The scope ends this dialog before the next one opens. Neither OK nor Cancel is pressed,
        // yet the next dialog finds the choice again.
        auto dialog = open(run, chain(0, {100}));
        dialog->getChannelButton()->selectChannel(temperature);
        EXPECT_EQ(dialog->getChannel(), temperature);
    }
    EXPECT_EQ(open(run, chain(0, {100}))->getChannel(), temperature);
    temperature->remove();
    EXPECT_EQ(open(run, chain(0, {100}))->getChannel()->getType(), Channel::TYPE_RPM);
}

TEST_F(VideoSyncDialogTest, ZoomingFollowsTheDataCursor)
{
    auto dialog = open(run300(), chain(0, {100}));
    CommonAxisPlot* const plot = dialog->form()->dataPlot;
    // Sets the visible range, then the cursor, then zooms. The cursor has to be in place first
    // because the zoom depends on it; its clock takes milliseconds.
    auto zoomed = [&](double lower, double upper, double cursor, void (VideoSyncDialog::*zoom)()) {
        CommonAxisPlot::Range range;
        range.range = QCPRange(lower, upper);
        range.mode = 1;
        dialog->resetData(range);
        dialog->getDataClock()->updateExternalClock(qint64(cursor * 1000));
        (dialog.get()->*zoom)();
        return plot->getRange().range;
    };
    struct Case
    {
        double lower, upper, cursor;
        void (VideoSyncDialog::*zoom)();
        double expectedLower, expectedUpper;
    };
    // A 10 s view is the narrowest and stays as it is. Otherwise zooming in takes 100 s to 80 s,
    // and zooming out takes 80 s to 100 s. The view ends at the run's limits, so zooming out from
    // 0 to 400 gives 0 to 300.
    for (Case const& c : {Case{20, 30, 25, &VideoSyncDialog::dataZoomIn, 20, 30},
                          Case{0, 100, 50, &VideoSyncDialog::dataZoomIn, 10, 90},
                          Case{0, 400, 50, &VideoSyncDialog::dataZoomOut, 0, 300},
                          Case{100, 180, 140, &VideoSyncDialog::dataZoomOut, 90, 190}}) {
        QCPRange const range = zoomed(c.lower, c.upper, c.cursor, c.zoom);
        EXPECT_NEAR(range.lower, c.expectedLower, 1e-9) << c.lower << " " << c.upper;
        EXPECT_NEAR(range.upper, c.expectedUpper, 1e-9) << c.lower << " " << c.upper;
    }
    // With the cursor outside, the plot's own zoom around the middle.
    QCPRange const outside = zoomed(100, 200, 20, &VideoSyncDialog::dataZoomIn);
    EXPECT_LT(outside.size(), 100);
    EXPECT_GT(outside.lower, 100);

    // A run shorter than the narrowest zoom: zooming in asks for 10 s from the left edge, which the
    // plot keeps within the run: the whole run stays in view, never narrower.
    auto shortRun = open(runWith({Channel::TYPE_SPEED}, 4), chain(0, {100}));
    QCPRange const whole = shortRun->form()->dataPlot->getRange().range;
    ASSERT_LT(whole.size(), 10);
    shortRun->getDataClock()->updateExternalClock(qint64(whole.center() * 1000));
    shortRun->dataZoomIn();
    EXPECT_DOUBLE_EQ(shortRun->form()->dataPlot->getRange().range.lower, whole.lower);
    EXPECT_DOUBLE_EQ(shortRun->form()->dataPlot->getRange().range.upper, whole.upper);

    // A channel change keeps a zoom.
    RunRef const run = runWith({Channel::TYPE_SPEED, Channel::TYPE_RPM}, 300);
    // Opens on RPM, which is preferred to speed, so selecting the speed channel below is a real
    // change.
    auto other = open(run, chain(0, {100}));
    CommonAxisPlot::Range range;
    range.range = QCPRange(20, 40);
    range.mode = 1;
    other->resetData(range);
    for (JyxReference<Channel> const& channel : run->getChannelsWithData()) {
        if (channel->getType() == Channel::TYPE_SPEED)
            other->getChannelButton()->selectChannel(channel);
    }
    ASSERT_EQ(other->getChannel()->getType(), Channel::TYPE_SPEED);
    EXPECT_DOUBLE_EQ(other->form()->dataPlot->getRange().range.lower, 20);
    EXPECT_DOUBLE_EQ(other->form()->dataPlot->getRange().range.upper, 40);
}

TEST_F(VideoSyncDialogTest, TheDataPlotShowsThePositionBeingAligned)
{
    // A run and a clip of 16:18 each: the dialog opens in the middle, at 8:09.
    auto dialog = open(runWith({Channel::TYPE_SPEED}, 978), chain(0, {978}));
    CommonAxisPlot* const plot = dialog->form()->dataPlot;
    // Reads the range and the position afresh on each call; a position exactly on an edge counts
    // as in view.
    auto inView = [&] {
        QCPRange const shown = plot->getRange().range;
        return shown.lower <= dataTime(*dialog) && dataTime(*dialog) <= shown.upper;
    };
    ASSERT_DOUBLE_EQ(dataTime(*dialog), 489);
    EXPECT_TRUE(inView()) << plot->getRange().range.lower << ".." << plot->getRange().range.upper;
    EXPECT_TRUE(plot->getCursor(CommonAxisPlot::MAIN_CURSOR).line->visible());

    using Jump = VideoAlignmentWidget;
    struct Step
    {
        Jump::JumpSize size;
        Jump::JumpDirection direction;
    };
    // From 489 the steps lead to 499, 509, 510, 500, 490, 480 and 479.9.
    for (Step const& step : {Step{Jump::JumpTenSeconds, Jump::JumpForward}, Step{Jump::JumpTenSeconds, Jump::JumpForward},
                             Step{Jump::JumpOneSecond, Jump::JumpForward}, Step{Jump::JumpTenSeconds, Jump::JumpBackward},
                             Step{Jump::JumpTenSeconds, Jump::JumpBackward}, Step{Jump::JumpTenSeconds, Jump::JumpBackward},
                             Step{Jump::JumpTenthSecond, Jump::JumpBackward}}) {
        double const before = dataTime(*dialog);
        emit dialog->form()->dataAlignmentWidget->jumped(step.size, step.direction);
        // Without this check, a jump that did nothing would pass as still in view.
        ASSERT_NE(dataTime(*dialog), before);
        EXPECT_TRUE(inView()) << dataTime(*dialog) << " in " << plot->getRange().range.lower << ".."
                              << plot->getRange().range.upper;
    }
    // A seek far back, and one from a narrow zoom.
    dialog->seekData(30);
    EXPECT_TRUE(inView());
    CommonAxisPlot::Range narrow;
    narrow.range = QCPRange(30, 40);
    narrow.mode = 1;
    dialog->resetData(narrow);
    emit dialog->form()->dataAlignmentWidget->jumped(Jump::JumpTenSeconds, Jump::JumpForward);
    EXPECT_TRUE(inView()) << dataTime(*dialog);
    // The first jump went from 30 to 40, the edge of the narrow range. This one reaches 50, so the
    // plot has to have moved its range to keep the position in view.
    emit dialog->form()->dataAlignmentWidget->jumped(Jump::JumpTenSeconds, Jump::JumpForward);
    EXPECT_TRUE(inView()) << dataTime(*dialog);
}

TEST_F(VideoSyncDialogTest, ClicksOnThePlotMoveOnlyTheDataInsideTheRun)
{
    auto dialog = open(run300(), chain(0, {100}));
    // Hides the fixture's chain() for the rest of this test, so the dialog has to be opened before
    // it.
    double const chain = chainTime(*dialog);
    // Just outside the run's 0 to 300 s on either side: both clicks are ignored and the data stays
    // at 50.
    for (double outside : {-1.0, 300.5})
        emit dialog->form()->dataPlot->clickedAt(outside);
    EXPECT_DOUBLE_EQ(dataTime(*dialog), 50);
    emit dialog->form()->dataPlot->clickedAt(80);
    EXPECT_DOUBLE_EQ(dataTime(*dialog), 80);
    EXPECT_DOUBLE_EQ(chainTime(*dialog), chain);
}

TEST_F(VideoSyncDialogTest, TheTrackMapNeedsGPSData)
{
    auto without = open(run300(), chain(0, {100}));
    EXPECT_EQ(without->getMapPlot(), nullptr);
    EXPECT_TRUE(without->form()->trackMapFrame->isHidden());

    RunRef const run = runWith({Channel::TYPE_SPEED}, 300);
    // Sine and cosine of the same angle trace a small loop around one point, giving the map a
    // track to draw.
    addChannel(run, Channel::TYPE_LATITUDE, 300, [](double t) { return 48.0 + std::sin(t / 20) / 1000; });
    addChannel(run, Channel::TYPE_LONGITUDE, 300, [](double t) { return 11.0 + std::cos(t / 20) / 1000; });
    auto with = open(run, chain(0, {100}));
    ASSERT_NE(with->getMapPlot(), nullptr);
    EXPECT_FALSE(with->form()->trackMapFrame->isHidden());
    EXPECT_EQ(with->getMapPlot()->getTraceCount(), 1);
    // The map's setup started the data clock standing: the offset is still the stored one.
    EXPECT_DOUBLE_EQ(with->getOffset(), 0);
    EXPECT_DOUBLE_EQ(dataTime(*with), 50);
}

} // namespace

} // namespace video_sync_dialog_test

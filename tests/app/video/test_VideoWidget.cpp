// The video dock: the grid with the least waste, which players exist when, cursor moves coalesced
// into one seek, players in step with the cursor (in play mode across a chapter boundary), one
// player steering the data, and an accepted alignment written into the run.

#include "support_VideoLaps.h"

#include "AddressOrder.h"

#include "video/LapVideoWidget.h"
#include "video/VideoManagement.h"
#include "video/VideoWidget.h"
#include "video/player/ExternalClock.h"
#include "video/player/VideoFrameWidget.h"
#include "video/player/VideoPlayer.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace video_widget_test {

using namespace videotest;

namespace {

class CountingPlayer : public LapVideoWidget
{
public:
    using LapVideoWidget::LapVideoWidget;
    void seek(qint64 lapTime) override
    {
        ++seeks;
        LapVideoWidget::seek(lapTime);
    }
    int seeks = 0;
};

class TestDock : public VideoWidget
{
public:
    using VideoWidget::VideoWidget;

    QList<CountingPlayer*> counting() const
    {
        QList<CountingPlayer*> result;
        for (LapVideoWidget* player : players())
            result.append(static_cast<CountingPlayer*>(player));
        return result;
    }

    // The alignment the user accepts: every chapter moved by this much (ns); nothing when unset.
    qint64 shift = 0;
    bool accept = false;
    int alignments = 0;

protected:
    LapVideoWidget* createPlayer(JyxReference<Lap> const& lap) override
    {
        return new CountingPlayer(GlobalState::instance()->getStore(), lap, this);
    }
    bool alignVideos(RunRef const&, WorkingVideoMultiMap& videos) override
    {
        ++alignments;
        WorkingVideoMultiMap moved;
        for (WorkingVideo video : videos.values()) {
            video.offset += shift;
            moved.insert(video);
        }
        videos = moved;
        return accept;
    }
};

class VideoWidgetTest : public VideoLapsFixture
{
protected:
    std::unique_ptr<TestDock> makeDock(QSize const& size = QSize(900, 600))
    {
        auto dock = std::make_unique<TestDock>(store, nullptr);
        dock->setTimeSource(time.source());
        dock->resize(size);
        dock->show();
        settle();
        return dock;
    }

    // A run with one lap of 60 s and a chain of two 8-second chapters from 1 s.
    RunRef runWithChapters(QString const& stem)
    {
        RunRef const run = makeRun({60});
        addChapter(run, frameClip(stem + QStringLiteral("1.mp4"), 8.0), 1, 8);
        addChapter(run, frameClip(stem + QStringLiteral("2.mp4"), 8.0), 9, 8);
        return run;
    }

    // The lap time the player's picture shows: its chain position (the chapter's place on the
    // chain plus the frame's time) less the first offset and the lap's start; NaN while it shows
    // none.
    static double shownLapTime(LapVideoWidget* player)
    {
        int const frame = shownFrame(player->renderer());
        JyxReference<Video> chapter;
        for (JyxReference<Video> const& video : player->lap()->getRun()->getDefaultVideos()) {
            if (video->getPath().absoluteFilePath() == player->player()->file())
                chapter = video;
        }
        if (frame < 0 || !chapter)
            return std::numeric_limits<double>::quiet_NaN();
        qint64 const first = player->firstVideoOffset();
        qint64 const position = chapter->getOffset() - first + frame * 40 * TD_ONE_MSECOND;
        return double(position - first - player->lap()->getLapStartInRun()) / 1e9;
    }

    // Waits until the player's picture is the one due at its clock.
    static bool settled(LapVideoWidget* player)
    {
        return waitFor([player] {
            VideoPlayer* video = player->player();
            return !video->isSeeking()
                && (video->mediaStatus() == VideoPlayer::EndOfMedia || video->shownPosition() > video->position() - 40);
        });
    }
};

TEST_F(VideoWidgetTest, TheGridWastesTheLeastArea)
{
    struct Case
    {
        QSize page;
        int players;
        QVector<float> wastes;
        int columns;
    };
    float const wide = 16.0f / 9.0f;
    for (Case const& c : {Case{QSize(900, 600), 3, {355200.0f, 186281.25f, 376125.0f}, 2},
                          Case{QSize(800, 600), 2, {193244.4375f, 292000.0f}, 1},
                          Case{QSize(1200, 400), 2, {356800.0f, 67000.0f}, 2}}) {
        QVector<float> wastes;
        EXPECT_EQ(VideoWidget::chooseColumnCount(c.page, c.players, wide, 200, 20, &wastes), c.columns);
        EXPECT_EQ(wastes, c.wastes);
    }
    // Side by side, cells of 250 pixels would waste less, but cut labels 260 pixels wide
    // ("12", the driver "Nicholas Thornbury", "1:37.645"): one column.
    EXPECT_EQ(VideoWidget::chooseColumnCount(QSize(500, 250), 2, wide, 260, 20), 1);
    EXPECT_EQ(VideoWidget::chooseColumnCount(QSize(500, 250), 2, wide, 240, 20), 2);
    // A page too low for any picture still gives a count, and no player none to place.
    EXPECT_EQ(VideoWidget::chooseColumnCount(QSize(100, 10), 2, wide, 200, 20), 1);
}

// Messages wrapped to a cell: 3 lines (70 px with label and button) in cells of 200 px or more,
// 5 lines (110 px) in narrower ones.
TEST_F(VideoWidgetTest, TheGridGivesMessagesTheirHeightBeforeTheLeastWaste)
{
    float const wide = 16.0f / 9.0f;
    VideoWidget::CellHeightRule const message = [](int cellWidth) { return cellWidth >= 200 ? 70 : 110; };
    struct Case
    {
        QSize page;
        int players;
        int labelWidth;
        int columns;
        int minimumHeight;
    };
    for (Case const& c : {// Three columns (rows of 80 px) would waste less, but cut the messages.
                          Case{QSize(500, 160), 4, 140, 2, 140},
                          // Four of 112 px are too narrow for the labels, three too low: two rows of two.
                          Case{QSize(450, 140), 4, 140, 2, 140},
                          // Too low for any: the count that comes closest.
                          Case{QSize(450, 100), 3, 140, 3, 110},
                          Case{QSize(300, 100), 3, 140, 1, 210}}) {
        SCOPED_TRACE(testing::Message() << c.page.width() << "x" << c.page.height() << ", " << c.players);
        EXPECT_EQ(VideoWidget::chooseColumnCount(c.page, c.players, wide, c.labelWidth, 20, nullptr, message),
                  c.columns);
        EXPECT_EQ(VideoWidget::minimumPageHeight(c.page.width(), c.players, c.labelWidth, message), c.minimumHeight);
    }
    // Without messages the waste alone decides, and the page may be as low as it likes.
    EXPECT_EQ(VideoWidget::chooseColumnCount(QSize(500, 160), 4, wide, 140, 20), 3);
    EXPECT_EQ(VideoWidget::chooseColumnCount(QSize(300, 100), 3, wide, 140, 20), 2);
    EXPECT_EQ(VideoWidget::minimumPageHeight(500, 4, 140, {}), 0);
}

TEST_F(VideoWidgetTest, ThePlayersAreThoseOfTheFirstFourSelectedLaps)
{
    RunRef const run = runWithChapters(QStringLiteral("grid"));
    RunRef const bare = makeRun({60, 60});
    auto dock = makeDock();
    EXPECT_EQ(dock->form()->stackedWidget->currentWidget(), dock->form()->pageNoVideo);
    EXPECT_EQ(dock->form()->labelNoVideo->text(), QStringLiteral("Please select one or more laps that have video."));
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Video"));

    RunRef const more = makeRun({60, 60});
    select({lap(run, 0), lap(bare, 0), lap(bare, 1), lap(more, 0), lap(more, 1)});
    QList<LapRef> const selected = state->getSelectedLaps();
    ASSERT_EQ(dock->players().size(), 4);
    QList<LapRef> shown;
    for (LapVideoWidget* player : dock->players())
        shown.append(player->lap());
    EXPECT_EQ(shown, selected.mid(0, 4));
    EXPECT_EQ(dock->form()->stackedWidget->currentWidget(), dock->form()->pageVideo);

    // Only a change of a run's set of videos rebuilds the players.
    QList<QPointer<LapVideoWidget>> before;
    for (LapVideoWidget* player : dock->players())
        before.append(player);
    for (Run::Fields field : {Run::GENERAL, Run::DRIVER, Run::TRACK_LAYOUT})
        emit state->runChanged(run, field);
    settle();
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(dock->players().at(i), before.at(i).data());
    addChapter(bare, frameClip(QStringLiteral("two.mp4"), 2.0), 0, 2);
    settle();
    for (QPointer<LapVideoWidget> const& old : before)
        EXPECT_TRUE(old.isNull());
    EXPECT_EQ(dock->players().size(), 4);

    state->clearLapSelection();
    settle();
    EXPECT_TRUE(dock->players().isEmpty());
    EXPECT_EQ(dock->form()->stackedWidget->currentWidget(), dock->form()->pageNoVideo);
}

// The grid shows the players in selection order, whatever the laps' addresses.
TEST_F(VideoWidgetTest, TheGridFollowsTheSelectionOrder)
{
    RunRef const one = makeRun({60});
    RunRef const other = makeRun({60});
    auto const [first, second] = pellwick::test::higherAddressFirst(lap(one, 0), lap(other, 0));
    QDateTime const start(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    first->getRun()->setStartTime(start);
    second->getRun()->setStartTime(start.addSecs(3600));
    auto dock = makeDock();
    select({second, first});
    ASSERT_EQ(state->getSelectedLaps(), (QList<LapRef>{first, second}));
    QList<LapVideoWidget*> const players = dock->players();
    ASSERT_EQ(players.size(), 2);
    EXPECT_EQ(players.at(0)->lap(), first);
    EXPECT_EQ(players.at(1)->lap(), second);
    // The first lap's player comes first in reading order on the page.
    QPoint const a = players.at(0)->mapTo(dock.get(), QPoint());
    QPoint const b = players.at(1)->mapTo(dock.get(), QPoint());
    EXPECT_TRUE(a.y() < b.y() || (a.y() == b.y() && a.x() < b.x())) << a.x() << "," << a.y() << " " << b.x() << "," << b.y();
}

// The chain covers the first lap's start only: one player shows a picture, two a page of text.
TEST_F(VideoWidgetTest, AResizeThatKeepsTheColumnsLeavesTheLayout)
{
    RunRef const run = makeRun({60, 60, 60});
    addChapter(run, frameClip(QStringLiteral("two.mp4"), 2.0), 1, 2);
    auto dock = makeDock(QSize(900, 600));
    select({lap(run, 0), lap(run, 1), lap(run, 2)});
    // Rows and players share the page equally, whatever they show, on a wide page and a narrow
    // one (where the text pages wrap into many lines).
    for (LapVideoWidget* player : dock->players()) {
        EXPECT_NEAR(player->height(), 300, 1);
        EXPECT_GE(player->width(), 449);
    }
    dock->resize(400, 330);
    settle();
    // Too narrow for two lap labels side by side: one column of three, each label whole.
    for (LapVideoWidget* player : dock->players()) {
        EXPECT_NEAR(player->height(), 110, 1);
        EXPECT_GE(player->width(), player->preferredWidthOfLapLabel().width());
    }
    dock->resize(900, 600);
    settle();
    QVBoxLayout* layout = dock->form()->pageVideoLayout;
    auto items = [layout] {
        QList<QLayoutItem*> result;
        for (int i = 0; i < layout->count(); ++i)
            result.append(layout->itemAt(i));
        return result;
    };
    // Three players on a wide page: two rows.
    QList<QLayoutItem*> const rows = items();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->layout()->count(), 2);
    EXPECT_EQ(rows[1]->layout()->count(), 1);
    dock->resize(920, 610);
    settle();
    EXPECT_EQ(items(), rows);
    // A tall page takes one column; every player keeps its share of the page.
    dock->resize(300, 1000);
    settle();
    ASSERT_EQ(layout->count(), 3);
    for (int i = 0; i < 3; ++i) {
        QWidget* player = layout->itemAt(i)->widget();
        ASSERT_TRUE(player);
        EXPECT_TRUE(player->isVisible());
        EXPECT_EQ(player->width(), 300);
        EXPECT_NEAR(player->height(), 333, 1);
    }
}

// Laps without video each show "The current selection has no associated video." above "Load
// Video". Docks of the main window's sizes (after start on a 1600x1000 screen, and a higher one):
// every page gets the height of its message wrapped to its width, the button below it, and the
// picture shows every line of it.
TEST_F(VideoWidgetTest, LapsWithoutVideoShowTheirWholeMessage)
{
    RunRef const run = makeRun({60, 60, 60, 60});
    for (int const laps : {3, 4}) {
        for (QSize const& size : {QSize(449, 162), QSize(400, 260)}) {
            SCOPED_TRACE(testing::Message() << laps << " laps, " << size.width() << "x" << size.height());
            auto dock = makeDock(size);
            select(run->getLaps().mid(0, laps));
            ASSERT_EQ(dock->players().size(), laps);
            EXPECT_EQ(dock->width(), size.width());
            for (LapVideoWidget* player : dock->players()) {
                ASSERT_EQ(player->form()->stackedWidget->currentWidget(), player->form()->pageBadVideo);
                QLabel const* label = player->form()->labelBadVideo;
                QPushButton const* button = player->form()->buttonLoadVideo;
                EXPECT_GE(label->height(), label->heightForWidth(label->width()));
                QRect const labelArea(label->mapTo(player, QPoint()), label->size());
                QRect const buttonArea(button->mapTo(player, QPoint()), button->size());
                EXPECT_GE(buttonArea.top(), labelArea.bottom());
                EXPECT_GE(button->height(), button->sizeHint().height());
                EXPECT_TRUE(player->rect().contains(buttonArea));
                EXPECT_TRUE(dock->rect().contains(player->geometry()));

                // Lines drawn: bands of rows with dark pixels across the label's area.
                QImage const image = player->grab().toImage();
                int bands = 0;
                bool inBand = false;
                for (int y = labelArea.top(); y <= labelArea.bottom(); ++y) {
                    bool ink = false;
                    for (int x = labelArea.left(); x <= labelArea.right() && !ink; ++x)
                        ink = qGray(image.pixel(x, y)) < 128;
                    bands += ink && !inBand ? 1 : 0;
                    inBand = ink;
                }
                QRect const wrapped = label->fontMetrics().boundingRect(
                    QRect(0, 0, label->contentsRect().width(), 1000), Qt::AlignCenter | Qt::TextWordWrap,
                    label->text());
                EXPECT_EQ(bands, wrapped.height() / label->fontMetrics().lineSpacing());
            }
        }
    }
}

// A chain whose second chapter's file is gone: the cursor moving into it puts the message in
// place of the picture, and the dock asks for its height; back in the first, it asks no more.
TEST_F(VideoWidgetTest, APlayerThatLosesItsPictureGetsTheHeightOfItsMessage)
{
    RunRef const run = makeRun({60});
    addChapter(run, frameClip(QStringLiteral("kept.mp4"), 8.0), 1, 8);
    addChapter(run, missingClip(), 9, 8);
    auto dock = makeDock(QSize(449, 100));
    select({lap(run, 0)});
    ASSERT_EQ(dock->players().size(), 1);
    LapVideoWidget* player = dock->players().first();
    QWidget const* pictureless = player->form()->pageBadVideo;
    QStackedWidget const* pages = player->form()->stackedWidget;
    setCursor(lap(run, 0), 3.0);
    settle();
    ASSERT_NE(pages->currentWidget(), pictureless);
    EXPECT_EQ(dock->minimumHeight(), 100);

    setCursor(lap(run, 0), 12.0);
    settle();
    ASSERT_EQ(pages->currentWidget(), pictureless);
    EXPECT_GT(player->heightOfMessageAt(449), 100);
    EXPECT_EQ(dock->minimumHeight(), player->heightOfMessageAt(449));
    EXPECT_GE(dock->height(), dock->minimumHeight());

    setCursor(lap(run, 0), 3.0);
    settle();
    ASSERT_NE(pages->currentWidget(), pictureless);
    EXPECT_EQ(dock->minimumHeight(), 100);
}

TEST_F(VideoWidgetTest, CursorMovesSeekOnceAndNotWhilePlayingOrHidden)
{
    RunRef const run = runWithChapters(QStringLiteral("burst"));
    RunRef const bare = makeRun({60});
    auto dock = makeDock();
    select({lap(run, 0), lap(bare, 0)});
    ASSERT_EQ(dock->counting().size(), 2);
    CountingPlayer* withVideo = nullptr;
    CountingPlayer* without = nullptr;
    for (CountingPlayer* player : dock->counting())
        (player->lap() == lap(run, 0) ? withVideo : without) = player;
    ASSERT_TRUE(withVideo && without);

    // Selecting placed the cursors: that was one seek.
    int const selected = withVideo->seeks;
    for (int i = 0; i < 10; ++i) {
        setCursor(lap(run, 0), 1.0 + 0.04 * i);
        setCursor(lap(bare, 0), 1.0 + 0.04 * i);
    }
    settle();
    EXPECT_EQ(withVideo->seeks, selected + 1);
    // A run without video is not asked to seek.
    EXPECT_EQ(without->seeks, 0);

    startPlaying();
    setCursor(lap(run, 0), 5.0);
    settle();
    EXPECT_EQ(withVideo->seeks, selected + 1);
    state->setPlayMode(false);

    dock->hide();
    EXPECT_TRUE(dock->players().isEmpty());
    setCursor(lap(run, 0), 6.0);
    settle();
    EXPECT_TRUE(dock->players().isEmpty());
    dock->show();
    settle();
    EXPECT_EQ(dock->players().size(), 2);
}

TEST_F(VideoWidgetTest, HidingTheDockStopsPlayModeAndAHiddenDockOpensNoVideo)
{
    RunRef const run = runWithChapters(QStringLiteral("hide"));
    auto dock = makeDock();
    select({lap(run, 0)});
    ASSERT_EQ(dock->players().size(), 1);
    startPlaying();
    ASSERT_TRUE(state->getPlayMode());
    dock->hide();
    EXPECT_FALSE(state->getPlayMode());
    select({lap(run, 0)});
    state->clearLapSelection();
    select({lap(run, 0)});
    EXPECT_TRUE(dock->players().isEmpty());
}

TEST_F(VideoWidgetTest, TheCursorsLapTimeShowsTheFrameAtThatChainTime)
{
    RunRef const run = runWithChapters(QStringLiteral("step"));
    auto dock = makeDock();
    select({lap(run, 0)});
    LapVideoWidget* player = dock->players().value(0);
    ASSERT_TRUE(player);
    // Lap time 3 s: chain position 4 s, frame 100 of chapter 1; each 40 ms step is the next frame.
    for (int step = 0; step < 4; ++step) {
        setCursor(lap(run, 0), 3.0 + 0.04 * step);
        ASSERT_TRUE(waitFor([&] { return !player->player()->isSeeking() && shownFrame(player->renderer()) == 100 + step; }))
            << step << ": " << shownFrame(player->renderer());
        EXPECT_NEAR(shownLapTime(player), 3.0 + 0.04 * step, 1e-9);
    }
    // Across the boundary (lap time 7 s): lap time 8.5 s is 1.5 s into chapter 2.
    setCursor(lap(run, 0), 8.5);
    ASSERT_TRUE(waitFor([&] { return !player->player()->isSeeking() && shownFrame(player->renderer()) == 37; }));
    EXPECT_NEAR(shownLapTime(player), 8.48, 1e-9);
    EXPECT_TRUE(player->player()->file().endsWith(QStringLiteral("step2.mp4")));
}

// Play mode for 10 s of the test's clock from lap time 3 s: the chain crosses from chapter 1 into
// chapter 2 at lap time 7 s. After every tick the picture and the player's clock are within 0.1 s
// of the cursor.
TEST_F(VideoWidgetTest, PlayingKeepsVideoWithTheCursorAcrossAChapterBoundary)
{
    RunRef const run = runWithChapters(QStringLiteral("play"));
    auto dock = makeDock();
    select({lap(run, 0)});
    LapVideoWidget* player = dock->players().value(0);
    ASSERT_TRUE(player);
    setCursor(lap(run, 0), 3.0);
    ASSERT_TRUE(waitFor([&] { return shownFrame(player->renderer()) == 100; }));
    startPlaying();
    double worst = 0.0;
    qint64 sinceTimer = 0;
    for (int i = 0; i < 125; ++i) {
        time.now += 80;
        tick();
        // The player's own 100 ms timer.
        sinceTimer += 80;
        if (sinceTimer >= 100) {
            sinceTimer -= 100;
            player->updateVideoPosition();
        }
        ASSERT_TRUE(settled(player)) << i;
        double const cursor = cursorOf(lap(run, 0));
        double const clock = player->videoTimeToLapTime();
        double const picture = shownLapTime(player);
        ASSERT_FALSE(std::isnan(picture)) << i;
        // The picture lags the clock by at most one frame.
        worst = std::max({worst, std::fabs(clock - cursor), std::fabs(picture - cursor)});
        EXPECT_LE(std::fabs(clock - cursor), 0.1) << i;
        EXPECT_LE(std::fabs(picture - cursor), 0.1) << i << " cursor " << cursor << " picture " << picture;
    }
    EXPECT_NEAR(cursorOf(lap(run, 0)), 13.0, 0.1);
    EXPECT_TRUE(player->player()->file().endsWith(QStringLiteral("play2.mp4")));
    RecordProperty("worstGapMs", int(worst * 1000));
}

// Two players out of step on a normal tick: the first with a loaded chapter moves the cursors
// (once, by its own difference), the other moves its video to its cursor.
TEST_F(VideoWidgetTest, OnlyOnePlayerSteersTheData)
{
    RunRef const first = runWithChapters(QStringLiteral("steer_a"));
    RunRef const second = runWithChapters(QStringLiteral("steer_b"));
    auto dock = makeDock(QSize(1200, 400));
    select({lap(first, 0), lap(second, 0)});
    ASSERT_EQ(dock->players().size(), 2);
    LapVideoWidget* steering = dock->players().at(0);
    LapVideoWidget* following = dock->players().at(1);
    setCursor(lap(first, 0), 2.0);
    setCursor(lap(second, 0), 2.0);
    ASSERT_TRUE(waitFor([&] { return settled(steering) && settled(following) && !std::isnan(shownLapTime(following)); }));
    ASSERT_TRUE(steering->hasLoadedChapter() && following->hasLoadedChapter());

    // Both videos ahead of their cursors, by 0.5 s and 1 s.
    steering->seek(qint64(2.5 * TD_ONE_SECOND));
    following->seek(qint64(3.0 * TD_ONE_SECOND));
    LapRef const steeringLap = steering->lap();
    LapRef const followingLap = following->lap();
    // Two ticks in which the cursors do not run on: whichever player hears a tick first, the
    // cursors move once, by the steering player's 0.5 s, and the other video goes to its cursor.
    emit state->playTimerTick(false);
    emit state->playTimerTick(false);
    EXPECT_NEAR(cursorOf(steeringLap), 2.5, 1e-9);
    EXPECT_NEAR(cursorOf(followingLap), 2.5, 1e-9);
    EXPECT_NEAR(following->videoTimeToLapTime(), 2.5, 1e-3);
    EXPECT_NEAR(steering->videoTimeToLapTime(), 2.5, 1e-3);
}

TEST_F(VideoWidgetTest, AnAcceptedAlignmentIsWrittenIntoTheRun)
{
    RunRef const run = runWithChapters(QStringLiteral("align"));
    auto dock = makeDock();
    dock->shift = 2 * TD_ONE_SECOND;
    dock->syncVideos(run);
    EXPECT_EQ(dock->alignments, 1);
    QList<qint64> offsets;
    for (JyxReference<Video> const& video : run->getDefaultVideos())
        offsets.append(video->getOffset());
    std::sort(offsets.begin(), offsets.end());
    EXPECT_EQ(offsets, (QList<qint64>{TD_ONE_SECOND, 9 * TD_ONE_SECOND}));

    dock->accept = true;
    dock->syncVideos(run);
    offsets.clear();
    for (JyxReference<Video> const& video : run->getDefaultVideos())
        offsets.append(video->getOffset());
    std::sort(offsets.begin(), offsets.end());
    EXPECT_EQ(offsets, (QList<qint64>{3 * TD_ONE_SECOND, 11 * TD_ONE_SECOND}));
}

// "Change Video" replaces the run's chain by the chosen recording's chapters, back to back from 0;
// the players are rebuilt for the new videos, and the dock (not the player that asked, which the
// rebuild deletes) then opens the alignment once.
TEST_F(VideoWidgetTest, ChangingTheVideoReplacesTheChainAndThenAlignsItOnce)
{
    RunRef const run = runWithChapters(QStringLiteral("before"));
    select({lap(run, 0)});
    auto dock = makeDock();
    ASSERT_EQ(dock->players().size(), 1);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QStringList chapters;
    for (QString const& name : {QStringLiteral("GOPR0042.MP4"), QStringLiteral("GP010042.MP4")}) {
        QString const path = folder.filePath(name);
        ASSERT_TRUE(QFile::copy(frameClip(QStringLiteral("change.mp4"), 2.0), path));
        chapters.append(path);
    }
    QString asked;
    VideoManagement::setVideoFileChooser([&](QWidget*, QString const& current) {
        asked = current;
        return chapters.last();
    });
    QPointer<LapVideoWidget> const asking = dock->players().first();
    asking->changeVideo();
    VideoManagement::setVideoFileChooser({});
    EXPECT_EQ(asked, QFileInfo(frameClip(QStringLiteral("before1.mp4"), 8.0)).absoluteFilePath());
    EXPECT_TRUE(waitFor([&] { return dock->alignments == 1; }));
    settle();
    EXPECT_EQ(dock->alignments, 1);
    EXPECT_TRUE(asking.isNull());
    QList<JyxReference<Video>> const videos = run->getDefaultVideos();
    ASSERT_EQ(videos.size(), 2);
    EXPECT_EQ(videos[0]->getPath().absoluteFilePath(), chapters[0]);
    EXPECT_EQ(videos[1]->getPath().absoluteFilePath(), chapters[1]);
    EXPECT_EQ(videos[0]->getOffset(), 0);
    EXPECT_EQ(videos[0]->getDuration(), 2 * TD_ONE_SECOND);
    EXPECT_EQ(videos[1]->getOffset(), 2 * TD_ONE_SECOND);
}

} // namespace

} // namespace video_widget_test

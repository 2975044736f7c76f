// The per-lap player: where a lap time falls on the chain of chapters, the pages without a
// picture, the 0.1 s step rule on play ticks, the options and mute buttons, deferred refreshes
// and the driver it watches.

#include "support_VideoLaps.h"

#include "video/LapVideoWidget.h"
#include "video/player/ExternalClock.h"
#include "video/player/VideoFrameWidget.h"
#include "video/player/VideoPlayer.h"

#include "widgets/WaitingSpinnerWidget.h"

#include "model/platform/Icons.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include <memory>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace lap_video_widget_test {

using namespace videotest;

namespace {

class LapVideoWidgetTest : public VideoLapsFixture
{
protected:
    std::unique_ptr<LapVideoWidget> makePlayer(LapRef const& lap)
    {
        auto player = std::make_unique<LapVideoWidget>(store, lap, nullptr);
        player->setTimeSource(time.source());
        player->resize(480, 360);
        player->show();
        settle();
        return player;
    }

    // Waits until the player shows the frame of that chapter file and no seek is outstanding.
    static bool shows(LapVideoWidget* player, QString const& file, int frame)
    {
        return waitFor([=] {
            return !player->player()->isSeeking() && player->player()->file() == file
                && shownFrame(player->renderer()) == frame;
        });
    }

    static QWidget* page(LapVideoWidget* player) { return player->form()->stackedWidget->currentWidget(); }

    static QImage imageOf(QIcon const& icon) { return icon.pixmap(16, 16).toImage(); }
};

// Chapters at 2 s (10 s long) and 12 s; the lap starts 5 s into the run.
TEST_F(LapVideoWidgetTest, ALapTimeFallsOnItsChapterOfTheChain)
{
    QString const first = frameClip(QStringLiteral("ten_a.mp4"), 10.0);
    QString const second = frameClip(QStringLiteral("ten_b.mp4"), 10.0);
    RunRef const run = makeRun({5, 30});
    JyxReference<Video> const chapter0 = addChapter(run, first, 2, 10);
    JyxReference<Video> const chapter1 = addChapter(run, second, 12, 10);
    auto player = makePlayer(lap(run, 1));
    EXPECT_EQ(player->firstVideoOffset(), 2 * TD_ONE_SECOND);

    // Cursor 4 s: run time 9 s, chain position 11 s, chain time 13 s: chapter 1 at 1 s.
    player->seek(4 * TD_ONE_SECOND);
    EXPECT_EQ(player->clock()->valueMs(), 11000);
    EXPECT_EQ(player->getCurrentVideo().data(), chapter1.data());
    EXPECT_DOUBLE_EQ(player->getPositionInCurrentVideo(), 1.0);
    EXPECT_DOUBLE_EQ(player->videoTimeToLapTime(), 4.0);
    EXPECT_TRUE(shows(player.get(), second, 25));
    EXPECT_EQ(page(player.get()), player->form()->pageVideo);
    EXPECT_TRUE(player->hasLoadedChapter());

    // Chain time 12 s, the boundary the chapters share: chapter 0, at its end.
    player->seek(3 * TD_ONE_SECOND);
    EXPECT_EQ(player->getCurrentVideo().data(), chapter0.data());
    EXPECT_DOUBLE_EQ(player->getPositionInCurrentVideo(), 10.0);
    EXPECT_TRUE(shows(player.get(), first, 249));

    // Before the chain and after its end: no picture for that point.
    for (double lapTime : {-8.0, 16.0, -7.001}) {
        player->seek(qint64(lapTime * TD_ONE_SECOND));
        EXPECT_TRUE(player->getCurrentVideo().isNull()) << lapTime;
        EXPECT_TRUE(std::isnan(player->videoTimeToLapTime())) << lapTime;
        EXPECT_EQ(page(player.get()), player->form()->pageNoVideo) << lapTime;
    }
    EXPECT_EQ(player->form()->labelNoVideo->text(),
              QStringLiteral("There is no video available for this point in the data."));
    EXPECT_DOUBLE_EQ(player->getFullVideoDuration(), 20.0);
    // Back on the chain, the picture comes back.
    player->seek(0);
    EXPECT_TRUE(shows(player.get(), first, 175));
    EXPECT_EQ(page(player.get()), player->form()->pageVideo);
}

// Paused, a chapter that opens while the player works keeps the clock on the cursor's point: the
// wall clock moving meanwhile (here a millisecond on every reading) moves neither picture nor data.
TEST_F(LapVideoWidgetTest, AChapterOpenedWhilePausedKeepsTheClockOnTheCursor)
{
    QString const first = frameClip(QStringLiteral("ten_a.mp4"), 10.0);
    QString const second = frameClip(QStringLiteral("ten_b.mp4"), 10.0);
    RunRef const run = makeRun({5, 30});
    addChapter(run, first, 2, 10);
    addChapter(run, second, 12, 10);
    auto player = makePlayer(lap(run, 1));
    qint64 wall = 5000;
    player->setTimeSource([&wall] { return wall++; });
    // Into the second chapter (chain position 11 s), back into the first (8.5 s), and again.
    for (auto [lapTime, chainMs] : {std::pair{4.0, 11000}, std::pair{1.5, 8500}, std::pair{6.25, 13250}}) {
        player->seek(qint64(lapTime * TD_ONE_SECOND));
        EXPECT_EQ(player->clock()->valueMs(), chainMs) << lapTime;
        EXPECT_DOUBLE_EQ(player->videoTimeToLapTime(), lapTime);
    }
    player->setTimeSource(time.source());
}

// An alignment accepted while the player shows a lap moves the chain under the same file: the
// picture follows to the same lap time, without a cursor move.
TEST_F(LapVideoWidgetTest, AnEditedOffsetKeepsThePictureAtTheSameLapTime)
{
    QString const file = frameClip(QStringLiteral("twenty.mp4"), 20.0);
    RunRef const run = makeRun({5, 30});
    JyxReference<Video> const chapter = addChapter(run, file, 2, 20);
    auto player = makePlayer(lap(run, 1));
    // Cursor 4 s: run time 9 s, chain position 11 s.
    player->seek(4 * TD_ONE_SECOND);
    ASSERT_TRUE(shows(player.get(), file, 275 % 256));

    // The video now runs 5 s ahead of the data: chain position 14 s.
    chapter->setOffset(5 * TD_ONE_SECOND);
    settle();
    EXPECT_EQ(player->firstVideoOffset(), 5 * TD_ONE_SECOND);
    EXPECT_DOUBLE_EQ(player->videoTimeToLapTime(), 4.0);
    EXPECT_TRUE(shows(player.get(), file, 350 % 256)) << shownFrame(player->renderer());
}

TEST_F(LapVideoWidgetTest, WithoutAPlayableVideoTheBadPageSaysWhy)
{
    struct Case
    {
        QString path; // empty: the run has no video
        QString text;
    };
    QString const cannot = QStringLiteral("The current video cannot be loaded.");
    for (Case const& c : {Case{QString(), QStringLiteral("The current selection has no associated video.")},
                          Case{missingClip(), cannot}, Case{garbageClip(), cannot}, Case{soundOnlyClip(), cannot}}) {
        RunRef const run = makeRun({30});
        if (!c.path.isEmpty())
            addChapter(run, c.path, 1, 10);
        auto player = makePlayer(lap(run, 0));
        player->seek(2 * TD_ONE_SECOND);
        EXPECT_EQ(page(player.get()), player->form()->pageBadVideo) << c.path.toStdString();
        EXPECT_EQ(player->form()->labelBadVideo->text(), c.text) << c.path.toStdString();
        EXPECT_FALSE(player->player()->isLoaded());
        EXPECT_FALSE(player->spinner()->isSpinning());
        EXPECT_DOUBLE_EQ(player->aspectRatio(), 16.0 / 9.0);
        EXPECT_TRUE(player->form()->buttonLoadVideo->isEnabled());
    }
}

// Video at lap time 4 s; the cursor is put 0.1 s (as near as doubles go) or 0.1001 s away.
TEST_F(LapVideoWidgetTest, VideoAndDataFurtherApartThanATenthAreBroughtTogether)
{
    RunRef const run = makeRun({5, 30});
    addChapter(run, frameClip(QStringLiteral("ten_a.mp4"), 10.0), 2, 10);
    addChapter(run, frameClip(QStringLiteral("ten_b.mp4"), 10.0), 12, 10);
    LapRef const shown = lap(run, 1);
    select({shown});
    auto player = makePlayer(shown);

    struct Case
    {
        double cursor;
        bool force;
        double cursorAfter;
        double videoAfter;
    };
    for (Case const& c : {Case{4.1, false, 4.1, 4.0}, Case{4.1001, false, 4.0, 4.0}, Case{4.1, true, 4.1, 4.0},
                          Case{4.1001, true, 4.1001, 4.1}}) {
        player->seek(4 * TD_ONE_SECOND);
        ASSERT_DOUBLE_EQ(player->videoTimeToLapTime(), 4.0);
        setCursor(shown, c.cursor);
        player->handlePlayTimerTick(c.force);
        EXPECT_NEAR(cursorOf(shown), c.cursorAfter, 1e-12) << c.cursor << (c.force ? " forced" : "");
        EXPECT_NEAR(player->videoTimeToLapTime(), c.videoAfter, 1e-12) << c.cursor << (c.force ? " forced" : "");
    }

    // A lap without a cursor, and a run without video, change nothing.
    RunRef const bare = makeRun({30});
    auto without = makePlayer(lap(bare, 0));
    without->handlePlayTimerTick(true);
    without->handlePlayTimerTick(false);
    EXPECT_EQ(without->firstVideoOffset(), TD_INVALID);
    EXPECT_NEAR(cursorOf(shown), 4.1001, 1e-12);
}

TEST_F(LapVideoWidgetTest, AChainStartingAtZeroIsMarkedUnaligned)
{
    struct Case
    {
        double offset; // NaN: no video
        char const* buttonIcon;
        char const* alignIcon; // null: none
        char const* changeIcon;
    };
    double const none = std::numeric_limits<double>::quiet_NaN();
    for (Case const& c : {Case{0.0, "warning", "warning", "blank"}, Case{2.0, "configure", nullptr, nullptr},
                          Case{-0.5, "configure", nullptr, nullptr}, Case{none, "configure", nullptr, nullptr}}) {
        RunRef const run = makeRun({30});
        if (!std::isnan(c.offset))
            addChapter(run, frameClip(QStringLiteral("two.mp4"), 2.0), c.offset, 2);
        auto player = makePlayer(lap(run, 0));
        EXPECT_EQ(imageOf(player->optionsButton()->icon()), imageOf(getIcon(QLatin1String(c.buttonIcon))))
            << c.offset;
        QList<QAction*> const actions = player->optionsButton()->menu()->actions();
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(actions[0]->text(), QStringLiteral("Align"));
        EXPECT_EQ(actions[1]->text(), QStringLiteral("Change Video"));
        auto checkIcon = [&](QAction* action, char const* name) {
            if (name)
                EXPECT_EQ(imageOf(action->icon()), imageOf(getIcon(QLatin1String(name)))) << c.offset;
            else
                EXPECT_TRUE(action->icon().isNull()) << c.offset;
            EXPECT_TRUE(action->isEnabled());
            EXPECT_TRUE(action->shortcut().isEmpty());
        };
        checkIcon(actions[0], c.alignIcon);
        checkIcon(actions[1], c.changeIcon);
    }
}

TEST_F(LapVideoWidgetTest, BurstsOfChangesRefreshTheLabelsOnce)
{
    RunRef const run = makeRun({30, 31});
    addChapter(run, frameClip(QStringLiteral("two.mp4"), 2.0), 1, 2);
    select({lap(run, 0)});
    auto player = makePlayer(lap(run, 0));
    int const labels = player->lapLabelRefreshes();
    int const options = player->optionsLabelRefreshes();
    for (int i = 0; i < 10; ++i)
        emit state->runChanged(run, Run::GENERAL);
    settle();
    EXPECT_EQ(player->lapLabelRefreshes(), labels + 1);
    EXPECT_EQ(player->optionsLabelRefreshes(), options + 1);
    for (int i = 0; i < 10; ++i)
        emit state->lapChanged(lap(run, 0), Lap::COLOR);
    settle();
    EXPECT_EQ(player->lapLabelRefreshes(), labels + 2);
    EXPECT_EQ(player->optionsLabelRefreshes(), options + 1);
}

TEST_F(LapVideoWidgetTest, TheLapLabelNamesLapDriverAndTimeAndWatchesOneDriver)
{
    RunRef const run = makeRun({61.25, 59.5, 70});
    DriverRef const anna = store->newDriver();
    anna->setName(QStringLiteral("Anna"));
    DriverRef const ben = store->newDriver();
    ben->setName(QStringLiteral("Ben"));
    run->setDriver(anna);
    lap(run, 2)->setLapType(Lap::IN_LAP);
    auto player = makePlayer(lap(run, 1));
    auto registrations = [&](DriverRef const& driver) {
        return player->getMonitoredObjects().count(static_cast<JyxMonitorableObject*>(driver.data()));
    };
    for (int i = 0; i < 5; ++i)
        player->refreshLapLabel();
    EXPECT_EQ(registrations(anna), 1);
    EXPECT_EQ(player->form()->labelDriverName->text(), QStringLiteral("Anna"));
    EXPECT_EQ(player->form()->labelLapNumber->text(), QString::number(lap(run, 1)->getLapNumberInRun()));
    EXPECT_EQ(player->form()->labelLapTime->text(), QStringLiteral("59.500"));
    EXPECT_EQ(player->form()->labelLapTime->styleSheet(), QStringLiteral("font: bold;"));

    run->setDriver(ben);
    player->refreshLapLabel();
    EXPECT_EQ(registrations(anna), 0);
    EXPECT_EQ(registrations(ben), 1);
    // A change of the watched driver shows at once.
    ben->setName(QStringLiteral("Benedikt"));
    EXPECT_EQ(player->form()->labelDriverName->text(), QStringLiteral("Benedikt"));

    run->setDriver(DriverRef());
    player->refreshLapLabel();
    EXPECT_EQ(registrations(ben), 0);
    EXPECT_EQ(player->form()->labelDriverName->text(), QStringLiteral("Unknown"));
    EXPECT_TRUE(player->form()->labelDriverIcon->isHidden());

    auto inLap = makePlayer(lap(run, 2));
    EXPECT_EQ(inLap->form()->labelLapNumber->text(), QStringLiteral("In"));
    EXPECT_TRUE(inLap->form()->labelLapTime->styleSheet().isEmpty());
}

TEST_F(LapVideoWidgetTest, TheMuteButtonTogglesSoundAndItsIcon)
{
    RunRef const run = makeRun({30});
    addChapter(run, frameClip(QStringLiteral("two.mp4"), 2.0), 1, 2);
    auto player = makePlayer(lap(run, 0));
    QImage const muted = imageOf(getIcon(QStringLiteral("sound_mute")));
    QImage const audible = imageOf(getIcon(QStringLiteral("sound")));
    EXPECT_TRUE(player->player()->isMuted());
    EXPECT_EQ(imageOf(player->muteButton()->icon()), muted);
    player->muteButton()->click();
    EXPECT_FALSE(player->player()->isMuted());
    EXPECT_EQ(imageOf(player->muteButton()->icon()), audible);
    player->muteButton()->click();
    EXPECT_TRUE(player->player()->isMuted());
    EXPECT_EQ(imageOf(player->muteButton()->icon()), muted);
}

} // namespace

} // namespace lap_video_widget_test

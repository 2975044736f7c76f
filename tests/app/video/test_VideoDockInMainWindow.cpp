// The main window with the sample session and its video dock: three laps selected, the chain (two
// chapters of a camera's recording) covering the first two laps, the third lap outside it. Saved
// when PELLWICK_SCREENSHOTS names a folder (run under Xvfb with QT_QPA_PLATFORM=xcb to look at
// it as drawn on a screen). The alignment dialog on the same session, likewise.

#include "support_VideoLaps.h"

#include "video/LapVideoWidget.h"
#include "video/VideoSyncDialog.h"
#include "video/VideoWidget.h"
#include "video/player/VideoFrameWidget.h"
#include "video/player/VideoPlayer.h"
#include "settings/JyxUserSettings.h"
#include "windows/main/MainDockingWindow.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/package/JyxParser.h"

#include <QAction>
#include <QProgressBar>
#include <QPushButton>
#include <QApplication>
#include <QMessageBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>

#include <memory>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace video_dock_in_main_window_test {

using namespace videotest;

namespace {

class VideoDockInMainWindowTest : public VideoLapsFixture
{
protected:
    void SetUp() override
    {
        VideoLapsFixture::SetUp();
        installLoggerChannelTables();
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<RunRef, ParserUnmappedData> unmapped;
        sample = JyxParser().parseFile(QStringLiteral(PELLWICK_BUILT_SAMPLE_FOLDER "/sampledata1.jyx"), sources, {},
                                       warnings, unmapped, nullptr, nullptr);
        ASSERT_TRUE(sample);
        state->setStore(sample);
    }

    void TearDown() override
    {
        window.reset();
        VideoLapsFixture::TearDown();
        if (sample)
            sample->close();
    }

    JyxReference<Store> sample;
    std::unique_ptr<MainDockingWindow> window;
};

TEST_F(VideoDockInMainWindowTest, ThreeLapsOfTheSampleSessionTwoInsideTheChain)
{
    RunList const runs = sample->getRuns();
    ASSERT_EQ(runs.size(), 1);
    RunRef const run = runs.first();
    LapList const laps = run->getNonHiddenLaps();
    ASSERT_GE(laps.size(), 3);

    // A camera started 4 s before the first lap and split its recording in two chapters, the
    // boundary inside the second lap; it stopped before the third lap's cursor.
    double const start = double(laps[0]->getLapStartInRun()) / 1e9;
    double const chainSeconds = double(laps[2]->getLapStartInRun()) / 1e9 - start + 4.0 + 10.0;
    pellwick::test::ClipSpec spec;
    spec.seconds = chainSeconds / 2.0;
    spec.sound = false;
    spec.codec = pellwick::test::ClipSpec::Codec::H264;
    spec.picture = pellwick::test::ClipSpec::Picture::Scene;
    spec.width = 192;
    spec.height = 108;
    spec.framesPerSecond = 5;
    spec.keyFrameInterval = 5;
    QString error;
    QStringList const chapters = pellwick::test::writeChapters(clipFolder(), QStringLiteral("camera"), 2, spec, &error);
    ASSERT_EQ(chapters.size(), 2) << error.toStdString();
    // The chain's first offset: the run's time zero is seen 4 s before the first lap's start.
    double const first = 4.0 - start;
    addChapter(run, chapters[0], first, spec.seconds);
    addChapter(run, chapters[1], first + spec.seconds, spec.seconds);

    window = std::make_unique<MainDockingWindow>(sample);
    window->resize(1600, 1000);
    window->show();
    if (!window->videoToggle()->isChecked())
        window->videoToggle()->trigger();
    select({laps[0], laps[1], laps[2]});
    settle();
    auto* dock = qobject_cast<VideoWidget*>(window->videoDock()->widget());
    ASSERT_TRUE(dock);
    ASSERT_TRUE(waitFor([dock] { return dock->players().size() == 3; }));
    // The dock wide enough for three players side by side, as a person would pull it open.
    window->resizeDocks({window->videoDock()}, {760}, Qt::Horizontal);
    window->resizeDocks({window->videoDock()}, {420}, Qt::Vertical);
    for (LapRef const& lap : {laps[0], laps[1], laps[2]})
        setCursor(lap, 20.0);
    settle();

    // The two laps inside the chain show the picture at their cursor; the third says why it
    // shows none and offers what will place a video.
    for (LapVideoWidget* player : dock->players()) {
        if (player->lap() == laps[2]) {
            ASSERT_TRUE(waitFor([player] {
                return player->form()->stackedWidget->currentWidget() == player->form()->pageNoVideo;
            }));
            EXPECT_EQ(player->form()->labelNoVideo->text(),
                      QStringLiteral("There is no video available for this point in the data."));
            continue;
        }
        ASSERT_TRUE(waitFor([player] {
            return player->form()->stackedWidget->currentWidget() == player->form()->pageVideo
                && !player->player()->isSeeking() && !player->renderer()->picture().isNull();
        }));
        EXPECT_NEAR(player->videoTimeToLapTime(), 20.0, 1e-3);
    }
    EXPECT_TRUE(window->videoDock()->isVisible());
    EXPECT_EQ(window->dockWidgetArea(window->videoDock()), Qt::RightDockWidgetArea);

    QString const folder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
    if (!folder.isEmpty()) {
        waitFor([] { return false; }, 500);
        // The graph's note that the sample session has no distance channel is not what is shown.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget))
                box->close();
        }
        waitFor([] { return false; }, 300);
        if (QScreen* const screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(folder + QStringLiteral("/video-dock-screen.png"));
        window->videoDock()->grab().save(folder + QStringLiteral("/video-dock.png"));
    }
    // Closing the program with the dock on screen keeps it on screen for the next start.
    window.reset();
    EXPECT_TRUE(JyxUserSettings::isVideoVisible());
}

// The alignment dialog on the sample session and a camera clip with sound: the graph of the default
// channel with its tool bar, the track map, the picture, the sliders and the automatic alignment.
TEST_F(VideoDockInMainWindowTest, TheAlignmentDialogOnTheSampleSession)
{
    RunRef const run = sample->getRuns().first();
    pellwick::test::ClipSpec spec;
    spec.seconds = 40;
    spec.codec = pellwick::test::ClipSpec::Codec::H264;
    spec.picture = pellwick::test::ClipSpec::Picture::Scene;
    spec.width = 320;
    spec.height = 180;
    spec.framesPerSecond = 5;
    spec.keyFrameInterval = 5;
    QString const clip = videotest::clip(QStringLiteral("align-camera.mp4"), spec);
    WorkingVideoMultiMap videos;
    WorkingVideo chapter;
    chapter.path = QFileInfo(clip);
    chapter.duration = 40 * TD_ONE_SECOND;
    chapter.offset = 12 * TD_ONE_SECOND;
    chapter.angle = Video::DEFAULT_ANGLE;
    videos.insert(chapter);

    VideoSyncDialog dialog(sample, run, videos, nullptr);
    dialog.show();
    settle();
    EXPECT_DOUBLE_EQ(dialog.getOffset(), 12);
    EXPECT_EQ(dialog.form()->stackedWidgetVideo->currentWidget(), dialog.form()->pageVideo);
    EXPECT_EQ(dialog.form()->dataPlotStackedWidget->currentWidget(), dialog.form()->pagePlot);
    EXPECT_TRUE(dialog.getMapPlot());
    ASSERT_TRUE(waitFor([&] { return !dialog.getPlayer()->isSeeking(); }));

    // "Align automatically" on an engine whose search finds 15.25 s: the session's speed goes in,
    // the video moves to the offset found and the button says it is done.
    AutosyncThread::Engine engine;
    QVector<double> speedGiven;
    engine.loadModel = [](QString const&) {};
    engine.decode = [](QString const&, ProgressReceiver const& progress) {
        progress(1);
        return QVector<short>(100);
    };
    engine.spectrogram = [](QVector<short> const&, ProgressReceiver const& progress) {
        progress(1);
        return QVector<float>(10);
    };
    engine.search = [&speedGiven](QVector<float> const&, QVector<double> const& speed, QVector<double> const&,
                                  double, ProgressReceiver const& progress) {
        speedGiven = speed;
        progress(1);
        return 15.25;
    };
    dialog.setAutosyncEngine(engine);
    dialog.form()->buttonAutosync->click();
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !dialog.getAutosyncThread() && dialog.form()->autosyncProgressBar->isHidden()
            && dialog.form()->buttonAutosync->text() != QLatin1String("Align automatically")
            && !dialog.form()->buttonAutosync->text().endsWith(QLatin1String("..."));
    }));
    EXPECT_FALSE(speedGiven.isEmpty());
    EXPECT_NEAR(dialog.getOffset(), 15.25, 1e-3);
    EXPECT_EQ(dialog.form()->buttonAutosync->text(), QStringLiteral("Finished aligning"));
    EXPECT_FALSE(dialog.form()->buttonAutosync->isEnabled());
    EXPECT_TRUE(dialog.form()->groupData->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !dialog.getPlayer()->isSeeking(); }));

    QString const folder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
    if (!folder.isEmpty()) {
        waitFor([] { return false; }, 500);
        if (QScreen* const screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(folder + QStringLiteral("/alignment-dialog-screen.png"));
        dialog.grab().save(folder + QStringLiteral("/alignment-dialog.png"));
    }
}

} // namespace

} // namespace video_dock_in_main_window_test

// A camera's clip beside the logger's session: the video dock's "Load Video", the alignment
// dialog (a step, a click on the data plot, OK), the dock showing each selected lap's frame at its
// start, and the same frames after the program was closed and started again.
//
// The clip shows its frame number in greys (its low byte in the middle, its high byte in a band
// at the top), so the frame on screen is read from two pixels of the painted player.

#include "support_Journey.h"

#include "MediaClipWriter.h"

#include "video/LapVideoWidget.h"
#include "video/VideoSyncDialog.h"
#include "video/VideoWidget.h"
#include "video/player/VideoFrameWidget.h"
#include "video/player/VideoPlayer.h"
#include "video/widgets/VideoAlignmentWidget.h"

#include "plots/channel/ChannelPlot.h"
#include "plots/common/CommonAxisPlot.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QMap>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <cmath>

using namespace pellwick::test;

namespace {

using VideoJourney = SessionJourneyTest;

int constexpr CLIP_FRAMES_PER_SECOND = 10;

// "8:09.3", "42.0", "-": seconds of the alignment dialog's read-outs; NaN for other texts.
double readoutSeconds(QString const& text)
{
    QStringList const parts = text.trimmed().split(QLatin1Char(':'));
    bool ok = false;
    double const seconds = parts.last().toDouble(&ok);
    if (!ok || parts.size() > 2)
        return std::nan("");
    if (parts.size() == 1)
        return seconds;
    int const minutes = parts.first().toInt(&ok);
    return ok ? minutes * 60 + seconds : std::nan("");
}

// The number of the frame the player shows, read from what it paints; -1 without a picture.
int frameShownBy(LapVideoWidget* player)
{
    VideoFrameWidget* const renderer = player->renderer();
    if (!renderer || renderer->picture().isNull())
        return -1;
    QImage const painted = renderer->grab().toImage();
    QRect const video = renderer->videoRect();
    qreal const ratio = painted.devicePixelRatio();
    int const x = int((video.left() + video.width() / 2) * ratio);
    int const high = qRed(painted.pixel(x, int((video.top() + video.height() / 16) * ratio)));
    int const low = qRed(painted.pixel(x, int((video.top() + video.height() / 2) * ratio)));
    return high * 256 + low;
}

TEST_F(VideoJourney, AClipAlignedInTheDialogShowsEachLapsStartAndKeepsItAfterARestart)
{
    int const laps = 3;
    CircuitSession const session = writeCircuitExport(QStringLiteral("RSV4_Circuit de Test_a_0043.csv"), laps);
    ASSERT_EQ(session.beaconMarkers.size(), laps + 1);
    // The camera ran for the whole session and two minutes more.
    ClipSpec clip = frameNumberClip(session.beaconMarkers.last() + 120.0);
    clip.framesPerSecond = CLIP_FRAMES_PER_SECOND;
    clip.keyFrameInterval = CLIP_FRAMES_PER_SECOND;
    QString const clipPath = QDir::current().absoluteFilePath(QStringLiteral("camera.mp4"));
    ASSERT_EQ(writeClip(clipPath, clip), QString());

    openMainWindow();
    MainDockingWindow* const window = m_window.get();
    ASSERT_EQ(importFromFile(session.path).size(), laps + 2);
    RunRef run = m_store->getRuns().value(0);
    ASSERT_TRUE(run);

    // The video dock shown, the three laps selected in the lap panel (out lap in row 0).
    if (!window->videoToggle()->isChecked())
        window->videoToggle()->trigger();
    selectLapRows(run, {1, 2, 3});
    auto* const dock = qobject_cast<VideoWidget*>(window->videoDock()->widget());
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(waitUntil([dock] { return dock->players().size() == 3; }));
    window->resizeDocks({window->videoDock()}, {600}, Qt::Horizontal);
    LapVideoWidget* const first = dock->players().first();
    ASSERT_TRUE(waitUntil([first] {
        return first->form()->stackedWidget->currentWidget() == first->form()->pageBadVideo
            && first->form()->buttonLoadVideo->isVisible();
    }));
    EXPECT_EQ(first->form()->labelBadVideo->text(), QStringLiteral("The current selection has no associated video."));
    passed(window, QStringLiteral("dock-without-video"));

    // "Load Video", the clip chosen, then the alignment: a step of the data forward by a second, a
    // click on the data plot a little before the cursor, OK.
    double chainShown = std::nan("");
    double dataShown = std::nan("");
    walk([first] { QTest::mouseClick(first->form()->buttonLoadVideo, Qt::LeftButton); },
        {{QStringLiteral("video-file-dialog"), modal<QFileDialog>(),
             [clipPath](QWidget* shown) { chooseInFileDialog(shown, clipPath); }},
            {QStringLiteral("alignment"),
                []() -> QWidget* {
                    auto* dialog = qobject_cast<VideoSyncDialog*>(QApplication::activeModalWidget());
                    if (!dialog || !dialog->isVisible() || dialog->getPlayer()->isSeeking()
                        || dialog->form()->stackedWidgetVideo->currentWidget() != dialog->form()->pageVideo
                        || dialog->form()->dataPlotStackedWidget->currentWidget() != dialog->form()->pagePlot)
                        return nullptr;
                    return dialog;
                },
                [&](QWidget* shown) {
                    auto* dialog = static_cast<VideoSyncDialog*>(shown);
                    Ui_VideoSyncDialog* form = dialog->form();
                    QLabel* const dataLabel = form->dataAlignmentWidget->findChild<QLabel*>(QStringLiteral("labelPosition"));
                    QLabel* const chainLabel = form->videoAlignmentWidget->findChild<QLabel*>(QStringLiteral("labelPosition"));
                    ASSERT_TRUE(dataLabel && chainLabel);
                    // Both clocks start in the middle of the session, at the same time.
                    double const opened = readoutSeconds(dataLabel->text());
                    EXPECT_EQ(dataLabel->text(), chainLabel->text());
                    QTest::mouseClick(form->dataAlignmentWidget->form()->buttonFF, Qt::LeftButton);
                    EXPECT_NEAR(readoutSeconds(dataLabel->text()), opened + 1.0, 0.051) << dataLabel->text().toStdString();
                    // The plot shows where the data is; the click lands a fifth of its width before.
                    CommonAxisPlot* const plot = form->dataPlot;
                    QCPAxis* const axis = plot->getLastAxis();
                    ASSERT_NE(axis, nullptr);
                    QCPRange const range = axis->range();
                    double const cursor = readoutSeconds(dataLabel->text());
                    ASSERT_TRUE(range.contains(cursor)) << range.lower << ".." << range.upper << " " << cursor;
                    double const target = std::max(range.lower, cursor - range.size() / 5);
                    int const y = (plot->getSelectionTop() + plot->getSelectionBottom()) / 2;
                    clickOnPlot(plot, QPoint(int(axis->coordToPixel(target)), y));
                    QCoreApplication::processEvents();
                    passed(dialog, QStringLiteral("alignment-clicked"));
                    dataShown = readoutSeconds(dataLabel->text());
                    chainShown = readoutSeconds(chainLabel->text());
                    EXPECT_NEAR(dataShown, target, 0.25) << dataLabel->text().toStdString();
                    EXPECT_EQ(readoutSeconds(chainLabel->text()), opened) << chainLabel->text().toStdString();
                    QTest::mouseClick(form->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
                }}});
    ASSERT_FALSE(std::isnan(chainShown));
    // The video runs this much ahead of the data (read-outs to the tenth).
    double const offset = chainShown - dataShown;
    EXPECT_GT(offset, 1.0);

    // Each lap's player shows the frame of the lap's start: the beacon's time plus the offset (the
    // read-outs' tenths, and the frame before or after the instant, make two frames either way).
    QList<int> frames;
    for (int i = 0; i < laps; ++i)
        frames.append(int(std::lround((session.beaconMarkers.at(i) + offset) * CLIP_FRAMES_PER_SECOND)));
    // The frames shown by lap number (the number on each player's label).
    auto framesShown = [&](VideoWidget* dock, QString const& when) {
        QMap<int, int> shownFrames;
        bool const ready = waitUntil([&] {
            shownFrames.clear();
            for (LapVideoWidget* player : dock->players()) {
                if (player->form()->stackedWidget->currentWidget() != player->form()->pageVideo
                    || player->player()->isSeeking())
                    return false;
                shownFrames.insert(player->form()->labelLapNumber->text().toInt(), frameShownBy(player));
            }
            if (shownFrames.keys() != QList<int>{1, 2, 3})
                return false;
            for (int i = 0; i < laps; ++i) {
                if (std::abs(shownFrames.value(i + 1) - frames.at(i)) > 2)
                    return false;
            }
            return true;
        });
        passed(m_window.get(), when);
        QStringList expected;
        for (int frame : frames)
            expected.append(QString::number(frame));
        QStringList shown;
        for (auto shownFrame = shownFrames.constBegin(); shownFrame != shownFrames.constEnd(); ++shownFrame)
            shown.append(QStringLiteral("%1: %2").arg(shownFrame.key()).arg(shownFrame.value()));
        EXPECT_TRUE(ready) << when.toStdString() << ": frames " << shown.join(QLatin1Char(' ')).toStdString()
                           << ", the laps' starts " << expected.join(QLatin1Char(' ')).toStdString();
        return shownFrames;
    };
    QMap<int, int> const aligned = framesShown(dock, QStringLiteral("dock-aligned"));
    ASSERT_EQ(aligned.size(), laps);

    // Closed and started again: the same laps, the same frames.
    run = RunRef();
    restart();
    EXPECT_TRUE(m_window->videoToggle()->isChecked());
    auto* const again = qobject_cast<VideoWidget*>(m_window->videoDock()->widget());
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(waitUntil([again] { return again->players().size() == 3; }));
    EXPECT_EQ(framesShown(again, QStringLiteral("dock-after-restart")), aligned);
}

} // namespace

#pragma once
// LapVideoWidget: the video of one selected lap, played in step with the data cursor.
//
// The lap's run keeps its videos by specifier; the default specifier's videos, by offset, are the
// chapters of one chain. Four time scales meet here (ns unless said otherwise):
//   lap time a        the cursor's time for this lap (s in GlobalState)
//   run time r        a + the lap's start in the run
//   chain position p  s from the start of chapter 0; the value of m_clock; p = (r + offset0) / 1e9
//   chain time t      offset0 + p * 1e9; chapter k covers [offset k, offset k + duration k]
// where offset0 (m_firstVideoOffset) is the first chapter's offset, the video-minus-data offset.
//
// The dock moves the widget to the cursor (seek); in play mode it follows GlobalState's play
// ticks and keeps video and data within 0.1 s: when they part, the first player of the dock
// with a loaded chapter moves the data to the video (the steering player), every other player
// moves its video to the data. A player outside a dock steers.
//
// The widget plays through a VideoPlayer (created without parent, deleted later by the
// destructor) into a VideoFrameWidget, and keeps the chain position in its own ExternalClock.
// It monitors the lap's run, the run's videos and the run's driver. GUI thread only.

#include "video/player/TimeSource.h"

#include "model/entities/Driver.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Video.h"
#include "model/foundation/ChangeMonitor.h"
#include "model/storage/Store.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>

class ClickableLabel;
class ExternalClock;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class VideoFrameWidget;
class VideoPlayer;
class WaitingSpinnerWidget;

class Ui_LapVideoWidget
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frameLapLabel = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* labelLapNumber = nullptr;
    QLabel* labelLapColor = nullptr;
    QLabel* labelDriverIcon = nullptr;
    QLabel* labelDriverName = nullptr;
    QLabel* labelLapTime = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* pageVideo = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QFrame* frameVideo = nullptr;
    QGridLayout* gridLayout = nullptr;
    ClickableLabel* labelPlayPause = nullptr;
    QWidget* pageNoVideo = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QHBoxLayout* noVideoHLayout = nullptr;
    QVBoxLayout* noVideoVLayout = nullptr;
    QLabel* labelNoVideo = nullptr;
    QPushButton* buttonSyncVideo = nullptr;
    QPushButton* buttonChangeVideo = nullptr;
    QWidget* pageBadVideo = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QLabel* labelBadVideo = nullptr;
    QHBoxLayout* loadVideoLayout = nullptr;
    QPushButton* buttonLoadVideo = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

class LapVideoWidget : public QWidget, public virtual ChangeMonitor
{
    Q_OBJECT

public:
    LapVideoWidget(JyxReference<Store> const& store, JyxReference<Lap> const& lap, QWidget* parent);
    ~LapVideoWidget() override;

    // Used by the dock.
    virtual void seek(qint64 lapTime);
    double aspectRatio() const;
    int heightOfLapLabel() const;
    QSize preferredWidthOfLapLabel() const;
    // The height this player needs at `width` to show its message page whole (lap label, the
    // message wrapped to the width, "Load Video"); 0 while it shows a picture, or the page kept
    // while the cursor is off the video (that one takes what its share gives).
    int heightOfMessageAt(int width) const;
    // The dock shares its page equally among the players, whatever page each one shows: the
    // wrapped texts of the pages without a picture must not claim the height they would need from
    // the layout (the dock's grid asks heightOfMessageAt() instead).
    bool hasHeightForWidth() const override { return false; }

    void playVideo();
    void pauseVideo();
    void stopVideo();
    void seekVideo(double chainPosition);
    JyxReference<Video> getCurrentVideo() const;
    double getPositionInCurrentVideo() const;
    double videoTimeToLapTime() const;
    double getFullVideoDuration() const;
    void updateVideoPosition();
    void updateCurrentPage();
    void refreshBadVideoLabel();
    void refreshPlayPauseIcon();
    void refreshDriverMonitor();
    void repositionButtonsOverVideoFrame();
    void toggleMute();
    void considerTurningOnSpinner();
    void loadVideosFromLap();
    void retranslateUi();

    // True when the current chapter's file is the one the player holds.
    bool hasLoadedChapter() const;
    // Asked on a play tick where video and data parted: true when this player moves the data.
    // Without a rule (a player on its own) it does.
    void setSteeringRule(std::function<bool()> steersData);
    // The clocks of the chain and of the player read this source (tests move it by hand).
    void setTimeSource(TimeSource const& source);

    // For the dock and the tests.
    JyxReference<Lap> const& lap() const { return m_lap; }
    Ui_LapVideoWidget* form() const { return m_ui; }
    VideoPlayer* player() const { return m_player; }
    VideoFrameWidget* renderer() const { return m_renderer; }
    ExternalClock* clock() const { return m_clock; }
    QToolButton* optionsButton() const { return m_toolButtonOptions; }
    QToolButton* muteButton() const { return m_toolButtonMute; }
    WaitingSpinnerWidget* spinner() const { return m_spinner; }
    qint64 firstVideoOffset() const { return m_firstVideoOffset; }
    int lapLabelRefreshes() const { return m_lapLabelRefreshes; }
    int optionsLabelRefreshes() const { return m_optionsLabelRefreshes; }

    void objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value) override;

signals:
    void syncRequested(RunRef run);
    // Another video was chosen for the run: its alignment should follow once the run's new videos
    // are in place (the owner queues it on itself; this player may be gone by then).
    void alignmentAfterChangeRequested(RunRef run);
    // The message page was shown or left: the height this player needs has changed.
    void messagePageToggled();

public slots:
    void loadVideo();
    void refreshLapLabelLater();
    void refreshLapLabel();
    void handlePlayModeChanged(bool playMode);
    void handlePlayTimerTick(bool force);
    void refreshOptionsLabel();
    void refreshOptionsLabelLater();
    void requestSync();
    // Lets the user choose another video: its chapters replace the run's default videos.
    void changeVideo();
    void changeButtonsOverVideoVisibility(bool visible);

protected:
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupVideo();
    void handleSeekFinished();
    // Shows the spinner when the seek just asked for lasts 500 ms.
    void startSpinnerRule();
    void togglePlayMode();
    VideoList chain() const;
    // The chain position (s) of a lap time (ns from the lap's start).
    double chainPositionOf(qint64 lapTime);

    Ui_LapVideoWidget* m_ui;
    WaitingSpinnerWidget* m_spinner = nullptr;
    QElapsedTimer m_seekTimer;
    bool m_loadingVideo = false;
    QPointer<ExternalClock> m_clock;
    int m_playTimerId = -1;
    JyxReference<Lap> m_lap;
    JyxReference<Store> m_store;
    JyxReference<Driver> m_driver;
    VideoMultiMap m_videos;
    qint64 m_firstVideoOffset;
    QPointer<VideoPlayer> m_player;
    QPointer<VideoFrameWidget> m_renderer;
    bool m_lapLabelRefreshPending = false;
    bool m_optionsLabelRefreshPending = false;
    QPointer<QToolButton> m_toolButtonOptions;
    QPointer<QToolButton> m_toolButtonMute;
    std::function<bool()> m_steersData;
    int m_lapLabelRefreshes = 0;
    int m_optionsLabelRefreshes = 0;
};

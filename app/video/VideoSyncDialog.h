#pragma once
// VideoSyncDialog: "Video Alignment", where the user sets the offset between a run's data and its
// video, by hand or automatically.
//
// The video is the chain of chapters of the default specifier in an editable copy of the run's
// videos (`videos`, the dialog's result). Data and video each run on a clock of their own:
//   data clock   data time, s from the run's start (also the global slider's scale)
//   video clock  chain time, s from the start of the first chapter
// and the offset is their difference (chain time minus data time). Moving one side changes the
// offset; the global slider and play button move both and keep it. Seeks on one side keep at
// least one second of video and data overlapping. OK gives the first chapter the offset in ns and
// lays the others back to back after it; videos of other specifiers are dropped.
//
// The "Data" group shows the run's data: a tool bar with a channel chooser and zoom actions, a
// graph of the chosen channel with the data cursor, and a small track map when the run has GPS
// data. "Align automatically" runs an AutosyncThread on the first chapter and moves the video
// clock so that the offset becomes the one found.
//
// A first start of a clock keeps its value: starting to play never moves the offset. Everything
// runs on the GUI thread; only the automatic alignment runs on a thread of its own. Callers
// construct the dialog, exec() it and take `videos` when it was accepted.

#include "video/AutosyncThread.h"
#include "video/player/TimeSource.h"

#include "plots/channel/ChannelButton.h"
#include "plots/channel/ChannelPlot.h"
#include "plots/common/CommonAxisPlot.h"
#include "plots/map/MapPlot.h"
#include "video/player/ExternalClock.h"
#include "video/player/VideoFrameWidget.h"
#include "video/player/VideoPlayer.h"

#include "model/entities/Run.h"
#include "model/entities/Video.h"
#include "model/storage/Store.h"

#include <QDialog>
#include <QPointer>

class PlaySliderWidget;
class QAbstractButton;
class QAction;
class QDialogButtonBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolBar;
class QVBoxLayout;
class VideoAlignmentWidget;

class Ui_VideoSyncDialog
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QGroupBox* groupData = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QStackedWidget* stackedWidgetData = nullptr;
    QWidget* pageData = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QStackedWidget* dataPlotStackedWidget = nullptr;
    QWidget* pagePlot = nullptr;
    QVBoxLayout* verticalLayout_9 = nullptr;
    CommonAxisPlot* dataPlot = nullptr;
    QWidget* pageNoPlot = nullptr;
    QVBoxLayout* verticalLayout_10 = nullptr;
    QLabel* label = nullptr;
    QFrame* trackMapFrame = nullptr;
    QWidget* pageNoData = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    QLabel* labelNoData = nullptr;
    QFrame* line = nullptr;
    VideoAlignmentWidget* dataAlignmentWidget = nullptr;
    QGroupBox* groupVideo = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QStackedWidget* stackedWidgetVideo = nullptr;
    QWidget* pageBadVideo = nullptr;
    QVBoxLayout* verticalLayout_12 = nullptr;
    QLabel* labelBadVideo = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QPushButton* buttonOpenVideo = nullptr;
    QWidget* pageVideo = nullptr;
    QVBoxLayout* verticalLayout_7 = nullptr;
    QWidget* videoWidget = nullptr;
    QVBoxLayout* verticalLayout_11 = nullptr;
    QWidget* pageNoVideo = nullptr;
    QVBoxLayout* verticalLayout_8 = nullptr;
    QLabel* labelNoVideo = nullptr;
    PlaySliderWidget* videoPlaySlider = nullptr;
    QFrame* line_2 = nullptr;
    VideoAlignmentWidget* videoAlignmentWidget = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    PlaySliderWidget* globalPlaySlider = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QPushButton* buttonAutosync = nullptr;
    QLabel* labelPleaseUpgrade = nullptr;
    QProgressBar* autosyncProgressBar = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class VideoSyncDialog : public QDialog
{
    Q_OBJECT

public:
    VideoSyncDialog(JyxReference<Store> const& store, JyxReference<Run> const& run, WorkingVideoMultiMap const& videos,
                    QWidget* parent = nullptr);
    ~VideoSyncDialog() override;

    // The model file of the automatic alignment: "autosyncmodel.bin" in the data folder (the
    // working folder) when there is one, else beside the program in ../share/pellwick/.
    static QString defaultAutosyncModelFile();

    // For the tests: the clocks' time source, and the model file and engine of the next automatic
    // alignment.
    void setTimeSource(TimeSource const& source);
    void setAutosyncModelFile(QString const& file) { autosyncModelFile = file; }
    void setAutosyncEngine(AutosyncThread::Engine const& engine) { autosyncEngine = engine; }
    // How long the destructor waits for a running alignment before leaving it to end alone.
    void setAutosyncStopWait(int milliseconds) { autosyncStopWaitMs = milliseconds; }

    // Clocks and positions (s).
    double getOffset() const;
    double getFullVideoDuration() const;
    WorkingVideo getCurrentVideo() const;
    double getPositionInCurrentVideo() const;
    // Moves.
    void seekVideo(double chainTime);
    void jumpVideo(double seconds);
    void seekData(double dataTime);
    void jumpData(double seconds);
    void seekGlobal(double globalTime);
    // Refreshes.
    void updateVideoPosition();
    void updateDataPosition();
    void refreshGlobalSlider();
    void loadVideo();
    void resetData(CommonAxisPlot::Range const& range);
    // Play control.
    void playVideo();
    void pauseVideo();
    void playData();
    void pauseData();
    void stopVideo();
    void stopData();
    // Data panel.
    JyxReference<Channel> getChannel() const;
    JyxReference<DataView> getDataView() const;
    void handleNoData();
    void handleNoGPSData();

    // For the tests.
    Ui_VideoSyncDialog* form() const { return ui; }
    ExternalClock* getVideoClock() const { return videoClock; }
    ExternalClock* getDataClock() const { return dataClock; }
    VideoPlayer* getPlayer() const { return player; }
    MapPlot* getMapPlot() const { return mapPlot; }
    ChannelButton* getChannelButton() const { return channelButton; }
    AutosyncThread* getAutosyncThread() const { return autosyncThread; }
    QAction* getZoomInAction() const { return zoomInAction; }
    QAction* getZoomOutAction() const { return zoomOutAction; }
    QAction* getZoomToRunAction() const { return zoomToRunAction; }

    // The result: the caller takes it after an accepted exec().
    WorkingVideoMultiMap videos;

public slots:
    void handleChannelSelectionChanged();
    void dataZoomIn();
    void dataZoomOut();
    void on_buttonOpenVideo_clicked();
    void on_buttonBox_clicked(QAbstractButton* button);
    void on_buttonAutosync_clicked();

protected:
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupToolbar();
    void setupData();
    void setupVideo();
    void setupSliders();
    void setupAlignmentWidgets();
    void setStartingPosition();
    // playVideo(), or its first start standing still.
    void startVideo(bool running);
    // playData(), or its first start standing still.
    void startData(bool running);
    QList<WorkingVideo> chain() const;
    double runTime() const;
    void enableControls(bool enabled);
    void showAutosyncFailure(QString const& detail);

    Ui_VideoSyncDialog* ui;
    JyxReference<Store> store;
    JyxReference<Run> run;
    QPointer<VideoPlayer> player;
    QPointer<VideoFrameWidget> renderer;
    QPointer<MapPlot> mapPlot;
    QPointer<AutosyncThread> autosyncThread;
    QPointer<ExternalClock> videoClock;
    int videoTimerId = -1;
    QPointer<ExternalClock> dataClock;
    int dataTimerId = -1;
    QPointer<ChannelButton> channelButton;
    QPointer<QAction> zoomInAction;
    QPointer<QAction> zoomOutAction;
    QPointer<QAction> zoomToRunAction;
    QString autosyncModelFile;
    AutosyncThread::Engine autosyncEngine;
    int autosyncStopWaitMs = 10000;
};

/*
 * Lines a run's data up with its video by keeping two clocks, one for each side, whose difference
 * is the offset. The form class builds the widgets first; the constructor then fills the panels,
 * loads the chapter under the video clock and connects the sliders. User input goes through the
 * seek methods, which set the clocks and then refresh pages, sliders, cursors and player from
 * them. Two 100 ms timers repeat the refreshes while a clock runs. OK writes the offset into the
 * videos map, and a worker thread can find an offset that is applied through the same video seek.
 */
#include "video/VideoSyncDialog.h"

#include "video/VideoManagement.h"
#include "video/player/ExternalClock.h"
#include "video/player/VideoFrameWidget.h"
#include "video/player/VideoPlayer.h"
#include "video/widgets/PlaySliderWidget.h"
#include "video/widgets/VideoAlignmentWidget.h"

#include "plots/channel/ChannelButton.h"
#include "plots/map/MapPlot.h"
#include "settings/JyxUserSettings.h"
#include "settings/settingnames.h"

#include "autosync/search/RunSeries.h"

#include "model/foundation/TimeConstants.h"
#include "model/platform/Icons.h"
#include "model/platform/ProgramIdentity.h"
#include "model/views/DataView.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTimerEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Uses the dialog's class name as the fixed translation context, so the form class, which is no
// QObject, and the free helpers here share one context with the dialog.
QString translate(char const* text)
{
    return QCoreApplication::translate("VideoSyncDialog", text);
}

QString failureText()
{
    return translate("I am sorry. Something went wrong while trying to align the video with the data.");
}

QStackedWidget* newStack(QWidget* parent, char const* name)
{
    auto* stack = new QStackedWidget(parent);
    stack->setObjectName(QLatin1String(name));
    return stack;
}

// The first page added to a QStackedWidget becomes its current one, so the order of these calls
// decides what a stack shows until the first refresh. Later switches go by page pointer and do not
// depend on the order.
QWidget* newPage(QStackedWidget* stack, char const* name)
{
    auto* page = new QWidget(stack);
    page->setObjectName(QLatin1String(name));
    stack->addWidget(page);
    return page;
}

// Passing the widget to the layout's constructor installs it as that widget's layout. A negative
// spacing keeps the style's default, while 0 really means no gap; without margins the content
// reaches the widget's edges.
QVBoxLayout* newColumn(QWidget* widget, char const* name, int spacing, bool margins)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setObjectName(QLatin1String(name));
    if (spacing >= 0)
        layout->setSpacing(spacing);
    if (!margins)
        layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QLabel* newCentredLabel(QWidget* parent, char const* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QFrame* newLine(QWidget* parent, char const* name)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// Builds the widget tree from the outside in: two group boxes side by side, the global slider
// under them and the button row at the bottom. The children belong to their Qt parents; this class
// just keeps pointers to them. videoWidget gets an empty layout here, which setupVideo() fills
// with the renderer.
void Ui_VideoSyncDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("VideoSyncDialog"));
    dialog->resize(810, 500);
    verticalLayout = newColumn(dialog, "verticalLayout", -1, true);
    // Made without a parent, unlike the column above: the dialog already has its top layout, and
    // this one is adopted when addLayout() nests it further down.
    verticalLayout_2 = new QVBoxLayout;
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(10);

    // Data.
    groupData = new QGroupBox(dialog);
    groupData->setObjectName(QStringLiteral("groupData"));
    verticalLayout_3 = newColumn(groupData, "verticalLayout_3", -1, true);
    stackedWidgetData = newStack(groupData, "stackedWidgetData");
    pageData = newPage(stackedWidgetData, "pageData");
    verticalLayout_5 = newColumn(pageData, "verticalLayout_5", 0, false);
    dataPlotStackedWidget = newStack(pageData, "dataPlotStackedWidget");
    pagePlot = newPage(dataPlotStackedWidget, "pagePlot");
    verticalLayout_9 = newColumn(pagePlot, "verticalLayout_9", 0, false);
    verticalLayout_9->setSizeConstraint(QLayout::SetMaximumSize);
    dataPlot = new CommonAxisPlot(pagePlot);
    dataPlot->setObjectName(QStringLiteral("dataPlot"));
    dataPlot->setMinimumHeight(100);
    verticalLayout_9->addWidget(dataPlot);
    pageNoPlot = newPage(dataPlotStackedWidget, "pageNoPlot");
    verticalLayout_10 = newColumn(pageNoPlot, "verticalLayout_10", 0, false);
    label = newCentredLabel(pageNoPlot, "label");
    verticalLayout_10->addWidget(label);
    verticalLayout_5->addWidget(dataPlotStackedWidget);
    verticalLayout_5->addSpacing(5);
    trackMapFrame = new QFrame(pageData);
    trackMapFrame->setObjectName(QStringLiteral("trackMapFrame"));
    verticalLayout_5->addWidget(trackMapFrame);
    pageNoData = newPage(stackedWidgetData, "pageNoData");
    verticalLayout_6 = newColumn(pageNoData, "verticalLayout_6", -1, false);
    labelNoData = newCentredLabel(pageNoData, "labelNoData");
    verticalLayout_6->addWidget(labelNoData);
    verticalLayout_3->addWidget(stackedWidgetData);
    line = newLine(groupData, "line");
    verticalLayout_3->addWidget(line);
    dataAlignmentWidget = new VideoAlignmentWidget(groupData);
    dataAlignmentWidget->setObjectName(QStringLiteral("dataAlignmentWidget"));
    verticalLayout_3->addWidget(dataAlignmentWidget);
    horizontalLayout->addWidget(groupData);

    // Video.
    groupVideo = new QGroupBox(dialog);
    groupVideo->setObjectName(QStringLiteral("groupVideo"));
    verticalLayout_4 = newColumn(groupVideo, "verticalLayout_4", -1, true);
    stackedWidgetVideo = newStack(groupVideo, "stackedWidgetVideo");
    pageBadVideo = newPage(stackedWidgetVideo, "pageBadVideo");
    verticalLayout_12 = newColumn(pageBadVideo, "verticalLayout_12", 0, false);
    verticalLayout_12->addStretch();
    labelBadVideo = newCentredLabel(pageBadVideo, "labelBadVideo");
    verticalLayout_12->addWidget(labelBadVideo);
    horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(0);
    buttonOpenVideo = new QPushButton(pageBadVideo);
    buttonOpenVideo->setObjectName(QStringLiteral("buttonOpenVideo"));
    buttonOpenVideo->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    horizontalLayout_3->addWidget(buttonOpenVideo);
    verticalLayout_12->addLayout(horizontalLayout_3);
    verticalLayout_12->addStretch();
    pageVideo = newPage(stackedWidgetVideo, "pageVideo");
    verticalLayout_7 = newColumn(pageVideo, "verticalLayout_7", -1, false);
    videoWidget = new QWidget(pageVideo);
    videoWidget->setObjectName(QStringLiteral("videoWidget"));
    verticalLayout_11 = newColumn(videoWidget, "verticalLayout_11", 1, false);
    verticalLayout_11->setSizeConstraint(QLayout::SetMaximumSize);
    verticalLayout_7->addWidget(videoWidget);
    pageNoVideo = newPage(stackedWidgetVideo, "pageNoVideo");
    verticalLayout_8 = newColumn(pageNoVideo, "verticalLayout_8", -1, false);
    labelNoVideo = newCentredLabel(pageNoVideo, "labelNoVideo");
    verticalLayout_8->addWidget(labelNoVideo);
    // The stretch of 1 gives spare height to the picture, so the slider and the alignment row keep
    // their natural size when the dialog grows.
    verticalLayout_4->addWidget(stackedWidgetVideo, 1);
    videoPlaySlider = new PlaySliderWidget(groupVideo);
    videoPlaySlider->setObjectName(QStringLiteral("videoPlaySlider"));
    verticalLayout_4->addWidget(videoPlaySlider);
    line_2 = newLine(groupVideo, "line_2");
    verticalLayout_4->addWidget(line_2);
    videoAlignmentWidget = new VideoAlignmentWidget(groupVideo);
    videoAlignmentWidget->setObjectName(QStringLiteral("videoAlignmentWidget"));
    verticalLayout_4->addWidget(videoAlignmentWidget);
    horizontalLayout->addWidget(groupVideo);

    verticalLayout_2->addLayout(horizontalLayout, 1);
    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    globalPlaySlider = new PlaySliderWidget(dialog);
    globalPlaySlider->setObjectName(QStringLiteral("globalPlaySlider"));
    horizontalLayout_2->addWidget(globalPlaySlider);
    verticalLayout_2->addLayout(horizontalLayout_2);
    verticalLayout->addLayout(verticalLayout_2, 1);

    horizontalLayout_4 = new QHBoxLayout;
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    buttonAutosync = new QPushButton(dialog);
    buttonAutosync->setObjectName(QStringLiteral("buttonAutosync"));
    horizontalLayout_4->addWidget(buttonAutosync);
    labelPleaseUpgrade = new QLabel(dialog);
    labelPleaseUpgrade->setObjectName(QStringLiteral("labelPleaseUpgrade"));
    labelPleaseUpgrade->setTextFormat(Qt::RichText);
    labelPleaseUpgrade->setOpenExternalLinks(true);
    horizontalLayout_4->addWidget(labelPleaseUpgrade);
    autosyncProgressBar = new QProgressBar(dialog);
    autosyncProgressBar->setObjectName(QStringLiteral("autosyncProgressBar"));
    // A thousand steps let the bar show tenths of a percent; the progress handler reads this range
    // back instead of assuming it.
    autosyncProgressBar->setRange(0, 1000);
    autosyncProgressBar->setValue(0);
    horizontalLayout_4->addWidget(autosyncProgressBar);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    horizontalLayout_4->addWidget(buttonBox);
    verticalLayout->addLayout(horizontalLayout_4);

    // Must follow the creation of the widgets, since it sets texts through their pointers.
    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

// Also resets the text of buttonAutosync, so a call after an alignment has started would overwrite
// the state shown there.
void Ui_VideoSyncDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(translate("Video Alignment"));
    groupData->setTitle(translate("Data"));
    label->setText(translate("Please select a channel."));
    labelNoData->setText(translate("There is no data for this point in time in the video."));
    groupVideo->setTitle(translate("Video"));
    labelBadVideo->setText(translate("The current video cannot be loaded."));
    buttonOpenVideo->setText(translate("Select different video"));
    labelNoVideo->setText(translate("There is no video for this point in time in the data."));
    buttonAutosync->setText(translate("Align automatically"));
    // The three values go into one arg() call because the subject contains "%20": with chained
    // calls a later one would take that for a place marker. The call binds to the link part alone,
    // so the translated sentence before it is not searched for markers. The address is escaped
    // because it lands inside an HTML attribute.
    labelPleaseUpgrade->setText(
        translate("This is an experimental feature.") + QStringLiteral(" <a href=\"mailto:%1?subject=%2\">%3</a>")
            .arg(SUPPORT_EMAIL.toHtmlEscaped(), QStringLiteral("Video%20alignment"), translate("Feedback?")));
}

// ---- construction --------------------------------------------------------------------------------

VideoSyncDialog::VideoSyncDialog(JyxReference<Store> const& store, JyxReference<Run> const& run,
                                 WorkingVideoMultiMap const& videos, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , videos(videos)
    , ui(new Ui_VideoSyncDialog)
    , store(store)
    , run(run)
    , player(new VideoPlayer)
    , videoClock(new ExternalClock(this))
    , dataClock(new ExternalClock(this))
    , autosyncModelFile(defaultAutosyncModelFile())
    , autosyncEngine(AutosyncThread::realEngine())
{
    // Has to come first: the setup steps below and the refreshes they trigger use the form's
    // widgets.
    ui->setupUi(this);
    // The on_... slots are connected by hand because setupUi() does not call connectSlotsByName().
    // Adding that call would run these slots twice for one click.
    connect(ui->buttonOpenVideo, &QPushButton::clicked, this, &VideoSyncDialog::on_buttonOpenVideo_clicked);
    // QDialogButtonBox emits clicked before accepted, so the slot has rewritten videos by the time
    // accept() ends exec() and the caller reads the result.
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, &VideoSyncDialog::on_buttonBox_clicked);
    connect(ui->buttonAutosync, &QPushButton::clicked, this, &VideoSyncDialog::on_buttonAutosync_clicked);
    // Empty until a size has been stored by resizeEvent(); the size set in setupUi() then stands.
    QByteArray const geometry = JyxUserSettings::getVideoSyncDialogGeometry();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);

    setupToolbar();
    setupData();
    setupVideo();
    setupSliders();
    setupAlignmentWidgets();

    ui->autosyncProgressBar->hide();
    ui->buttonAutosync->show();
    // The feedback line stays hidden until an alignment run has finished; the finished handler
    // shows it.
    ui->labelPleaseUpgrade->hide();

    // Runs from the event loop, after construction, when the chain is loaded and the clocks hold
    // the opening offset. With the dialog as context the call is dropped if the dialog goes first.
    QTimer::singleShot(0, this, &VideoSyncDialog::setStartingPosition);
}

// Takes things down in order of use: first the worker, then timers and clocks, then the link from
// player to renderer, and last the objects themselves. The GUI thread blocks here for at most
// autosyncStopWaitMs, 10 s by default.
VideoSyncDialog::~VideoSyncDialog()
{
    if (AutosyncThread* thread = autosyncThread) {
        thread->stop();
        if (!thread->wait(autosyncStopWaitMs)) {
            // Still busy (a step that does not report): it ends alone and then deletes itself.
            disconnect(thread, nullptr, this, nullptr);
            // Without a parent the thread is not deleted along with the dialog; destroying a
            // QThread that still runs is a fatal error in Qt. The disconnect above drops just the
            // connections to the dialog, so the one from finished to the thread's own deleteLater
            // stays.
            thread->setParent(nullptr);
        }
    }
    stopData();
    stopVideo();
    // The player lets go of the renderer before the widget is closed, so it is not left with a
    // pointer to a deleted widget.
    if (player)
        player->setRenderer(nullptr);
    if (renderer) {
        renderer->close();
        // Closing already schedules deletion through WA_DeleteOnClose; asking again is harmless,
        // as Qt allows several deleteLater() calls on one object.
        renderer->deleteLater();
    }
    // The player was created without a parent, so nothing else in this class would free it.
    if (player)
        player->deleteLater();
    // Frees just the struct of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

// The fallback path is returned without a check that the file exists. For a program in
// /opt/app/bin it is /opt/app/bin/../share/pellwick/autosyncmodel.bin.
QString VideoSyncDialog::defaultAutosyncModelFile()
{
    QString const name = QStringLiteral("autosyncmodel.bin");
    QFileInfo const inDataFolder(QDir::current(), name);
    if (inDataFolder.isFile())
        return inDataFolder.absoluteFilePath();
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../share/pellwick/") + name);
}

// Both clocks and the player get the same source, so that they measure the same time; changing one
// alone would let picture and data drift apart.
void VideoSyncDialog::setTimeSource(TimeSource const& source)
{
    videoClock->setTimeSource(source);
    dataClock->setTimeSource(source);
    if (player)
        player->setTimeSource(source);
}

// Opens in the middle of the stretch that data and video share, in data time. With an offset of
// -20 s, 100 s of video and a 300 s run, the shared part is 20 to 120 s, so data opens at 70 s and
// video at 50 s. Without any overlap it goes to chain time 20 s. The offset is kept either way.
void VideoSyncDialog::setStartingPosition()
{
    double const o = getOffset();
    double const start = std::max(0.0, -o);
    double const end = std::min(getFullVideoDuration() - o, runTime());
    if (end > start)
        seekGlobal((start + end) / 2);
    else
        seekGlobal(20 - o);
}

// Loading starts the video side for the first time, which places the clock at the stored offset
// and starts the timer. The pauses come after it, so the dialog opens standing still whatever the
// slider's state was.
void VideoSyncDialog::setupVideo()
{
    renderer = new VideoFrameWidget(ui->videoWidget);
    renderer->setAttribute(Qt::WA_DeleteOnClose);
    renderer->setGeometry(ui->videoWidget->geometry());
    // The layout takes over the geometry set above and makes the renderer follow the size of
    // videoWidget.
    ui->verticalLayout_11->addWidget(renderer);
    player->setRenderer(renderer);
    loadVideo();
    videoClock->pause(true);
    player->pause(true);
    ui->videoPlaySlider->setPaused(true);
}

// The paused state held by the sliders decides what a click does, so the play and pause methods
// have to keep it in step with the clocks. The global slider's state follows the data clock, the
// video slider's the video clock.
void VideoSyncDialog::setupSliders()
{
    connect(ui->globalPlaySlider, &PlaySliderWidget::playClicked, this, [this] {
        if (ui->globalPlaySlider->isPaused()) {
            playVideo();
            playData();
        } else {
            pauseVideo();
            pauseData();
        }
    });
    connect(ui->videoPlaySlider, &PlaySliderWidget::playClicked, this, [this] {
        if (ui->videoPlaySlider->isPaused()) {
            // Starts the video alone: if the data stands still, the offset grows for as long as
            // the video plays. Pausing from this slider stops both sides.
            playVideo();
        } else {
            pauseVideo();
            pauseData();
        }
    });
    // The sliders report milliseconds while the seeks take seconds. Dragging the video slider
    // changes the offset; dragging the global one carries both clocks along.
    connect(ui->videoPlaySlider, &PlaySliderWidget::sliderMoved, this, [this](int ms) { seekVideo(ms / 1000.0); });
    connect(ui->globalPlaySlider, &PlaySliderWidget::sliderMoved, this, [this](int ms) { seekGlobal(ms / 1000.0); });
    refreshGlobalSlider();
}

// Turns a jump button into signed seconds: the third size backward gives -10.0. A size outside the
// table gives 0.0, which the handlers treat as no jump.
void VideoSyncDialog::setupAlignmentWidgets()
{
    auto const seconds = [](VideoAlignmentWidget::JumpSize size, VideoAlignmentWidget::JumpDirection direction) {
        static double const sizes[] = {0.1, 1.0, 10.0};
        if (int(size) < 0 || int(size) > 2)
            return 0.0;
        return direction == VideoAlignmentWidget::JumpBackward ? -sizes[size] : sizes[size];
    };
    connect(ui->videoAlignmentWidget, &VideoAlignmentWidget::jumped, this,
            [this, seconds](VideoAlignmentWidget::JumpSize size, VideoAlignmentWidget::JumpDirection direction) {
                if (double const s = seconds(size, direction))
                    jumpVideo(s);
            });
    connect(ui->dataAlignmentWidget, &VideoAlignmentWidget::jumped, this,
            [this, seconds](VideoAlignmentWidget::JumpSize size, VideoAlignmentWidget::JumpDirection direction) {
                if (double const s = seconds(size, direction))
                    jumpData(s);
            });
}

// ---- clocks and positions -----------------------------------------------------------------------

QList<WorkingVideo> VideoSyncDialog::chain() const
{
    return videos.getSpecificVideos(Video::DEFAULT_SPECIFIER);
}

double VideoSyncDialog::runTime() const
{
    return run->getRunTimeInSeconds();
}

// The offset is stored nowhere else while the dialog is open: whatever moves or runs one clock
// alone changes it. With video at 130 s and data at 100 s it is 30 s.
double VideoSyncDialog::getOffset() const
{
    return videoClock->value() - dataClock->value();
}

// Adds up the chapter durations and ignores their stored offsets, so gaps between chapters do not
// count. An empty chain gives 0.
double VideoSyncDialog::getFullVideoDuration() const
{
    double total = 0;
    for (WorkingVideo const& chapter : chain())
        total += double(chapter.duration) / double(TD_ONE_SECOND);
    return total;
}

// The clock counts from the first chapter, so its value is shifted by that chapter's stored offset
// before the ranges are compared. Both ends are inclusive: at the exact seam between two chapters
// the one earlier in the list wins. Outside the chapters a WorkingVideo with an empty path comes
// back, which loadVideo() takes as nothing to show.
WorkingVideo VideoSyncDialog::getCurrentVideo() const
{
    WorkingVideo none;
    none.angle = Video::DEFAULT_ANGLE;
    QList<WorkingVideo> const chapters = chain();
    if (chapters.isEmpty())
        return none;
    qint64 const t = chapters.first().offset + qint64(videoClock->value() * double(TD_ONE_SECOND));
    for (WorkingVideo const& chapter : chapters) {
        if (chapter.offset <= t && t <= chapter.offset + chapter.duration)
            return chapter;
    }
    return none;
}

// Converts chain time to time within the chapter, which is what the player expects. With stored
// offsets of 5 s and 605 s and the clock at 650 s, the second chapter is at 50 s. An empty chain
// gives NaN.
double VideoSyncDialog::getPositionInCurrentVideo() const
{
    QList<WorkingVideo> const chapters = chain();
    if (chapters.isEmpty())
        return std::nan("");
    return videoClock->value() - double(getCurrentVideo().offset - chapters.first().offset) / 1e9;
}

// ---- moves ------------------------------------------------------------------------------------

void VideoSyncDialog::seekVideo(double x)
{
    double const d = dataClock->value();
    // With offset o = v - d, one second of overlap needs o at most the video length minus 1 and at
    // least 1 minus the run time. For 600 s of video, a 300 s run and data at 100 s, v stays
    // within -199 to 699 s. The outer max lets the lower bound win should the two cross.
    double const v = std::max(std::min(x, getFullVideoDuration() + d - 1), d - runTime() + 1);
    videoClock->updateExternalClock(qint64(v * 1000));
    // The chapter under the new clock value has to be in the player before setPosition(), because
    // the position passed there counts from that chapter's start.
    loadVideo();
    updateVideoPosition();
    if (player)
        player->setPosition(qint64(getPositionInCurrentVideo() * 1000));
}

void VideoSyncDialog::jumpVideo(double seconds)
{
    seekVideo(videoClock->value() + seconds);
}

// Mirrors seekVideo() with the roles swapped: for a 300 s run, 600 s of video and the video at 50
// s, d stays within -549 to 349 s. The video clock does not move, so the player needs no seek.
void VideoSyncDialog::seekData(double x)
{
    double const v = videoClock->value();
    double const d = std::max(std::min(x, runTime() + v - 1), v - getFullVideoDuration() + 1);
    dataClock->updateExternalClock(qint64(d * 1000));
    updateDataPosition();
}

void VideoSyncDialog::jumpData(double seconds)
{
    seekData(dataClock->value() + seconds);
}

// Moves both sides without clamping, since an unchanged offset keeps the overlap as it was. With
// an offset of 30 s, x = 100 puts data at 100 s and video at 130 s.
void VideoSyncDialog::seekGlobal(double x)
{
    // Read before either clock is set: once the data clock has moved, the old difference is gone.
    double const o = getOffset();
    dataClock->updateExternalClock(qint64(x * 1000));
    videoClock->updateExternalClock(qint64((o + x) * 1000));
    updateDataPosition();
    updateVideoPosition();
    if (player)
        player->setPosition(qint64(getPositionInCurrentVideo() * 1000));
}

// ---- refreshes ------------------------------------------------------------------------------------

void VideoSyncDialog::updateDataPosition()
{
    double const t = dataClock->value();
    // Both ends of the run count as data. Outside it, map and graph cursors stay where they were
    // behind the notice page, while the position display and the global slider still follow the
    // clock.
    if (t > runTime() || t < 0) {
        ui->stackedWidgetData->setCurrentWidget(ui->pageNoData);
    } else {
        ui->stackedWidgetData->setCurrentWidget(ui->pageData);
        if (mapPlot)
            mapPlot->setCursorPosition(0, t);
        ui->dataPlot->setMainCursorAt(t, true, true);
    }
    ui->dataAlignmentWidget->setCurrentPosition(t);
    refreshGlobalSlider();
}

void VideoSyncDialog::updateVideoPosition()
{
    double const v = videoClock->value();
    ui->stackedWidgetVideo->setCurrentWidget(v > getFullVideoDuration() || v < 0 ? ui->pageNoVideo : ui->pageVideo);
    ui->videoPlaySlider->setPosition(int(v * 1000));
    ui->videoAlignmentWidget->setCurrentPosition(v);
    refreshGlobalSlider();
    // Comes last because it may choose a page itself, such as pageBadVideo for a file that does
    // not load, and that choice has to stand. It also moves playback on to the next chapter when
    // the clock crosses a seam.
    loadVideo();
}

// The scale is data time in milliseconds and spans both recordings. With an offset of 30 s, 600 s
// of video and a 500 s run it goes from -30000, where the video starts, to 570000, where it ends.
// With a negative offset the data starts first and the minimum is 0. Must be called after any
// change to either clock or to the chain.
void VideoSyncDialog::refreshGlobalSlider()
{
    int const o = int(getOffset() * 1000);
    ui->globalPlaySlider->setMinimum(o >= 0 ? -o : 0);
    ui->globalPlaySlider->setMaximum(int(std::max(getFullVideoDuration() * 1000 - o, runTime() * 1000)));
    ui->globalPlaySlider->setPosition(int(dataClock->value() * 1000));
}

// Cancel and the button for choosing another video are left out, so the user still has a way on
// when a video does not load, while OK is blocked.
void VideoSyncDialog::enableControls(bool enabled)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{ui->videoAlignmentWidget, ui->videoPlaySlider,
                                                           ui->dataAlignmentWidget, ui->globalPlaySlider, ui->pageData,
                                                           ui->buttonBox->button(QDialogButtonBox::Ok)})
        widget->setEnabled(enabled);
}

void VideoSyncDialog::loadVideo()
{
    if (!player)
        return;
    // Emptiness is tested before the path is made absolute, so that "no chapter" reaches the
    // checks below as an empty string.
    QString const file = getCurrentVideo().path.filePath().isEmpty() ? QString()
                                                                      : getCurrentVideo().path.absoluteFilePath();
    // Keeps the call cheap: the video timer gets here ten times a second through
    // updateVideoPosition(), and a file is loaded just when the chapter changes.
    if (file == player->file())
        return;
    if (file.isEmpty()) {
        // No chapter under the clock: nothing that failed to load blocks the controls.
        ui->stackedWidgetVideo->setCurrentWidget(ui->pageNoVideo);
        enableControls(true);
        return;
    }
    bool const loaded = player->load(file);
    if (loaded) {
        // The slider covers the whole chain, not the chapter just loaded.
        ui->videoPlaySlider->setMaximum(int(getFullVideoDuration() * 1000));
        // Goes on playing or standing as before.
        startVideo(!ui->videoPlaySlider->isPaused());
    }
    enableControls(loaded);
    ui->stackedWidgetVideo->setCurrentWidget(loaded ? ui->pageVideo : ui->pageBadVideo);
}

// ---- play control -------------------------------------------------------------------------------

void VideoSyncDialog::playVideo()
{
    startVideo(true);
}

// The timer id doubles as the mark of a first start: -1 means not started, and stopVideo() sets it
// back. Later calls just switch between running and standing.
void VideoSyncDialog::startVideo(bool running)
{
    if (videoTimerId == -1) {
        // The first start places the chain at the current chapter's stored offset (the opening
        // offset is the one stored in the first chapter); the clock runs only once it is placed,
        // so that loading and seeking cost it no time.
        videoClock->reset();
        // Set before the seek below, which calls loadVideo() and through it may come back to this
        // method; the nested call must find the start already made, or it would start over.
        videoTimerId = startTimer(100, Qt::CoarseTimer);
        if (player)
            player->play();
        seekVideo(double(getCurrentVideo().offset) / double(TD_ONE_SECOND));
    }
    videoClock->pause(!running);
    ui->videoPlaySlider->setPaused(!running);
    if (player)
        player->pause(!running);
}

void VideoSyncDialog::pauseVideo()
{
    videoClock->pause(true);
    if (player)
        player->pause(true);
    ui->videoPlaySlider->setPaused(true);
}

void VideoSyncDialog::playData()
{
    startData(true);
}

// Unlike the video side, the clock is not reset here. The timer keeps ticking while the clock is
// paused, and timerEvent() then skips the refresh.
void VideoSyncDialog::startData(bool running)
{
    // A first start runs on from where the data clock stands: it never moves the offset.
    if (dataTimerId == -1)
        dataTimerId = startTimer(100, Qt::CoarseTimer);
    dataClock->pause(!running);
    ui->globalPlaySlider->setPaused(!running);
}

void VideoSyncDialog::pauseData()
{
    dataClock->pause(true);
    ui->globalPlaySlider->setPaused(true);
}

// Resets the clock as well as killing the timer, so the offset is lost and the next start is a
// first start again. The id goes back to -1 so that no timer event matches it.
void VideoSyncDialog::stopVideo()
{
    videoClock->reset();
    if (videoTimerId != -1)
        killTimer(videoTimerId);
    videoTimerId = -1;
    if (player)
        player->stop();
}

void VideoSyncDialog::stopData()
{
    dataClock->reset();
    if (dataTimerId != -1)
        killTimer(dataTimerId);
    dataTimerId = -1;
}

// Each side has its own timer and is refreshed just while its clock is active; timers of other
// users go to the base class. The end check below runs after a tick of either.
void VideoSyncDialog::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == videoTimerId) {
        if (videoClock->isActive())
            updateVideoPosition();
    } else if (event->timerId() == dataTimerId) {
        if (dataClock->isActive())
            updateDataPosition();
    } else {
        QDialog::timerEvent(event);
        return;
    }
    if (videoClock->value() > getFullVideoDuration() && dataClock->value() > runTime()) {
        // Playback stops once both recordings are over. With no offset, 600 s of video and a 500 s
        // run, a tick at 600.05 s brings both clocks back to 600 s, the slider's maximum, and the
        // pauses then hold them there.
        seekGlobal(ui->globalPlaySlider->maximumMs() / 1000.0);
        dataClock->pause(true);
        ui->globalPlaySlider->setPaused(true);
        videoClock->pause(true);
        if (player)
            player->pause(true);
        ui->videoPlaySlider->setPaused(true);
    }
}

void VideoSyncDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The geometry is stored on a resize, so moving the dialog alone does not record the new
    // position until its size changes too.
    JyxUserSettings::setVideoSyncDialogGeometry(saveGeometry());
}

// ---- choosing another video and OK --------------------------------------------------------------

void VideoSyncDialog::on_buttonOpenVideo_clicked()
{
    QList<WorkingVideo> const chapters = chain();
    QString const current = chapters.isEmpty() ? QString() : chapters.first().path.absoluteFilePath();
    QString const path = VideoManagement::chooseVideoFile(this, current);
    if (!path.isEmpty() && path != current) {
        videos = VideoManagement::chaptersOf(path, run->getParserType());
        // The new recording is shown from its start.
        seekVideo(double(chain().first().offset) / double(TD_ONE_SECOND));
    }
    // Runs after a cancelled choice as well; it returns at once when the player already holds the
    // wanted file.
    loadVideo();
}

// Buttons other than OK leave the map as it is. The chain is copied before the map is cleared,
// since it is read from that map.
void VideoSyncDialog::on_buttonBox_clicked(QAbstractButton* button)
{
    if (ui->buttonBox->standardButton(button) != QDialogButtonBox::Ok)
        return;
    QList<WorkingVideo> const chapters = chain();
    videos.clear();
    qint64 start = qint64(getOffset() * double(TD_ONE_SECOND));
    // Taken by value so that the offset can be changed before the chapter is inserted. With an
    // offset of 12.5 s and chapters of 600 s and 300 s, the stored offsets become 12500000000 and
    // 612500000000 ns.
    for (WorkingVideo chapter : chapters) {
        chapter.offset = start;
        start += chapter.duration;
        videos.insert(chapter);
    }
}

// ---- automatic alignment ------------------------------------------------------------------------

void VideoSyncDialog::showAutosyncFailure(QString const& detail)
{
    ui->buttonAutosync->setText(translate("Aligning failed"));
    ui->buttonAutosync->setToolTip(failureText());
    QMessageBox box(QMessageBox::Critical, translate("Aligning failed"), failureText(), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("autosyncFailureBox"));
    box.setDetailedText(detail);
    box.exec();
}

// Prepares the speed data on the GUI thread, then hands it to a new AutosyncThread along with the
// file of the first chapter. The handlers below have the dialog as context, so signals sent from
// the worker are queued and touch the widgets on the GUI thread.
void VideoSyncDialog::on_buttonAutosync_clicked()
{
    QPair<QVector<double>, QVector<double>> series;
    double firstX = 0;
    try {
        JyxReference<DataView> const view = getSpeedDataViewForAutosync(run);
        series = getSpeedAndAccelerationForAutosync(view, true);
        firstX = view->getMinX();
    } catch (Exception const& e) {
        // A run without one speed channel cannot be aligned: say so.
        qWarning("AutoSync cannot start (%s)", e.getMessage().toUtf8().constData());
        showAutosyncFailure(e.getMessage());
        return;
    }
    QList<WorkingVideo> const chapters = chain();
    if (chapters.isEmpty()) {
        ui->buttonAutosync->setEnabled(false);
        qWarning("No videos found while trying to autosync");
        return;
    }
    // The first chapter is enough: the offset found moves the whole chain.
    auto* thread = new AutosyncThread(this, series.first, series.second, firstX,
                                      chapters.first().path.absoluteFilePath(), autosyncModelFile, autosyncEngine);
    // Lets the finished handler recognise its own thread without keeping it alive; it turns null
    // once the thread object is deleted.
    QPointer<AutosyncThread> const guard(thread);
    connect(thread, &QThread::started, this, [this] {
        // Locks both sides during the run, so that the user does not shift the clocks by hand
        // while an offset is being computed.
        ui->groupData->setEnabled(false);
        ui->groupVideo->setEnabled(false);
        ui->globalPlaySlider->setEnabled(false);
        ui->autosyncProgressBar->show();
        ui->labelPleaseUpgrade->hide();
        ui->buttonAutosync->setEnabled(false);
        ui->buttonAutosync->setText(translate("Aligning ..."));
    });
    connect(thread, &AutosyncThread::progressMade, this, [this](double p) {
        QProgressBar* const bar = ui->autosyncProgressBar;
        // Scales a fraction from 0 to 1 to the bar's range: 0.25 gives 250 of 1000. An empty range
        // is left alone.
        if (bar->minimum() < bar->maximum())
            bar->setValue(bar->minimum() + int(p * (bar->maximum() - bar->minimum())));
    });
    connect(thread, &AutosyncThread::autosyncSucceeded, this, [this](double offset) {
        // Adding the data clock turns the offset into a chain time: an offset of 12 s with data at
        // 40 s seeks the video to 52 s. The limits of seekVideo() apply here too.
        seekVideo(offset + dataClock->value());
        ui->buttonAutosync->setText(translate("Finished aligning"));
    });
    // The handler shares ownership of the flag, so it can still read it when the queued signal
    // arrives after the thread object is gone.
    std::shared_ptr<QAtomicInt const> const stopped = thread->stoppedFlag();
    connect(thread, &AutosyncThread::autosyncFailed, this, [this, stopped](Exception const& e) {
        // A run stopped on purpose (a newer run, the dialog closing) fails silently.
        if (stopped->loadAcquire())
            return;
        showAutosyncFailure(e.getMessage());
    });
    connect(thread, &QThread::finished, this, [this, guard] {
        // A run that a newer one replaced leaves the dialog to the newer one.
        if (guard && autosyncThread && autosyncThread != guard)
            return;
        ui->groupData->setEnabled(true);
        ui->groupVideo->setEnabled(true);
        ui->globalPlaySlider->setEnabled(true);
        ui->autosyncProgressBar->hide();
        ui->labelPleaseUpgrade->show();
    });
    // Direct, so the request is made by the ending thread itself and needs no dialog; the object
    // is then deleted by the event loop of the thread it lives in.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater, Qt::DirectConnection);
    if (autosyncThread)
        autosyncThread->stop();
    // Set before the start, so that the finished handler of a replaced run already sees the newer
    // thread and leaves the widgets locked.
    autosyncThread = thread;
    thread->start();
}

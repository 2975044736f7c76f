/*
 * Shows the video of one lap and keeps it in step with the data cursor. A clock holds the position
 * in the chain of video chapters; from it the code finds the chapter, opens its file in the player
 * and chooses the page to show. Seeks and play ticks set or compare that clock, and a change of
 * the run's videos reloads the chain and seeks back to the same moment of the lap. Offsets and lap
 * times are whole nanoseconds, the clock is read in seconds, and the player is positioned in
 * milliseconds. The offset of the first chapter links data time to chain time; while it is
 * TD_INVALID there is no chain and nothing is sought.
 */
#include "video/LapVideoWidget.h"

#include "video/VideoManagement.h"
#include "video/player/ExternalClock.h"
#include "video/player/VideoFrameWidget.h"
#include "video/player/VideoPlayer.h"

#include "state/CursorPosition.h"
#include "state/GlobalState.h"
#include "widgets/Labels.h"
#include "widgets/WaitingSpinnerWidget.h"

#include "model/channels/ColorManager.h"
#include "model/foundation/JyxMonitorableObject.h"
#include "model/foundation/TimeConstants.h"
#include "model/platform/Icons.h"
#include "model/values/ValueFormatter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Stands for "no position" in the time functions below. It compares unequal even to itself, so
// callers must test with std::isnan.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Video and data further apart than this on a play tick are brought together (s).
constexpr double STEP_TOLERANCE = 0.1;
// A seek shorter than this never shows the spinner (ms).
constexpr int SPINNER_DELAY_MS = 500;
// How often the clock is checked for having run into another chapter.
constexpr int PLAY_TIMER_MS = 100;

} // namespace

// Builds the lap label on top and three stacked pages below: the picture, the message for a
// position outside the chain, and the message for a video that is not loaded. updateCurrentPage()
// later picks among them.
void Ui_LapVideoWidget::setupUi(QWidget* widget)
{
    widget->setObjectName(QStringLiteral("LapVideoWidget"));
    widget->resize(560, 450);
    widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    verticalLayout = new QVBoxLayout(widget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(3, 3, 3, 3);

    frameLapLabel = new QFrame(widget);
    frameLapLabel->setObjectName(QStringLiteral("frameLapLabel"));
    frameLapLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    horizontalLayout = new QHBoxLayout(frameLapLabel);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(5);
    horizontalLayout->setContentsMargins(0, 2, 0, 2);
    // This spacer and its twin after the lap time share the spare width, which keeps the label's
    // parts together in the middle.
    horizontalLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    labelLapNumber = new QLabel(frameLapLabel);
    labelLapNumber->setObjectName(QStringLiteral("labelLapNumber"));
    horizontalLayout->addWidget(labelLapNumber);
    labelLapColor = new QLabel(frameLapLabel);
    labelLapColor->setObjectName(QStringLiteral("labelLapColor"));
    horizontalLayout->addWidget(labelLapColor);
    labelDriverIcon = new QLabel(frameLapLabel);
    labelDriverIcon->setObjectName(QStringLiteral("labelDriverIcon"));
    horizontalLayout->addWidget(labelDriverIcon);
    labelDriverName = new QLabel(frameLapLabel);
    labelDriverName->setObjectName(QStringLiteral("labelDriverName"));
    horizontalLayout->addWidget(labelDriverName);
    labelLapTime = new QLabel(frameLapLabel);
    labelLapTime->setObjectName(QStringLiteral("labelLapTime"));
    horizontalLayout->addWidget(labelLapTime);
    horizontalLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addWidget(frameLapLabel);

    stackedWidget = new QStackedWidget(widget);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));

    // The page has no parent here; addWidget() below gives it to the stacked widget, which then
    // owns it.
    pageVideo = new QWidget();
    pageVideo->setObjectName(QStringLiteral("pageVideo"));
    verticalLayout_3 = new QVBoxLayout(pageVideo);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    frameVideo = new QFrame(pageVideo);
    frameVideo->setObjectName(QStringLiteral("frameVideo"));
    frameVideo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    gridLayout = new QGridLayout(frameVideo);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);
    // The clickable label fills the cell that the video renderer also gets in setupVideo(), so it
    // catches the mouse for the whole picture.
    labelPlayPause = new ClickableLabel(frameVideo);
    labelPlayPause->setObjectName(QStringLiteral("labelPlayPause"));
    labelPlayPause->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    labelPlayPause->setAlignment(Qt::AlignCenter);
    gridLayout->addWidget(labelPlayPause, 0, 0);
    verticalLayout_3->addWidget(frameVideo);
    stackedWidget->addWidget(pageVideo);

    pageNoVideo = new QWidget();
    pageNoVideo->setObjectName(QStringLiteral("pageNoVideo"));
    verticalLayout_4 = new QVBoxLayout(pageNoVideo);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    verticalLayout_4->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    noVideoHLayout = new QHBoxLayout();
    noVideoHLayout->setObjectName(QStringLiteral("noVideoHLayout"));
    noVideoHLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    noVideoVLayout = new QVBoxLayout();
    noVideoVLayout->setObjectName(QStringLiteral("noVideoVLayout"));
    labelNoVideo = new QLabel(pageNoVideo);
    labelNoVideo->setObjectName(QStringLiteral("labelNoVideo"));
    labelNoVideo->setAlignment(Qt::AlignCenter);
    labelNoVideo->setWordWrap(true);
    noVideoVLayout->addWidget(labelNoVideo);
    buttonSyncVideo = new QPushButton(pageNoVideo);
    buttonSyncVideo->setObjectName(QStringLiteral("buttonSyncVideo"));
    buttonSyncVideo->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    noVideoVLayout->addWidget(buttonSyncVideo);
    buttonChangeVideo = new QPushButton(pageNoVideo);
    buttonChangeVideo->setObjectName(QStringLiteral("buttonChangeVideo"));
    buttonChangeVideo->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    noVideoVLayout->addWidget(buttonChangeVideo);
    noVideoHLayout->addLayout(noVideoVLayout);
    noVideoHLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Spare width goes to the two outer spacers in equal parts, while the column with the message
    // and buttons gets none of it.
    noVideoHLayout->setStretch(0, 1);
    noVideoHLayout->setStretch(1, 0);
    noVideoHLayout->setStretch(2, 1);
    verticalLayout_4->addLayout(noVideoHLayout);
    verticalLayout_4->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    stackedWidget->addWidget(pageNoVideo);

    pageBadVideo = new QWidget();
    pageBadVideo->setObjectName(QStringLiteral("pageBadVideo"));
    verticalLayout_5 = new QVBoxLayout(pageBadVideo);
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    // The style's own margins are kept on three sides; only the bottom one is set.
    QMargins margins = verticalLayout_5->contentsMargins();
    margins.setBottom(10);
    verticalLayout_5->setContentsMargins(margins);
    verticalLayout_5->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    labelBadVideo = new QLabel(pageBadVideo);
    labelBadVideo->setObjectName(QStringLiteral("labelBadVideo"));
    labelBadVideo->setAlignment(Qt::AlignCenter);
    labelBadVideo->setWordWrap(true);
    verticalLayout_5->addWidget(labelBadVideo);
    loadVideoLayout = new QHBoxLayout();
    loadVideoLayout->setObjectName(QStringLiteral("loadVideoLayout"));
    loadVideoLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonLoadVideo = new QPushButton(pageBadVideo);
    buttonLoadVideo->setObjectName(QStringLiteral("buttonLoadVideo"));
    buttonLoadVideo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    loadVideoLayout->addWidget(buttonLoadVideo);
    loadVideoLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_5->addLayout(loadVideoLayout);
    verticalLayout_5->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    stackedWidget->addWidget(pageBadVideo);

    verticalLayout->addWidget(stackedWidget);
    // Runs last because it sets texts on widgets from every page, which must all exist by now.
    retranslateUi(widget);
}

// The lap label gets sample texts here, so whoever calls this must let refreshLapLabel() put the
// real values back afterwards.
void Ui_LapVideoWidget::retranslateUi(QWidget*)
{
    labelLapNumber->setText(QStringLiteral("12"));
    labelLapColor->setText(QStringLiteral("Color"));
    labelDriverIcon->setText(QStringLiteral("Icon"));
    labelDriverName->setText(QStringLiteral("Driver"));
    labelLapTime->setText(QStringLiteral("0:00.000"));
    labelNoVideo->setText(
        QCoreApplication::translate("LapVideoWidget", "There is no video available for this point in the data."));
    buttonSyncVideo->setText(QCoreApplication::translate("LapVideoWidget", "Align"));
    buttonChangeVideo->setText(QCoreApplication::translate("LapVideoWidget", "Change Video"));
    labelBadVideo->setText(QCoreApplication::translate("LapVideoWidget", "The current video cannot be loaded."));
    buttonLoadVideo->setText(QCoreApplication::translate("LapVideoWidget", "Load Video"));
}

// Kept outside any namespace, because Q_INIT_RESOURCE declares a function that it expects to find
// at global scope.
static void registerVideoResources()
{
    Q_INIT_RESOURCE(videoicons);
}

// The order of the steps matters: setupVideo() already opens a file, which needs the clock, the
// player, the two tool buttons and the chain's offset. The spinner comes after it, so code that
// may run earlier tests m_spinner for null.
LapVideoWidget::LapVideoWidget(JyxReference<Store> const& store, JyxReference<Lap> const& lap, QWidget* parent)
    : QWidget(parent)
    , m_ui(new Ui_LapVideoWidget)
    , m_lap(lap)
    , m_store(store)
    , m_firstVideoOffset(TD_INVALID)
{
    registerVideoResources();
    m_ui->setupUi(this);
    m_clock = new ExternalClock(this);
    // The player gets no parent, so nothing deletes it with the widget; the destructor does that
    // itself.
    m_player = new VideoPlayer(nullptr);
    if (RunRef const run = m_lap->getRun())
        m_driver = run->getDriver();
    // Created before the first load, since loadVideo() ends a successful load by placing both
    // buttons over the picture.
    m_toolButtonOptions = new QToolButton(this);
    m_toolButtonMute = new QToolButton(this);

    loadVideosFromLap();
    refreshLapLabel();

    GlobalState* state = GlobalState::instance();
    connect(state, &GlobalState::lapChanged, this, &LapVideoWidget::refreshLapLabelLater);
    connect(state, &GlobalState::runChanged, this, &LapVideoWidget::refreshLapLabelLater);
    connect(state, &GlobalState::runChanged, this, &LapVideoWidget::refreshOptionsLabelLater);
    connect(state, &GlobalState::playModeChanged, this, &LapVideoWidget::handlePlayModeChanged);
    connect(state, &GlobalState::playTimerTick, this, &LapVideoWidget::handlePlayTimerTick);
    connect(m_ui->labelPlayPause, &ClickableLabel::hoverChanged, this,
            &LapVideoWidget::changeButtonsOverVideoVisibility);
    connect(m_ui->labelPlayPause, &ClickableLabel::clicked, this, &LapVideoWidget::togglePlayMode);
    connect(m_ui->buttonSyncVideo, &QPushButton::clicked, this, &LapVideoWidget::requestSync);
    connect(m_ui->buttonChangeVideo, &QPushButton::clicked, this, &LapVideoWidget::changeVideo);
    connect(m_ui->buttonLoadVideo, &QPushButton::clicked, this, &LapVideoWidget::changeVideo);
    connect(m_toolButtonMute, &QToolButton::clicked, this, &LapVideoWidget::toggleMute);
    connect(m_player, &VideoPlayer::seekFinished, this, &LapVideoWidget::handleSeekFinished);

    m_toolButtonOptions->setIcon(getIcon(QStringLiteral("configure")));
    m_toolButtonOptions->setObjectName(QStringLiteral("m_toolButtonOptions"));
    m_toolButtonOptions->setPopupMode(QToolButton::InstantPopup);
    m_toolButtonOptions->setFixedSize(32, 32);
    m_toolButtonMute->setIcon(getIcon(QStringLiteral("sound_mute")));
    m_toolButtonMute->setObjectName(QStringLiteral("m_toolButtonMute"));
    m_toolButtonMute->setFixedSize(32, 32);

    setupVideo();

    // Label and renderer share one grid cell, and the renderer was added later, so without this it
    // would cover the label and take its clicks and hovering. The two tool buttons are raised
    // after the label to lie above it in turn.
    m_ui->labelPlayPause->raise();
    refreshPlayPauseIcon();
    m_toolButtonOptions->hide();
    m_toolButtonOptions->raise();
    m_toolButtonMute->hide();
    m_toolButtonMute->raise();
    refreshOptionsLabel();
    m_ui->stackedWidget->setCurrentWidget(m_ui->pageVideo);
    // The first decision on the page is the player's.
    updateCurrentPage();

    // The first file was opened while m_spinner was still null, so a seek begun then could not
    // show it. The check below makes up for that.
    m_spinner = new WaitingSpinnerWidget(m_ui->labelPlayPause, true, false);
    m_spinner->setNumberOfLines(12);
    m_spinner->setRoundness(70.0);
    m_spinner->setLineLength(10);
    m_spinner->setLineWidth(4);
    m_spinner->setInnerRadius(8);
    m_spinner->setRevolutionsPerSecond(1.0);
    m_spinner->setColor(Qt::white);
    if (m_player->isSeeking()) {
        // The spinner runs until the player has shown its first picture.
        m_spinner->start();
        startSpinnerRule();
    }
}

// Takes things apart from the outside in: timer and player are silenced first, then the monitors
// are removed, and the child widgets go last, in the base class.
LapVideoWidget::~LapVideoWidget()
{
    if (m_clock)
        m_clock->reset();
    if (m_playTimerId != -1) {
        killTimer(m_playTimerId);
        m_playTimerId = -1;
    }
    if (m_player) {
        m_player->stop();
        // Deletion is deferred, so the player outlives this widget for a while; with its
        // connections cut it can no longer call into it.
        disconnect(m_player, nullptr, nullptr, nullptr);
        // The renderer is a child of this widget and is destroyed with it, so the player must let
        // go of it first.
        m_player->setRenderer(nullptr);
        m_player->deleteLater();
    }
    // Detached before the widget parts go: no change may reach a half-destroyed widget.
    QList<JyxMonitorableObject*> const watched = getMonitoredObjects();
    for (JyxMonitorableObject* object : watched)
        object->removeMonitor(static_cast<ChangeMonitor*>(this));
    // Frees only the structure of pointers; the widgets belong to their Qt parents.
    delete m_ui;
}

// Brings the player into its starting state: a renderer in place, the lap's file opened if there
// is one, then muted and paused.
void LapVideoWidget::setupVideo()
{
    m_renderer = new VideoFrameWidget(m_ui->frameVideo);
    m_renderer->setObjectName(QStringLiteral("videoRenderer"));
    m_renderer->setAttribute(Qt::WA_DeleteOnClose);
    m_renderer->setMouseTracking(true);
    m_ui->gridLayout->addWidget(m_renderer, 0, 0);
    m_player->setRenderer(m_renderer);
    // Needs the renderer set above. Loading starts the player for a moment, which is why the
    // pauses come after it.
    loadVideo();
    m_player->setVolume(1.0);
    // Matches the mute icon that the constructor puts on the button; toggleMute() changes both
    // together from then on.
    m_player->setMuted(true);
    m_clock->pause(true);
    m_player->pause();
}

// Clock and player get the same source, since two different ones would let the chain position and
// the picture drift apart.
void LapVideoWidget::setTimeSource(TimeSource const& source)
{
    m_clock->setTimeSource(source);
    m_player->setTimeSource(source);
}

// While no rule is set, an unforced tick does not move the video to the data;
// handlePlayTimerTick() corrects the play timer instead.
void LapVideoWidget::setSteeringRule(std::function<bool()> steersData)
{
    m_steersData = std::move(steersData);
}

VideoList LapVideoWidget::chain() const
{
    return m_videos.getVideos(Video::DEFAULT_SPECIFIER);
}

// Reads the videos again from the run and derives the chain's offset from the first of them. A lap
// without a run leaves an empty list and TD_INVALID, which the seeking and position functions take
// as "no chain".
void LapVideoWidget::loadVideosFromLap()
{
    RunRef const run = m_lap->getRun();
    if (!run) {
        m_videos.clear();
        m_firstVideoOffset = TD_INVALID;
        return;
    }
    // This function runs again after each change of the videos, so the test keeps the run from
    // getting the same monitor twice.
    if (!run->hasMonitor(this))
        run->addMonitor(this);
    m_videos = run->getVideos();
    // Watches all the run's videos, not just those of the chain, so a change to any of them
    // reaches objectChanged().
    JyxMonitorableObject::addUniqueMonitorToAll<Video>(this, m_videos.values());
    VideoList const videos = chain();
    m_firstVideoOffset = videos.isEmpty() ? TD_INVALID : videos.first()->getOffset();
}

// Falls back to 16:9 while the player has no usable ratio, so callers get a positive number to
// divide by.
double LapVideoWidget::aspectRatio() const
{
    double const ratio = m_player ? m_player->aspectRatio() : 0.0;
    return ratio > 0.0 ? ratio : 16.0 / 9.0;
}

int LapVideoWidget::heightOfLapLabel() const
{
    return m_ui->frameLapLabel->height();
}

QSize LapVideoWidget::preferredWidthOfLapLabel() const
{
    return m_ui->frameLapLabel->sizeHint();
}

// The height the widget needs at this width to show the whole message of the bad-video page, or 0
// while another page is up. The message wraps, so its height depends on the width: at 560 the two
// side margins of 3 leave 554 for the page.
int LapVideoWidget::heightOfMessageAt(int width) const
{
    if (m_ui->stackedWidget->currentWidget() != m_ui->pageBadVideo)
        return 0;
    QMargins const margins = m_ui->verticalLayout->contentsMargins();
    QLayout const* page = m_ui->pageBadVideo->layout();
    int const pageWidth = std::max(0, width - margins.left() - margins.right());
    int const message
        = page->hasHeightForWidth() ? page->minimumHeightForWidth(pageWidth) : page->minimumSize().height();
    return margins.top() + m_ui->frameLapLabel->sizeHint().height() + message + margins.bottom();
}

// Lap time plus the lap's start gives time in the run, and the first chapter's offset turns that
// into chain time. With a lap starting at 60 s and an offset of 2 s, lap time 5 s lies at 67 s in
// the chain. The offset must be valid.
double LapVideoWidget::chainPositionOf(qint64 lapTime)
{
    return double(lapTime + m_lap->getLapStartInRun() + m_firstVideoOffset) / 1e9;
}

void LapVideoWidget::seek(qint64 lapTime)
{
    if (m_firstVideoOffset == TD_INVALID)
        return;
    seekVideo(chainPositionOf(lapTime));
}

// Moves the clock first and lets everything else follow from it: the chapter, the page, and then
// the position inside the chapter.
void LapVideoWidget::seekVideo(double chainPosition)
{
    // Rounds to the nearest millisecond, also below zero: 12.3456 s becomes 12346 ms. This must
    // come before loadVideo(), which picks the chapter by the clock.
    m_clock->updateExternalClock(qint64(std::floor(chainPosition * 1000.0 + 0.5)));
    loadVideo();
    updateCurrentPage();
    // Off the chain, or without a file, there is nothing to seek (and no spinner to show).
    double const inChapter = getPositionInCurrentVideo();
    if (!std::isnan(inChapter) && m_player->isLoaded()) {
        startSpinnerRule();
        m_player->setPosition(qint64(inChapter * 1000.0));
    }
    // In play mode a seek leaves the player running. This cannot loop, because playVideo() seeks
    // only when its timer was not yet running.
    if (GlobalState::instance()->getPlayMode())
        playVideo();
}

// Restarts the measuring of the current seek and arranges a look at it after SPINNER_DELAY_MS, so
// a quick seek ends without a spinner having flashed up.
void LapVideoWidget::startSpinnerRule()
{
    m_seekTimer.start();
    qint64 const elapsed = m_seekTimer.elapsed();
    if (elapsed < SPINNER_DELAY_MS) {
        int const delay = int(SPINNER_DELAY_MS - elapsed);
        QTimer::singleShot(delay, delay > 1999 ? Qt::CoarseTimer : Qt::PreciseTimer, this,
                           &LapVideoWidget::considerTurningOnSpinner);
    } else if (m_spinner) {
        m_spinner->start();
    }
}

// Several of these calls may be pending, one from each recent seek. With seeks at 0 and 300 ms,
// the first call comes at 500 ms, finds only 200 ms on the restarted timer and waits the other
// 300.
void LapVideoWidget::considerTurningOnSpinner()
{
    // An invalid timer means the seek has finished or there is no picture to wait for, so a late
    // call does nothing.
    if (!m_seekTimer.isValid() || !m_spinner || !m_player->isSeeking())
        return;
    qint64 const elapsed = m_seekTimer.elapsed();
    if (elapsed > SPINNER_DELAY_MS - 1)
        m_spinner->start();
    else
        QTimer::singleShot(int(SPINNER_DELAY_MS - elapsed), Qt::PreciseTimer, this,
                           &LapVideoWidget::considerTurningOnSpinner);
}

void LapVideoWidget::handleSeekFinished()
{
    // Makes calls still pending from startSpinnerRule() return at once, so they cannot start the
    // spinner after the picture has arrived.
    m_seekTimer.invalidate();
    if (m_spinner)
        QTimer::singleShot(0, m_spinner, &WaitingSpinnerWidget::stop);
}

// Chapters are looked up on the axis of their own offsets, where the chain begins at the first
// offset and not at zero. With a first offset of 2 s and the clock at 610 s, the chapter at 612 s
// is wanted.
JyxReference<Video> LapVideoWidget::getCurrentVideo() const
{
    if (m_firstVideoOffset == TD_INVALID)
        return JyxReference<Video>::null;
    auto const t = qint64(double(m_firstVideoOffset) + 1e9 * m_clock->value());
    return chain().getVideoAt(t);
}

// Subtracts the distance between this chapter's start and the first one's. If they start at 602 s
// and 2 s, clock position 610 s is 10 s into the chapter. NaN when no chapter lies at the clock's
// position.
double LapVideoWidget::getPositionInCurrentVideo() const
{
    JyxReference<Video> const current = getCurrentVideo();
    if (!current)
        return NaN;
    return m_clock->value() - double(current->getOffset() - m_firstVideoOffset) / 1e9;
}

// The reverse of chainPositionOf(): 67 s in the chain, less an offset of 2 s and a lap start of 60
// s, is lap time 5 s. NaN in a gap or outside the chain, where no picture belongs to the position.
double LapVideoWidget::videoTimeToLapTime() const
{
    if (!getCurrentVideo())
        return NaN;
    return (m_clock->value() * 1e9 - double(m_firstVideoOffset) - double(m_lap->getLapStartInRun())) / 1e9;
}

double LapVideoWidget::getFullVideoDuration() const
{
    return double(chain().getDuration()) / 1e9;
}

// The paths are compared because the player may still hold the file of another chapter than the
// one the clock has reached.
bool LapVideoWidget::hasLoadedChapter() const
{
    JyxReference<Video> const current = getCurrentVideo();
    return current && m_player->isLoaded() && m_player->file() == current->getPath().absoluteFilePath();
}

// The first call, or the first after stopVideo(), starts the clock and the timer and goes to the
// lap's start. Later calls only lift the pause and leave the position alone.
void LapVideoWidget::playVideo()
{
    if (m_playTimerId == -1) {
        m_clock->reset();
        m_clock->start();
        // The id must be set before the seek below: seekVideo() and loadVideo() can call this
        // function again, and they must then take the other branch instead of starting over.
        m_playTimerId = startTimer(PLAY_TIMER_MS, Qt::CoarseTimer);
        m_player->play();
        if (m_firstVideoOffset != TD_INVALID)
            seekVideo(double(m_firstVideoOffset + m_lap->getLapStartInRun()) / 1e9);
    } else {
        m_clock->pause(false);
    }
    m_player->pause(false);
}

// Leaves the timer id in place, so the next playVideo() goes on from here and does not jump back
// to the lap's start.
void LapVideoWidget::pauseVideo()
{
    m_clock->pause(true);
    m_player->pause(true);
}

// Unlike a pause, this forgets the timer, and with it the position: the next playVideo() begins at
// the lap's start.
void LapVideoWidget::stopVideo()
{
    m_clock->reset();
    if (m_playTimerId != -1) {
        killTimer(m_playTimerId);
        m_playTimerId = -1;
    }
    m_player->stop();
}

void LapVideoWidget::handlePlayModeChanged(bool playMode)
{
    if (playMode)
        playVideo();
    else
        pauseVideo();
    refreshPlayPauseIcon();
}

// Changes only the shared play mode; this player starts or pauses in handlePlayModeChanged(), like
// any other listener to that signal.
void LapVideoWidget::togglePlayMode()
{
    GlobalState* state = GlobalState::instance();
    state->setPlayMode(!state->getPlayMode());
    refreshPlayPauseIcon();
}

void LapVideoWidget::timerEvent(QTimerEvent* event)
{
    // Timers of the base class arrive here too and must be passed on.
    if (event->timerId() != m_playTimerId) {
        QWidget::timerEvent(event);
        return;
    }
    if (m_clock->isActive())
        updateVideoPosition();
}

// Opens the next chapter once the clock has run into it, and shows the message page once it has
// left the chain. It does not seek within a file that is already open.
void LapVideoWidget::updateVideoPosition()
{
    loadVideo();
    updateCurrentPage();
}

// Compares the lap time under the data cursor with that of the picture and, when they are too far
// apart, moves one of them: the video to the data, or the play timer by the difference.
void LapVideoWidget::handlePlayTimerTick(bool force)
{
    // A chapter the chain has just run into is opened now, not up to a timer period later:
    // until then its predecessor's last picture would stand while the data moves on.
    if (m_clock->isActive())
        updateVideoPosition();
    CursorPosition const cursor = GlobalState::instance()->getCursorPosition();
    // The cursor may have no place on this lap, or an unknown time there; either way there is
    // nothing to compare with.
    auto const entry = cursor.lapPositions.constFind(m_lap);
    if (entry == cursor.lapPositions.constEnd() || std::isnan(entry->time))
        return;
    double const c = entry->time;
    double const v = videoTimeToLapTime();
    if (!std::isnan(v) && std::fabs(v - c) <= STEP_TOLERANCE)
        return;
    // The video follows the data on a forced tick, and on every tick for all players but the one
    // that steers: two players out of step must not both move the cursors.
    bool const followData = force || (!std::isnan(v) && m_steersData && !m_steersData());
    if (followData) {
        if (m_firstVideoOffset != TD_INVALID)
            seekVideo(double(m_lap->getLapStartInRun() + qint64(c * 1e9) + m_firstVideoOffset) / 1e9);
        return;
    }
    // Reached only by the player that steers, or one without a rule. With the picture at 12.3 s
    // and the data at 12.0 s the play timer is given 0.3. Without a picture time there is nothing
    // to correct by.
    if (!std::isnan(v))
        GlobalState::instance()->syncPlayTimer(v - c);
}

// Makes the player hold the file of the chapter at the clock's position, and does nothing to a
// file that is already the right one. A newly opened file is started briefly even in pause.
void LapVideoWidget::loadVideo()
{
    // playVideo() below can seek, and seekVideo() calls this function again; the flag ends that
    // circle at the second entry.
    if (m_loadingVideo)
        return;
    m_loadingVideo = true;
    JyxReference<Video> const current = getCurrentVideo();
    // Without a chapter here the player keeps the file it has, so coming back to that chapter
    // needs no new load.
    if (!current) {
        updateCurrentPage();
        refreshBadVideoLabel();
        m_loadingVideo = false;
        return;
    }
    QString const path = current->getPath().absoluteFilePath();
    if (m_player->file() != path) {
        if (m_player->load(path)) {
            // The chain clock may have moved on into the chapter while the file opened: the
            // picture starts there, not at the chapter's beginning, or it would lag the data for
            // the whole chapter.
            double const inChapter = getPositionInCurrentVideo();
            // A position before the chapter's start is raised to 0, as is an unknown one, because
            // the clock may have left the chapter while the file opened.
            m_player->setPosition(std::isnan(inChapter) ? 0 : qint64(std::max(0.0, inChapter) * 1000.0));
            // Paused, the clock runs only between starting the file and pausing it again: that
            // moment is not time the data moved on, so the clock goes back to where it stood.
            // (The very first start places it at the lap's start.)
            bool const started = m_playTimerId != -1;
            qint64 const standing = m_clock->valueMs();
            playVideo();
            if (!GlobalState::instance()->getPlayMode()) {
                m_clock->pause(true);
                m_player->pause(true);
                if (started)
                    m_clock->updateExternalClock(standing);
            }
            refreshPlayPauseIcon();
            updateCurrentPage();
            repositionButtonsOverVideoFrame();
        } else {
            refreshBadVideoLabel();
        }
    }
    m_loadingVideo = false;
    updateCurrentPage();
}

// Chooses the page from the player's state and the clock. In a chain of 600 s, positions from 0 to
// 600 show the picture, while -0.5 or 600.1 shows the no-video page. A file still loading counts
// as picture, and no loaded file as bad video; these two override the position.
void LapVideoWidget::updateCurrentPage()
{
    QWidget* page = m_ui->stackedWidget->currentWidget();
    if (m_player->isLoaded()) {
        double const p = m_clock->value();
        double const total = double(chain().getDuration()) / 1e9;
        page = (p < 0.0 || p > total) ? m_ui->pageNoVideo : m_ui->pageVideo;
    }
    if (m_player->mediaStatus() == VideoPlayer::LoadingMedia)
        page = m_ui->pageVideo;
    else if (!m_player->isLoaded())
        page = m_ui->pageBadVideo;
    QWidget* const before = m_ui->stackedWidget->currentWidget();
    if (page != before) {
        m_ui->stackedWidget->setCurrentWidget(page);
        // Sent only when the bad-video page comes or goes, since heightOfMessageAt() changes
        // between 0 and a real height just then.
        if (page == m_ui->pageBadVideo || before == m_ui->pageBadVideo)
            emit messagePageToggled();
    }
    // Nothing to wait for without a picture.
    if (!m_player->isLoaded() && m_spinner && m_spinner->isSpinning()) {
        m_seekTimer.invalidate();
        m_spinner->stop();
    }
}

// The same page serves two cases, so the text tells a chapter whose file did not open from a
// position or lap with no video at all.
void LapVideoWidget::refreshBadVideoLabel()
{
    m_ui->labelBadVideo->setText(getCurrentVideo()
                                     ? tr("The current video cannot be loaded.")
                                     : tr("The current selection has no associated video."));
}

// Gathers a burst of changes into one refresh: lapChanged and runChanged sent in a row set the
// flag once, and the label is rebuilt when control is back in the event loop.
void LapVideoWidget::refreshLapLabelLater()
{
    if (m_lapLabelRefreshPending)
        return;
    m_lapLabelRefreshPending = true;
    QTimer::singleShot(0, this, &LapVideoWidget::refreshLapLabel);
}

// Has its own flag, so a waiting lap label refresh does not hold back the options menu.
void LapVideoWidget::refreshOptionsLabelLater()
{
    if (m_optionsLabelRefreshPending)
        return;
    m_optionsLabelRefreshPending = true;
    QTimer::singleShot(0, this, &LapVideoWidget::refreshOptionsLabel);
}

// Follows the run's present driver, so a changed name or icon reaches objectChanged(). It is
// called on each label refresh, because the run may have been given another driver since.
void LapVideoWidget::refreshDriverMonitor()
{
    RunRef const run = m_lap->getRun();
    DriverRef const driver = run ? run->getDriver() : DriverRef();
    if (m_driver && m_driver != driver) {
        // Loops until no registration is left, in case the former driver held this monitor more
        // than once.
        while (m_driver->hasMonitor(this))
            m_driver->removeMonitor(this);
    }
    m_driver = driver;
    if (m_driver && !m_driver->hasMonitor(this))
        m_driver->addMonitor(this);
}

// Clears the pending flag before it reads anything, so a change signalled during the refresh asks
// for another one. It may also be called directly, without the timer.
void LapVideoWidget::refreshLapLabel()
{
    m_lapLabelRefreshPending = false;
    ++m_lapLabelRefreshes;
    refreshDriverMonitor();
    switch (m_lap->getLapType()) {
    case Lap::IN_LAP:
        m_ui->labelLapNumber->setText(tr("In", "Eg: The in lap"));
        break;
    case Lap::OUT_LAP:
        m_ui->labelLapNumber->setText(tr("Out", "Eg: The out lap"));
        break;
    default:
        m_ui->labelLapNumber->setText(QString::number(m_lap->getLapNumberInRun()));
        break;
    }
    m_ui->labelLapColor->setPixmap(ColorManager::newIcon(m_lap->getColor(), 16, 16).pixmap(16, 16));
    if (m_driver) {
        m_ui->labelDriverIcon->setPixmap(getIconFromName(m_driver->getIcon()).pixmap(16, 16));
        m_ui->labelDriverIcon->show();
        m_ui->labelDriverName->setText(m_driver->getName());
    } else {
        m_ui->labelDriverIcon->setPixmap(QPixmap());
        m_ui->labelDriverIcon->hide();
        m_ui->labelDriverName->setText(tr("Unknown"));
    }
    m_ui->labelLapTime->setText(formatTimeDelta(m_lap->getPreRoundedLapTime(TD_ONE_MSECOND), false));
    RunRef const run = m_lap->getRun();
    // Bold marks the lap that the run itself names as its best; the empty style sheet takes the
    // mark away again when another lap becomes the best.
    bool const best = run && run->getBestLap(false) == m_lap;
    m_ui->labelLapTime->setStyleSheet(best ? QStringLiteral("font: bold;") : QString());
}

// Rebuilds the button's menu from scratch, since icons and translated texts may both have changed.
void LapVideoWidget::refreshOptionsLabel()
{
    m_optionsLabelRefreshPending = false;
    ++m_optionsLabelRefreshes;
    // An offset of exactly 0 is taken as "not aligned yet" and puts the warning on the button and
    // on the Align entry.
    bool const unaligned = m_firstVideoOffset == 0;
    m_toolButtonOptions->setIcon(getIcon(unaligned ? QStringLiteral("warning") : QStringLiteral("configure")));
    auto* menu = new QMenu(this);
    QAction* align = menu->addAction(tr("Align"), this, &LapVideoWidget::requestSync, QKeySequence());
    if (unaligned)
        align->setIcon(getIcon(QStringLiteral("warning")));
    QAction* change = menu->addAction(tr("Change Video"), this, &LapVideoWidget::changeVideo, QKeySequence());
    if (unaligned)
        change->setIcon(getIcon(QStringLiteral("blank")));
    menu->setToolTipsVisible(true);
    // A tool button does not own its menu, so the old one would stay until this widget goes. It is
    // deleted later because one of its own actions may be what led here.
    if (QMenu* previous = m_toolButtonOptions->menu())
        previous->deleteLater();
    m_toolButtonOptions->setMenu(menu);
}

void LapVideoWidget::requestSync()
{
    GlobalState::instance()->setPlayMode(false);
    // Sent from the event loop, after the click or menu action that asked for it has returned. The
    // run is looked up only then, and nothing is sent if this widget has gone by that time.
    QTimer::singleShot(0, this, [this] { emit syncRequested(m_lap->getRun()); });
}

// Replaces the chain of the run with the chapters of a newly chosen file. Cancelling, or choosing
// the first chapter's present file again, changes nothing except that play has stopped.
void LapVideoWidget::changeVideo()
{
    GlobalState::instance()->setPlayMode(false);
    JyxReference<Video> const first = m_videos.first(Video::DEFAULT_SPECIFIER);
    QString const current = first ? first->getPath().absoluteFilePath() : QString();
    QString const chosen = VideoManagement::chooseVideoFile(this, current);
    if (chosen.isEmpty() || chosen == current)
        return;
    RunRef const run = m_lap->getRun();
    if (!run)
        return;
    GlobalState::instance()->setPlayMode(false);
    // The new videos make the dock rebuild its players, this one included: the dock, not this
    // player, opens the alignment once they are in place.
    emit alignmentAfterChangeRequested(run);
    // The old chapters go before the new ones come, so the run never holds a mix of both in its
    // chain.
    for (JyxReference<Video> const& video : m_videos.getVideos(Video::DEFAULT_SPECIFIER))
        video->remove();
    VideoManagement::addChaptersToRun(run, chosen);
}

void LapVideoWidget::toggleMute()
{
    bool const muted = !m_player->isMuted();
    m_player->setMuted(muted);
    m_toolButtonMute->setIcon(getIcon(muted ? QStringLiteral("sound_mute") : QStringLiteral("sound")));
}

void LapVideoWidget::refreshPlayPauseIcon()
{
    // Half the frame's height, but at most 100: a frame 150 high gets an icon of 75, one 300 high
    // gets 100.
    int const size = std::min(m_ui->frameVideo->height() / 2, 100);
    QIcon const icon(GlobalState::instance()->getPlayMode() ? QStringLiteral(":/pause.png")
                                                            : QStringLiteral(":/play.png"));
    // The icon shows what a click will do and appears only under the mouse or while pressed; the
    // empty normal icon leaves the picture free otherwise.
    m_ui->labelPlayPause->setHoverIcon(icon, size);
    m_ui->labelPlayPause->setPressedIcon(icon, size);
    m_ui->labelPlayPause->setNormalIcon(QIcon(), 16);
    m_ui->labelPlayPause->updateIcon();
}

void LapVideoWidget::changeButtonsOverVideoVisibility(bool visible)
{
    // The picture's rectangle may have changed while the buttons were hidden, so they are placed
    // before they are shown.
    if (visible)
        repositionButtonsOverVideoFrame();
    m_toolButtonOptions->setVisible(visible);
    m_toolButtonMute->setVisible(visible);
}

void LapVideoWidget::repositionButtonsOverVideoFrame()
{
    if (!m_renderer)
        return;
    // Uses the picture's own rectangle, which may be smaller than the renderer, so the buttons
    // stay on the image. With its corner at (550, 440), the options button of 32 by 32 goes to
    // (508, 398) and the mute button, 42 further left, to (466, 398).
    QRect const picture = m_renderer->videoRect();
    QPoint const bottomRight = m_renderer->mapTo(this, picture.bottomRight());
    QPoint const options(bottomRight.x() - m_toolButtonOptions->width() - 10,
                         bottomRight.y() - m_toolButtonOptions->height() - 10);
    m_toolButtonOptions->move(options);
    m_toolButtonMute->move(options.x() - m_toolButtonOptions->width() - 10, options.y());
}

void LapVideoWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshPlayPauseIcon();
    repositionButtonsOverVideoFrame();
}

// The first call also overwrites the lap label with sample texts, so the refreshes must come after
// it.
void LapVideoWidget::retranslateUi()
{
    m_ui->retranslateUi(this);
    refreshBadVideoLabel();
    refreshLapLabel();
    refreshOptionsLabel();
}

void LapVideoWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// Answers a change of the videos by reloading the chain, and a change of the driver by redrawing
// the label. Other changes of the run are ignored here.
void LapVideoWidget::objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value)
{
    bool const videoSetChanged = object.dynamicCast<Video>()
        || (object.dynamicCast<Run>() && Run::toField(value) == Run::VIDEOS);
    if (videoSetChanged) {
        // The picture stays at the moment of the data it showed: an alignment that moved the
        // chain's offset moves the chain position under it (the file, being the same, is not
        // loaded again, so nothing else would seek).
        qint64 const previousOffset = m_firstVideoOffset;
        // Must be read before loadVideosFromLap(), which replaces the offset this calculation
        // uses. With a lap start of 60 s, the clock at 67 s and an offset going from 2 s to 3 s,
        // the lap time stays 5 s and the clock is moved to 68 s.
        double const lapTime = videoTimeToLapTime();
        loadVideosFromLap();
        loadVideo();
        if (m_firstVideoOffset != previousOffset && previousOffset != TD_INVALID && m_firstVideoOffset != TD_INVALID
            && !std::isnan(lapTime))
            seek(qint64(std::llround(lapTime * 1e9)));
        // Loading and seeking may both have started the player, so the pause comes after them.
        m_clock->pause(true);
        m_player->pause(true);
        refreshOptionsLabel();
        return;
    }
    if (object.dynamicCast<Driver>())
        refreshLapLabel();
}

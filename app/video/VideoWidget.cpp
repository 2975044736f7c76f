/*
 * Builds, arranges and seeks the players of the selected laps. A new lap selection, a change of a
 * run's videos and showing the dock all lead to loadVideos(), which drops the old players before
 * it creates new ones and then has distributeVideosIntoGrid() place them. The map finds a player
 * by its lap and the list keeps the grid order; the two are filled and cleared together. Cursor
 * moves take a separate path, through a pending flag and a posted seek. Alignment works on a copy
 * of the run's videos, which reaches the run only on acceptance.
 */
#include "video/VideoWidget.h"

#include "video/LapVideoWidget.h"
#include "video/VideoSyncDialog.h"

#include "state/GlobalState.h"

#include "model/foundation/TimeConstants.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Name of the dynamic property on the page's layout that remembers which arrangement it holds.
char const CONFIGURATION_HASH[] = "configurationHash";
// The dock's own minimum height (px).
constexpr int MINIMUM_HEIGHT = 100;

} // namespace

void Ui_VideoWidget::setupUi(QWidget* widget)
{
    widget->setObjectName(QStringLiteral("VideoWidget"));
    widget->resize(558, 380);
    widget->setMinimumSize(0, MINIMUM_HEIGHT);
    widget->setMouseTracking(true);
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    stackedWidget = new QStackedWidget(widget);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));

    // Created without a parent: the stacked widget takes ownership when the page is added.
    pageVideo = new QWidget();
    pageVideo->setObjectName(QStringLiteral("pageVideo"));
    pageVideoLayout = new QVBoxLayout(pageVideo);
    pageVideoLayout->setObjectName(QStringLiteral("pageVideoLayout"));
    pageVideoLayout->setSpacing(0);
    pageVideoLayout->setContentsMargins(0, 0, 0, 0);
    stackedWidget->addWidget(pageVideo);

    pageNoVideo = new QWidget();
    pageNoVideo->setObjectName(QStringLiteral("pageNoVideo"));
    verticalLayout = new QVBoxLayout(pageNoVideo);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    labelNoVideo = new QLabel(pageNoVideo);
    labelNoVideo->setObjectName(QStringLiteral("labelNoVideo"));
    labelNoVideo->setAlignment(Qt::AlignCenter);
    labelNoVideo->setWordWrap(true);
    verticalLayout->addWidget(labelNoVideo);
    stackedWidget->addWidget(pageNoVideo);

    horizontalLayout->addWidget(stackedWidget);
    // Comes last because it sets the text of a label created above.
    retranslateUi(widget);
}

void Ui_VideoWidget::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(QCoreApplication::translate("VideoWidget", "Video"));
    labelNoVideo->setText(
        QCoreApplication::translate("VideoWidget", "Please select one or more laps that have video."));
}

// Creates no players: the dock starts on the message page, and showEvent() brings the first load.
VideoWidget::VideoWidget(JyxReference<Store> const& store, QWidget* parent)
    : QWidget(parent)
    , m_ui(new Ui_VideoWidget)
    , m_store(store)
{
    m_ui->setupUi(this);
    m_ui->stackedWidget->setCurrentWidget(m_ui->pageNoVideo);
    GlobalState* state = GlobalState::instance();
    connect(state, &GlobalState::cursorPositionChanged, this, &VideoWidget::handleCursorPositionChanged);
    connect(state, &GlobalState::lapSelectionChanged, this, &VideoWidget::loadVideos);
    connect(state, &GlobalState::runChanged, this, &VideoWidget::handleRunChanged);
}

VideoWidget::~VideoWidget()
{
    // Has to come before the form is deleted, because it still uses the page's layout.
    unloadVideos();
    delete m_ui;
}

// The run is not compared with the selected laps: a change of videos in whichever run rebuilds the
// players.
void VideoWidget::handleRunChanged(RunRef const& run, Run::Fields field)
{
    Q_UNUSED(run);
    if (field == Run::VIDEOS)
        loadVideos();
}

LapVideoWidget* VideoWidget::createPlayer(JyxReference<Lap> const& lap)
{
    return new LapVideoWidget(m_store, lap, this);
}

// The old players go even when the dock is hidden, so none stays behind for a lap that is no
// longer selected.
void VideoWidget::loadVideos()
{
    unloadVideos();
    // Players open their files: only a dock on screen has them.
    if (!isVisible())
        return;
    for (JyxReference<Lap> const& lap : GlobalState::instance()->getSelectedLaps()) {
        if (m_lapVideoWidgets.size() >= MAX_PLAYERS)
            break;
        LapVideoWidget* player = createPlayer(lap);
        if (m_timeSource)
            player->setTimeSource(m_timeSource);
        connect(player, &LapVideoWidget::syncRequested, this, &VideoWidget::syncVideos);
        // Answered on the next pass of the event loop, when the emitting player has returned from
        // its signal. The inner lambda holds its own copy of the run reference, since the signal's
        // argument may be gone by then.
        connect(player, &LapVideoWidget::alignmentAfterChangeRequested, this, [this](RunRef const& run) {
            QTimer::singleShot(0, this, [this, run] { syncVideos(run); });
        });
        // Evaluated at each call, so steering passes to another player as soon as the first one
        // with a loaded chapter changes.
        player->setSteeringRule([this, player] { return steeringPlayer() == player; });
        player->setMouseTracking(true);
        m_lapVideoWidgets.insert(lap, player);
        m_players.append(player);
        player->loadVideo();
        // Connected after loading, so a page this player toggles while it loads does not arrange a
        // half-filled grid; the call after the loop covers it.
        connect(player, &LapVideoWidget::messagePageToggled, this, &VideoWidget::distributeVideosIntoGrid);
    }
    distributeVideosIntoGrid();
    m_ui->stackedWidget->setCurrentWidget(m_lapVideoWidgets.isEmpty() ? m_ui->pageNoVideo : m_ui->pageVideo);
}

void VideoWidget::unloadVideos()
{
    GlobalState::instance()->setPlayMode(false);
    for (LapVideoWidget* player : qAsConst(m_lapVideoWidgets)) {
        if (QWidget* parent = player->parentWidget()) {
            if (QLayout* layout = parent->layout())
                layout->removeWidget(player);
        }
        player->hide();
        player->close();
        // Deleted from the event loop, so a player whose own signal led here is not destroyed
        // while its code is still running.
        player->deleteLater();
    }
    m_lapVideoWidgets.clear();
    m_players.clear();
    // The layout no longer holds these players: the next arrangement is built whatever its hash
    // (new players may take the addresses of players freed since).
    m_ui->pageVideoLayout->setProperty(CONFIGURATION_HASH, QVariant());
}

// With no chapter loaded the result is null, and then the steering rule is false for every player.
LapVideoWidget* VideoWidget::steeringPlayer() const
{
    for (LapVideoWidget* player : m_players) {
        if (player->hasLoadedChapter())
            return player;
    }
    return nullptr;
}

// Tries each column count and scores the area left over. Two players of aspect 1.6 with labels of
// 200 x 20 on a page of 800 x 600: one column gives cells of 800 x 300 with 125440 of video each,
// waste 221120; two columns give cells of 400 x 600 with 100000 each, waste 272000. One column
// wins.
int VideoWidget::chooseColumnCount(QSize const& page, int n, float aspect, int labelWidth, int labelHeight,
                                   QVector<float>* wastes, CellHeightRule const& cellHeightNeeded)
{
    if (wastes)
        wastes->clear();
    int const width = page.width();
    int const height = page.height();
    float best = 0.0f;
    int chosen = 1;
    int chosenShortfall = -1;
    for (int columns = 1; columns <= n; ++columns) {
        // Rounds up, so a part-filled row counts: 4 players in 3 columns take 2 rows.
        int const rows = (n + columns - 1) / columns;
        int const cellWidth = width / columns;
        int const cellHeight = height / rows;
        // Side by side only where each lap label (number, driver, lap time) shows whole.
        if (columns > 1 && cellWidth < labelWidth) {
            // Infinity keeps the list aligned, with entry i standing for i + 1 columns. One column
            // is never skipped, so a candidate always exists when n is at least 1.
            if (wastes)
                wastes->append(std::numeric_limits<float>::infinity());
            continue;
        }
        // A message cut by its cell's bottom weighs more than any waste.
        int const shortfall = cellHeightNeeded ? std::max(0, cellHeightNeeded(cellWidth) - cellHeight) : 0;
        int const videoHeight = cellHeight - labelHeight;
        float videoArea = 0.0f;
        if (videoHeight > 0) {
            // A picture wider in shape than its space is limited by the cell's width, otherwise by
            // the height left under the label.
            if (aspect > float(cellWidth) / float(videoHeight))
                videoArea = float(cellWidth) / aspect * float(cellWidth);
            else
                videoArea = aspect * float(videoHeight) * float(videoHeight);
        }
        float waste = (float(cellWidth) * float(cellHeight) - float(labelWidth) * float(labelHeight) - videoArea)
            * float(n);
        // Cells left empty in the last row are wasted whole: 3 players in 2 columns leave one.
        if (n % columns != 0)
            waste += float(columns - n % columns) * float(cellWidth) * float(cellHeight);
        if (wastes)
            wastes->append(waste);
        // A smaller shortfall wins before waste is looked at; waste decides only between equal
        // shortfalls.
        if (chosenShortfall < 0 || shortfall < chosenShortfall
            || (shortfall == chosenShortfall && (best <= 0.0f || best > waste))) {
            best = waste;
            chosen = columns;
            chosenShortfall = shortfall;
        }
    }
    return chosen;
}

// Must skip the same column counts as chooseColumnCount(), or the dock would get a height for a
// grid that is never chosen. For 2 players at width 500 whose messages need 150 at full width and
// 180 at half, one column takes 300 and two take 180, so the result is 180.
int VideoWidget::minimumPageHeight(int width, int n, int labelWidth, CellHeightRule const& cellHeight)
{
    if (!cellHeight || n <= 0 || width <= 0)
        return 0;
    int lowest = std::numeric_limits<int>::max();
    for (int columns = 1; columns <= n; ++columns) {
        int const cellWidth = width / columns;
        if (columns > 1 && cellWidth < labelWidth)
            continue;
        int const rows = (n + columns - 1) / columns;
        lowest = std::min(lowest, rows * cellHeight(cellWidth));
    }
    return lowest;
}

// Sets the minimum sizes, picks the column count and rebuilds the layout only if the arrangement
// differs. It runs on each resize, so the unchanged case has to stay cheap.
void VideoWidget::distributeVideosIntoGrid()
{
    int const n = m_lapVideoWidgets.size();
    if (n == 0) {
        // Takes back a greater height that earlier messages may have asked for.
        setMinimumHeight(MINIMUM_HEIGHT);
        return;
    }
    float sum = 0.0f;
    int labelHeight = 0;
    int labelWidth = 0;
    bool messages = false;
    for (LapVideoWidget* player : qAsConst(m_lapVideoWidgets)) {
        sum += float(player->aspectRatio());
        labelHeight = std::max(labelHeight, player->heightOfLapLabel());
        labelWidth = std::max(labelWidth, player->preferredWidthOfLapLabel().width());
        // Only whether a message shows matters here, so the widest label so far serves as the cell
        // width.
        messages = messages || player->heightOfMessageAt(labelWidth) > 0;
    }
    // Left empty when no player shows a message, which switches off both the shortfall and the
    // extra minimum height.
    CellHeightRule messageHeight;
    if (messages) {
        messageHeight = [this](int cellWidth) {
            int needed = 0;
            for (LapVideoWidget* player : qAsConst(m_lapVideoWidgets))
                needed = std::max(needed, player->heightOfMessageAt(cellWidth));
            return needed;
        };
    }
    // The dock is never narrower than one lap label, nor lower than the grid its messages need
    // (a dock that grows for it is arranged again from within: its size is read after). The page
    // of players fills the dock, but has not been laid out yet when the players are first placed.
    m_ui->pageVideo->setMinimumWidth(labelWidth);
    setMinimumHeight(std::max(MINIMUM_HEIGHT, minimumPageHeight(contentsRect().width(), n, labelWidth, messageHeight)));
    int const columns
        = chooseColumnCount(contentsRect().size(), n, sum / float(n), labelWidth, labelHeight, nullptr, messageHeight);

    // Combines the column count with the player addresses in grid order, so a new count, another
    // player or another order gives a new arrangement.
    quint64 hash = 14695981039346656037ULL;
    auto mix = [&hash](quint64 value) { hash = (hash * 1099511628211ULL) ^ value; };
    mix(quint64(columns));
    for (LapVideoWidget* player : qAsConst(m_players))
        mix(quint64(reinterpret_cast<quintptr>(player)));
    QVBoxLayout* layout = m_ui->pageVideoLayout;
    if (layout->property(CONFIGURATION_HASH).toULongLong() == hash)
        return;
    layout->setProperty(CONFIGURATION_HASH, QVariant::fromValue<qulonglong>(hash));

    while (QLayoutItem* item = layout->takeAt(0))
        delete item; // a row's layout goes with it; the players stay
    if (columns == 1) {
        for (LapVideoWidget* player : qAsConst(m_players))
            layout->addWidget(player);
        return;
    }
    QHBoxLayout* row = nullptr;
    for (LapVideoWidget* player : qAsConst(m_players)) {
        // Starts a row when the last one is full: 3 players in 2 columns make rows of 2 and 1, and
        // nothing fills the free place.
        if (!row || row->count() >= columns) {
            row = new QHBoxLayout();
            layout->addLayout(row);
        }
        row->addWidget(player);
    }
}

// Only the first move of a burst posts a seek. The position is ignored because the seek reads the
// latest one from GlobalState.
void VideoWidget::handleCursorPositionChanged(CursorPosition position)
{
    Q_UNUSED(position);
    if (GlobalState::instance()->getPlayMode() || m_seekPending || !isVisible())
        return;
    m_seekPending = true;
    QTimer::singleShot(0, this, &VideoWidget::seekToCurrentCursorPosition);
}

void VideoWidget::seekToCurrentCursorPosition()
{
    // Cleared before the early return; otherwise later cursor moves would find a seek still
    // pending and post none.
    m_seekPending = false;
    // The dock may have been hidden since the seek was posted.
    if (!isVisible())
        return;
    CursorPosition const cursor = GlobalState::instance()->getCursorPosition();
    for (auto entry = cursor.lapPositions.constBegin(); entry != cursor.lapPositions.constEnd(); ++entry) {
        // Null for a lap without a player, such as one past MAX_PLAYERS.
        LapVideoWidget* player = m_lapVideoWidgets.value(entry.key());
        // A lap without a cursor (NaN) has no place to go.
        if (!player || std::isnan(entry.value().time))
            continue;
        RunRef const run = entry.key()->getRun();
        if (!run || run->getVideos().isEmpty())
            continue;
        player->seek(qint64(entry.value().time * double(TD_ONE_SECOND)));
    }
}

// Runs the dialog modally and copies its videos back only on acceptance, so cancelling leaves the
// caller's map as it was.
bool VideoWidget::alignVideos(RunRef const& run, WorkingVideoMultiMap& videos)
{
    VideoSyncDialog dialog(m_store, run, videos, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    videos = dialog.videos;
    return true;
}

// Takes the run by value, which keeps a reference of its own while the dialog is open.
void VideoWidget::syncVideos(RunRef run)
{
    if (!run)
        return;
    WorkingVideoMultiMap videos;
    for (JyxReference<Video> const& video : run->getDefaultVideos())
        videos.insert(WorkingVideo(video));
    if (!alignVideos(run, videos))
        return;
    videos.applyToRun(run);
    // The players of the run show the cursor's moment on the new alignment at once.
    seekToCurrentCursorPosition();
}

void VideoWidget::retranslateUi()
{
    m_ui->retranslateUi(this);
}

void VideoWidget::showEvent(QShowEvent* event)
{
    // Posted so that loading starts after the show event is handled; if the dock is hidden again
    // by then, loadVideos() builds nothing.
    QTimer::singleShot(0, this, &VideoWidget::loadVideos);
    QWidget::showEvent(event);
}

void VideoWidget::hideEvent(QHideEvent* event)
{
    unloadVideos();
    QWidget::hideEvent(event);
}

void VideoWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    distributeVideosIntoGrid();
}

void VideoWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

/*
 * Builds the dock and keeps its plot in step with GlobalState. Lap changes queue one refreshMap,
 * which leads through refreshSelectedLaps to buildMap or buildNoMap; a track change takes the same
 * path at once. traceIndexByLap ties laps to the plot's traces and is refilled by each build, and
 * the cursor handler walks it to move the bars. Turns from the buttons, the slider and the stored
 * layout value meet in applyRotation, whose signal leads to a deferred save on the shown layout.
 */
#include "plots/map/MapWidget.h"

#include "settings/JyxUserSettings.h"
#include "state/GlobalState.h"

#include "model/channels/Channel.h"
#include "model/entities/Run.h"
#include "model/foundation/TextUtilities.h"
#include "model/platform/Icons.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolBar>

#include <cmath>
#include <limits>

void Ui_MapWidget::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("MapWidget"));
    widget->resize(400, 300);
    layout = new QGridLayout(widget);
    layout->setObjectName(QStringLiteral("layout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    plot = new MapPlot(widget);
    plot->setObjectName(QStringLiteral("plot"));
    plot->setBackgroundBrush(QBrush(Qt::NoBrush));
    plot->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Matches the select mode switch, which starts unchecked; selectModeToggled changes both
    // together from then on.
    plot->setDragMode(QGraphicsView::ScrollHandDrag);
    plot->setResizeAnchor(QGraphicsView::AnchorViewCenter);
    layout->addWidget(plot, 1, 0);
    labelNoData = new QLabel(widget);
    labelNoData->setObjectName(QStringLiteral("labelNoData"));
    // The label lies over the plot, so it needs a filled background to hide what is behind it.
    labelNoData->setAutoFillBackground(true);
    labelNoData->setFrameShape(QFrame::StyledPanel);
    labelNoData->setFrameShadow(QFrame::Raised);
    labelNoData->setAlignment(Qt::AlignCenter);
    labelNoData->setWordWrap(true);
    // Spans both rows: the plot sits in row 1 and the constructor puts the toolbar in row 0, so
    // the message covers the two.
    layout->addWidget(labelNoData, 0, 0, 2, 1);
    retranslateUi(widget);
}

void Ui_MapWidget::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(QCoreApplication::translate("MapWidget", "Track Map"));
    labelNoData->setText(QCoreApplication::translate(
        "MapWidget", "Please select one or more laps that have GPS data to see a track map."));
}

MapWidget::MapWidget(QWidget* parent)
    : JyxWidget(parent)
    , toolBar(new QToolBar(tr("Map Toolbar"), this))
{
    ui.setupUi(this);
    setMinimumSize(MINIMUM_WIDTH, MINIMUM_HEIGHT);

    GlobalState* const state = GlobalState::instance();
    connect(state, &GlobalState::lapChanged, this, &MapWidget::refreshMapLater);
    connect(state, &GlobalState::lapSelectionChanged, this, &MapWidget::refreshMapLater);
    // The rebuild runs at once, not queued, so that the zoom after it works on the new traces.
    // Clearing the flag lets a later change queue a refresh again; a call already in the queue
    // still arrives.
    connect(state, &GlobalState::trackSelectionChanged, this, [this] {
        refreshPending = false;
        refreshSelectedLaps();
        ui.plot->zoomToCompleteLap();
    });
    connect(state, &GlobalState::gridVisibilityChanged, this, &MapWidget::handleGridVisibilityChanged);
    connect(state, &GlobalState::cursorPositionChanged, this, &MapWidget::handleCursorPositionChanged);
    connect(state, &GlobalState::stateReset, this, [this] {
        handleGridVisibilityChanged(JyxUserSettings::getGridVisibility());
        refreshMapLater();
    });

    toolBar->setFloatable(false);
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar->setIconSize(QSize(16, 16));
    ui.layout->addWidget(toolBar, 0, 0);

    gridAction = toolBar->addAction(getIcon(QStringLiteral("grid")), tr("Show grid lines"));
    gridAction->setCheckable(true);
    gridAction->setChecked(JyxUserSettings::getGridVisibility());
    // Connected to triggered, which a user's click emits and setChecked does not, so setting the
    // switch from code does not write the state back.
    connect(gridAction, &QAction::triggered, this, &MapWidget::handleGridButtonPress);

    // The switch starts as the user left it; building the dock stores nothing.
    gpsImageAction = toolBar->addAction(getIcon(QStringLiteral("aerialMap")), tr("Show GPS Image"));
    gpsImageAction->setCheckable(true);
    gpsImageAction->setChecked(JyxUserSettings::getGpsImageVisibility());
    // The toggled signal is not connected yet, so the plot has to be told the starting state
    // directly.
    ui.plot->enableGpsImage(gpsImageAction->isChecked());
    connect(gpsImageAction, &QAction::toggled, this, &MapWidget::handleGpsButtonToggled);

    selectModeAction = toolBar->addAction(getIcon(QStringLiteral("select")), tr("Select Mode"));
    selectModeAction->setCheckable(true);
    selectModeAction->setChecked(false);
    connect(selectModeAction, &QAction::toggled, this, &MapWidget::selectModeToggled);

    zoomInAction = toolBar->addAction(getIcon(QStringLiteral("zoomin")), tr("Zoom In"));
    connect(zoomInAction, &QAction::triggered, ui.plot, [this] { ui.plot->zoomIn(20); });
    zoomOutAction = toolBar->addAction(getIcon(QStringLiteral("zoomout")), tr("Zoom Out"));
    connect(zoomOutAction, &QAction::triggered, ui.plot, [this] { ui.plot->zoomOut(20); });
    zoomToLapAction = toolBar->addAction(getIcon(QStringLiteral("zoomone")), tr("Zoom to Lap"));

    connect(ui.plot, &MapPlot::atMaxZoom, zoomInAction, &QAction::setDisabled);
    connect(ui.plot, &MapPlot::atMinZoom, zoomOutAction, &QAction::setDisabled);
    connect(zoomToLapAction, &QAction::triggered, ui.plot, &MapPlot::zoomToCompleteLap);

    showMap(false);
    handleGridVisibilityChanged(state->getGridVisibility());

    toolBar->addSeparator();
    rotateLeftAction = toolBar->addAction(getIcon(QStringLiteral("rotateleft")), tr("Rotate left"));
    // -180 and 180 are the same turn, so a step left from -180 goes on at 179, and a step right
    // from 180 at -179.
    connect(rotateLeftAction, &QAction::triggered, this, [this] { applyRotation(rotation - 1 < -180 ? 179 : rotation - 1); });
    rotationSlider = new QSlider(Qt::Horizontal, toolBar);
    rotationSlider->setRange(-180, 180);
    toolBar->addWidget(rotationSlider);
    connect(rotationSlider, &QSlider::valueChanged, this, [this](int value) { applyRotation(value); });
    rotateRightAction = toolBar->addAction(getIcon(QStringLiteral("rotateright")), tr("Rotate right"));
    connect(rotateRightAction, &QAction::triggered, this, [this] { applyRotation(rotation + 1 > 180 ? -179 : rotation + 1); });
    resetRotationAction = toolBar->addAction(getIcon(QStringLiteral("rotatezero")), tr("Reset rotation"));
    connect(resetRotationAction, &QAction::triggered, this, [this] { applyRotation(0); });
    connect(ui.plot, &MapPlot::rotationChanged, this, &MapWidget::saveRotationLater);

    // Queued, so the first build runs from the event loop, when the slider and the actions it uses
    // exist.
    refreshMapLater();
}

MapWidget::~MapWidget() = default;

QSize MapWidget::sizeHint() const
{
    return QSize(400, 200);
}

// Several changes in one pass of the event loop end in a single rebuild: the first sets the flag
// and queues the call, the others return.
void MapWidget::refreshMapLater()
{
    if (refreshPending)
        return;
    refreshPending = true;
    // The method is looked up by name at run time, so refreshMap has to stay a slot and a new name
    // has to be entered here too; the compiler does not check it.
    QMetaObject::invokeMethod(this, "refreshMap", Qt::QueuedConnection);
}

void MapWidget::refreshMap()
{
    // Cleared before the work, so a change reported during the rebuild queues another one.
    refreshPending = false;
    refreshSelectedLaps();
}

LapList MapWidget::getSelectedLaps() const
{
    return LapList(GlobalState::instance()->getSelectedLaps().mid(0, MAX_LAPS));
}

// Sorts out the laps that can be drawn, hands the rotation over from the old layout to the new
// one, then builds. The zoom is kept as soon as one drawable lap lies on a layout that was already
// shown.
void MapWidget::refreshSelectedLaps()
{
    LapList kept;
    bool resetZoom = true;
    QSet<JyxReference<TrackLayout>> layouts;
    for (JyxReference<Lap> const& lap : getSelectedLaps()) {
        JyxReference<Run> const run = lap->getRun();
        // The run is tested first because the last condition calls into it.
        if (!run || lap->getShape().isEmpty() || !run->timeDistanceConversionPossible())
            continue;
        kept.append(lap);
        JyxReference<TrackLayout> const layout = run->getTrackLayout();
        // A lap without a layout does not keep the zoom: null is not put into the set, so it is
        // not found here.
        if (shownTrackLayouts.contains(layout))
            resetZoom = false;
        if (layout)
            layouts.insert(layout);
    }

    // Has to come before the set is replaced: the deferred save writes to whichever layout is
    // shown when it runs, so a turn still waiting there would miss the old layout.
    if (shownTrackLayouts.size() == 1)
        (*shownTrackLayouts.begin())->setDisplayRotation(rotation);
    shownTrackLayouts = layouts;
    // A rotation belongs to one layout. With none or several shown the map stands at 0 and the
    // controls are off, as there is no single layout to store a turn on.
    if (shownTrackLayouts.size() == 1) {
        applyRotation(int(std::trunc((*shownTrackLayouts.begin())->getDisplayRotation())));
        setRotationEnabled(true);
    } else {
        applyRotation(0);
        setRotationEnabled(false);
    }

    if (kept.isEmpty())
        buildNoMap();
    else
        buildMap(kept, resetZoom);
}

// Replaces all traces in two passes over the laps: the first finds the projection centre, the
// second adds the traces. Laps lacking a latitude or longitude channel are skipped in both.
void MapWidget::buildMap(LapList const& laps, bool resetZoom)
{
    // Read before the map is cleared below; afterwards it would be true on each build.
    bool const noTracesBefore = traceIndexByLap.isEmpty();
    MapPlot* const plot = ui.plot;
    plot->clear();
    traceIndexByLap.clear();
    cursorTimeByTrace.clear();
    plot->beginAddingTraces();

    // The projection centre: the middle of the laps' latitude and longitude ranges.
    auto const channelsOf = [](JyxReference<Lap> const& lap, bool forTrace, JyxReference<DataView>& latitude,
                               JyxReference<DataView>& longitude) {
        ChannelSet const channels = lap->getRun()->getChannelsWithData();
        ChannelSet const latitudes = channels.getChannelsWithType(Channel::TYPE_LATITUDE);
        ChannelSet const longitudes = channels.getChannelsWithType(Channel::TYPE_LONGITUDE);
        if (latitudes.isEmpty() || longitudes.isEmpty())
            return false;
        latitude = lap->getDataView(*latitudes.begin(), forTrace, !forTrace, !forTrace);
        longitude = lap->getDataView(*longitudes.begin(), forTrace, !forTrace, !forTrace);
        return latitude && longitude;
    };
    double minLatitude = 0, maxLatitude = 0, minLongitude = 0, maxLongitude = 0;
    bool any = false;
    for (JyxReference<Lap> const& lap : laps) {
        JyxReference<DataView> latitude, longitude;
        if (!channelsOf(lap, false, latitude, longitude))
            continue;
        double const lat0 = latitude->getMinY(false), lat1 = latitude->getMaxY(false);
        double const lon0 = longitude->getMinY(false), lon1 = longitude->getMaxY(false);
        if (!any) {
            minLatitude = lat0;
            maxLatitude = lat1;
            minLongitude = lon0;
            maxLongitude = lon1;
            any = true;
        } else {
            // fmin and fmax ignore a NaN when the other value is a number, so a lap without a
            // usable range does not spoil the others. Latitudes 50.330 to 50.340 and 50.332 to
            // 50.346 join to 50.330 to 50.346, centre 50.338.
            minLatitude = std::fmin(minLatitude, lat0);
            maxLatitude = std::fmax(maxLatitude, lat1);
            minLongitude = std::fmin(minLongitude, lon0);
            maxLongitude = std::fmax(maxLongitude, lon1);
        }
    }
    plot->projectionCenter = any ? Location2D(nanSafeBound(-90, (minLatitude + maxLatitude) / 2, 90),
                                              nanSafeBound(-180, (minLongitude + maxLongitude) / 2, 180))
                                 : Location2D(0, 0);
    if (plot->keepCompleteLapInView)
        plot->zoomToCompleteLap();

    for (JyxReference<Lap> const& lap : laps) {
        JyxReference<DataView> latitude, longitude;
        if (!channelsOf(lap, true, latitude, longitude))
            continue;
        // A negative index means no trace was made; the lap stays out of the map and gets no
        // cursor bar.
        int const index = plot->addTrace(latitude, longitude);
        if (index >= 0)
            traceIndexByLap.insert(lap, index);
    }
    // The view is also reset when there was nothing on the map before, or when both zoom actions
    // are disabled and the user could not zoom either way.
    plot->endAddingTraces(resetZoom || noTracesBefore
                          || (!zoomInAction->isEnabled() && !zoomOutAction->isEnabled()));
    showMap(!traceIndexByLap.isEmpty());
    // Comes after the traces are complete, because the plot works out the image's box from their
    // bounds.
    plot->enableGpsImage(JyxUserSettings::getGpsImageVisibility());
    // The remembered times were cleared above, so this places or hides the bar of every new trace.
    handleCursorPositionChanged(GlobalState::instance()->getCursorPosition());
    update();
}

void MapWidget::buildNoMap()
{
    applyRotation(0);
    rotationSlider->setEnabled(false);
    ui.plot->clear();
    // With no traces left, the next buildMap resets the zoom.
    traceIndexByLap.clear();
    cursorTimeByTrace.clear();
    showMap(false);
    update();
}

void MapWidget::showMap(bool show)
{
    showingMap = show;
    if (show) {
        ui.labelNoData->lower();
        ui.plot->raise();
        ui.labelNoData->hide();
    } else {
        ui.plot->lower();
        ui.labelNoData->raise();
        ui.labelNoData->show();
    }
}

// Moves the bars whose time changed. A lap without an entry in the position counts as NaN, which
// stands for a hidden bar.
void MapWidget::handleCursorPositionChanged(CursorPosition const& position)
{
    double const hidden = std::numeric_limits<double>::quiet_NaN();
    for (auto it = traceIndexByLap.cbegin(); it != traceIndexByLap.cend(); ++it) {
        auto const entry = position.lapPositions.constFind(it.key());
        double const time = entry == position.lapPositions.cend() ? hidden : entry->time;
        auto const placed = cursorTimeByTrace.constFind(it.value());
        if (placed != cursorTimeByTrace.cend()
            && (placed.value() == time || (std::isnan(placed.value()) && std::isnan(time))))
            continue;
        cursorTimeByTrace.insert(it.value(), time);
        if (entry == position.lapPositions.cend())
            ui.plot->hideCursor(it.value());
        else
            ui.plot->setCursorPosition(it.value(), time);
    }
}

void MapWidget::handleGridButtonPress()
{
    // Changes the shared state and not the plot; the lines follow when gridVisibilityChanged
    // reaches handleGridVisibilityChanged.
    GlobalState::instance()->setGridVisibility(gridAction->isChecked());
}

void MapWidget::handleGridVisibilityChanged(bool visible)
{
    {
        QSignalBlocker const blocker(gridAction);
        gridAction->setChecked(visible);
    }
    ui.plot->refreshGridLines(visible);
}

void MapWidget::handleGpsButtonToggled(bool on)
{
    // Stored as well as applied, since buildMap reads the setting again after each rebuild.
    JyxUserSettings::setGpsImageVisibility(on);
    ui.plot->enableGpsImage(on);
}

void MapWidget::selectModeToggled(bool on)
{
    ui.plot->setDragMode(on ? QGraphicsView::RubberBandDrag : QGraphicsView::ScrollHandDrag);
}

void MapWidget::setRotation(double degrees)
{
    applyRotation(int(std::trunc(degrees)));
}

// The plot's turns add up, so the old one is undone before the new one is applied: from 10 to 25
// it turns by -10, then by 25.
void MapWidget::applyRotation(int degrees)
{
    ui.plot->rotate(-rotation);
    emit ui.plot->rotationChanged(-rotation);
    rotation = degrees;
    {
        // The slider's valueChanged leads back here; unblocked, it would start a second, nested
        // turn and send its signals too.
        QSignalBlocker const blocker(rotationSlider);
        rotationSlider->setValue(rotation);
    }
    ui.plot->rotate(rotation);
    emit ui.plot->rotationChanged(rotation);
}

void MapWidget::setRotationEnabled(bool enabled)
{
    rotationSlider->setEnabled(enabled);
    rotateLeftAction->setEnabled(enabled);
    rotateRightAction->setEnabled(enabled);
    resetRotationAction->setEnabled(enabled);
}

// Ignores the value the signal carries. applyRotation emits twice, first with the negated old
// turn; by the time the timer fires, rotation holds the final value and one save covers both.
void MapWidget::saveRotationLater()
{
    if (rotationSavePending)
        return;
    rotationSavePending = true;
    QTimer::singleShot(0, this, [this] {
        rotationSavePending = false;
        if (shownTrackLayouts.size() == 1)
            (*shownTrackLayouts.begin())->setDisplayRotation(rotation);
    });
}

void MapWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    JyxWidget::changeEvent(event);
}

void MapWidget::retranslateUi()
{
    ui.retranslateUi(this);
    selectModeAction->setText(tr("Select Mode"));
    zoomInAction->setText(tr("Zoom In"));
    zoomOutAction->setText(tr("Zoom Out"));
    zoomToLapAction->setText(tr("Zoom to Lap"));
    gridAction->setText(tr("Show Grid Lines"));
}

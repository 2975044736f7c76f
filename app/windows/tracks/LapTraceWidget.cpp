/*
 * Shows one trace of a run, the stretch between two passes of the start/finish line, as a map and
 * a speed plot, and lets split points be set and removed by clicking the plot. setTrackLayout()
 * picks a run and setRun() finds its channels and passes; from there a change of trace goes
 * through handleLapChange(). The order is fixed: pass times settle traceIndex, the views are cut
 * by traceIndex and splitPoints, split positions are read from the speed view, and the display
 * comes last. Edited points live only here until saveSplits() writes them to the layout.
 */
#include "windows/tracks/LapTraceWidget.h"

#include "windows/tracks/SplitPointForms.h"

#include "plots/channel/ChannelPlot.h"
#include "plots/common/CommonAxisPlot.h"
#include "plots/map/MapPlot.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "state/GlobalState.h"

#include "model/channels/ChannelOrder.h"
#include "model/views/DistanceDataView.h"
#include "model/views/SplitPointDataView.h"
#include "model/values/Units.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressDialog>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Marks an unknown time, distance or coordinate. Comparisons with it are false, so code that must
// notice it asks std::isnan().
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double NS_PER_SECOND = double(TD_ONE_SECOND);

// The store's channel of the type with the lowest id, or null: looking it up never creates one.
JyxReference<Channel> existingChannel(JyxReference<Store> const& store, Channel::Type type)
{
    if (!store)
        return JyxReference<Channel>::null;
    ChannelList const channels = channelsInIdOrder(store->getChannels()).getChannelsWithType(type);
    return channels.isEmpty() ? JyxReference<Channel>::null : channels.first();
}

// A view of Run::getSplitPointDataView, or null when it is not a split-point view.
JyxReference<DataView> splitPointView(JyxReference<DataView> const& view)
{
    // A null view stays null, since dynamic_cast of a null pointer gives null.
    return dynamic_cast<SplitPointDataView*>(view.data()) ? view : JyxReference<DataView>::null;
}

// Callers with points ask for one entry per point and one more for the finish.
QList<double> nanDistances(int count)
{
    return QVector<double>(count, NaN).toList();
}

// Seconds from the trace start of a view x (TD_INVALID for a NaN x, so an unreached point lies
// after every reached one).
double secondsFromStart(JyxReference<DataView> const& view, double x, qint64 start)
{
    // Both times become doubles before the subtraction, so it cannot overflow whatever value
    // TD_INVALID has.
    return (double(view->getTimeForX(x)) - double(start)) / NS_PER_SECOND;
}

} // namespace

LapTraceWidget::Position const LapTraceWidget::Position::INVALID;

Location2D LapTraceWidget::Position::getLocation(JyxReference<DataView> const& latitudeView,
                                                 JyxReference<DataView> const& longitudeView) const
{
    if (!latitudeView || !longitudeView)
        return Location2D(NaN, NaN);
    // Both views are asked for the same one-second window around the position, so the two
    // coordinates belong together: at 12.0 s they are read from 11.5 to 12.5.
    return Location2D(latitudeView->getValue(time - 0.5, time + 0.5), longitudeView->getValue(time - 0.5, time + 0.5));
}

LapTraceWidget::LapTraceWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_LapTraceWidget)
    , traceColor(QColor::fromHsv(0, 255, 255, 255))
{
    ui->setupUi(this);
    showMap();
    ui->speedTrace->setAxisInteraction(false);
    ui->speedTrace->setShowXValue(true);
    ui->trackMap->refreshGridLines(GlobalState::instance()->getGridVisibility());
    ui->trackMap->enableGpsImage(JyxUserSettings::getGpsImageVisibility());
    cursorPosition = Position::INVALID;
    connect(ui->speedTrace, &CommonAxisPlot::cursorAt, this, &LapTraceWidget::handleCursorAt);
    // A click brings no place of its own: the handler uses the cursorPosition left by the last
    // cursorAt signal.
    connect(ui->speedTrace, &CommonAxisPlot::clickedAt, this, &LapTraceWidget::handleMouseClick);
    connect(ui->speedTrace, &QCustomPlot::axisClick, this, &LapTraceWidget::handleAxisClick);
    connect(ui->splitter, &QSplitter::splitterMoved, this, &LapTraceWidget::handleSplitterMoved);
}

LapTraceWidget::~LapTraceWidget()
{
    delete ui;
}

int LapTraceWidget::getMaxSplitsCount()
{
    // Gives 16 in car mode and 8 otherwise; the start/finish point counts towards it.
    return 8 + 8 * int(JyxSettings::isCarMode());
}

void LapTraceWidget::setStore(JyxReference<Store> const& newStore)
{
    // Has to be set before setTrackLayout() or setRun(): without a store no channels are found,
    // and so no views are made.
    store = newStore;
}

// ---- Layout and run ------------------------------------------------------------------------------

bool LapTraceWidget::setTrackLayout(JyxReference<TrackLayout> const& layout, QProgressDialog* progress,
                                    QHash<JyxReference<Run>, double> const& knownQualities)
{
    if (!layout) {
        traceIndex = -1;
        return false;
    }
    splitPoints.clear();
    // Only places are known here; the times and distances of the points follow in
    // recalculateSplitTimes(), once a trace is chosen.
    for (Location2D const& location : layout->getSplitPoints())
        splitPoints.append(SplitPoint(location));
    // Tells listeners the size of the new list before any distance is known: three points give
    // four NaN entries, no points an empty list.
    emit splitDistancesChanged(nanDistances(splitPoints.isEmpty() ? 0 : splitPoints.size() + 1));

    // The selected runs when one of them is of this layout, else every run of the layout.
    RunList candidates = GlobalState::instance()->getSelectedRuns();
    bool const anySelected = std::any_of(candidates.begin(), candidates.end(), [&](RunRef const& run) {
        return run && run->getTrackLayout() == layout;
    });
    if (!anySelected)
        candidates = store ? store->getRuns(layout) : RunList();

    double const minimum = Run::getMinimumViableGPSQuality(JyxSettings::getMode());
    if (progress)
        progress->setMaximum(candidates.size());
    RunRef chosen;
    // Starts at the lowest double so that the first quality, however poor, becomes the choice.
    double chosenQuality = std::numeric_limits<double>::lowest();
    int visited = 0;
    for (RunRef const& candidate : qAsConst(candidates)) {
        // Selected runs may include runs of other layouts, which are passed over here.
        if (!candidate || candidate->getTrackLayout() != layout)
            continue;
        // A cancel is looked at before the next quality is worked out, not after.
        if (progress && progress->wasCanceled())
            return false;
        // A quality the caller already worked out saves asking the run for it.
        auto const known = knownQualities.constFind(candidate);
        double const quality = known != knownQualities.cend() ? known.value() : candidate->getGPSQuality();
        if (progress && progress->wasCanceled())
            return false;
        if (progress)
            progress->setValue(++visited);
        // The first run that is good enough ends the search; better ones after it are not looked
        // at. Were the minimum 0.5, qualities 0.2, 0.4, 0.6 and 0.9 would give the run with 0.6.
        // If none reaches the minimum, the best one is used, the earlier one on a tie.
        if (quality >= minimum) {
            chosen = candidate;
            chosenQuality = quality;
            break;
        }
        if (quality > chosenQuality) {
            chosen = candidate;
            chosenQuality = quality;
        }
    }
    // A best quality of exactly zero counts as no usable run. setRun() stands last so that it only
    // runs for a real choice, and its failure, a run with no pass, is handled the same way. With
    // the index at -1, the next updateStartHitTimes() picks a middle trace again.
    if (!chosen || chosenQuality == 0.0 || !setRun(chosen)) {
        traceIndex = -1;
        return false;
    }
    return true;
}

bool LapTraceWidget::setRun(JyxReference<Run> const& newRun)
{
    if (!newRun)
        return false;
    run = newRun;
    // Serves as the start/finish line for as long as there are no split points.
    plausibleStartFinish = run->findPlausibleStartFinishPoint(JyxSettings::isSpeedwayMode());
    speedChannel = existingChannel(store, run->getPreferGPSDistance() ? Channel::TYPE_GPS_SPEED : Channel::TYPE_SPEED);
    latitudeChannel = existingChannel(store, Channel::TYPE_LATITUDE);
    longitudeChannel = existingChannel(store, Channel::TYPE_LONGITUDE);
    // Reads run and plausibleStartFinish, so both must be set by now.
    updateStartHitTimes();
    if (startHitTimes.isEmpty()) {
        // The run is kept even without a pass, and the display is still rebuilt so that it does
        // not go on showing the former run.
        handleLapChange();
        return false;
    }
    // A new run opens on a middle trace, whatever index the former run left: with 5 passes the
    // indexes run from 0 to 5 and trace 3 is shown.
    traceIndex = (startHitTimes.size() + 1) / 2;
    handleLapChange();
    // Sent after the rebuild, so listeners find the views of the new run in place.
    emit runChosen(run);
    return true;
}

void LapTraceWidget::saveSplits()
{
    if (!run)
        return;
    JyxReference<TrackLayout> const layout = run->getTrackLayout();
    if (!layout)
        return;
    // Only the places are stored, in list order with the start/finish first; times and distances
    // belong to the trace on show.
    LocationList locations;
    for (SplitPoint const& point : qAsConst(splitPoints))
        locations.append(point.location);
    layout->setSplitPoints(locations);
}

// ---- Traces and views ----------------------------------------------------------------------------

int LapTraceWidget::lastTraceIndex() const
{
    // k passes cut the run into k + 1 traces, so the last index is k itself. Without passes it is
    // -1, which also keeps the next button disabled.
    return startHitTimes.isEmpty() ? -1 : startHitTimes.size();
}

void LapTraceWidget::updateStartHitTimes()
{
    // The first split point is the start/finish line, so replacing or removing it changes every
    // trace.
    Location2D const location = splitPoints.isEmpty() ? plausibleStartFinish : splitPoints.first().location;
    // The list leads with the run's start (0), which is no pass: the traces are cut at the rest.
    startHitTimes = run->getLocationHitTimes(location);
    if (!startHitTimes.isEmpty())
        startHitTimes.removeFirst();
    int const k = startHitTimes.size();
    // A negative index means no trace was chosen yet and takes the middle; otherwise the index is
    // kept within range, so 6 becomes 4 when only 4 passes remain. The outer max() gives 0 when
    // there are no passes and lastTraceIndex() is -1.
    if (traceIndex < 0)
        traceIndex = k == 0 ? 0 : (k + 1) / 2;
    else
        traceIndex = std::max(0, std::min(traceIndex, lastTraceIndex()));
}

void LapTraceWidget::recalculateStartHitTimes()
{
    if (!run)
        return;
    updateStartHitTimes();
    handleLapChange();
}

Unit const* LapTraceWidget::distanceUnit() const
{
    JyxReference<Channel> const channel = run ? run->getDistanceChannel() : JyxReference<Channel>::null;
    Unit const* unit = channel ? channel->getDisplayUnit() : nullptr;
    return unit ? unit : Unit::getSpecificUnit(Unit::METERS);
}

void LapTraceWidget::resetDataViews()
{
    // Cleared first, so that a view which cannot be made now is missing instead of left over from
    // the former trace.
    latitudeView.clear();
    longitudeView.clear();
    speedView.clear();
    if (!run)
        return;
    LocationList locations;
    for (SplitPoint const& point : qAsConst(splitPoints))
        locations.append(point.location);
    // The run is thus asked with at least one location.
    if (locations.isEmpty())
        locations.append(plausibleStartFinish);

    if (latitudeChannel && longitudeChannel) {
        latitudeView = splitPointView(
            run->getSplitPointDataView(locations, traceIndex, latitudeChannel, traceColor, false, false, false));
        longitudeView = splitPointView(
            run->getSplitPointDataView(locations, traceIndex, longitudeChannel, traceColor, false, false, false));
    }
    if (speedChannel) {
        JyxReference<DataView> const speed = splitPointView(
            run->getSplitPointDataView(locations, traceIndex, speedChannel, traceColor, false, true, true));
        // Puts the speed over distance. Callers look up this view in metres, while distanceUnit()
        // is the unit for showing it.
        if (speed)
            speedView = JyxReference<DataView>(new DistanceDataView(speed, run, distanceUnit()));
    }
}

void LapTraceWidget::recalculateSplitTimes()
{
    if (!speedView)
        return;
    if (splitPoints.isEmpty()) {
        emit splitDistancesChanged({});
        return;
    }
    // Everything is unknown until a segment says otherwise; old positions would belong to another
    // trace or point order.
    for (SplitPoint& point : splitPoints) {
        point.position = Position(NaN, NaN);
        point.finishPosition = Position(NaN, NaN);
    }
    // One segment per point, from its pass to the next point's; the last one ends at the next
    // pass of the start/finish. Points past the segments delivered stay unknown.
    QList<DataView::XSegment> const segments = speedView->getXSegments(true);
    qint64 const start = speedView->getTimeForX(speedView->getMinX());
    int const count = splitPoints.size();
    auto positionAt = [&](double x) { return Position(secondsFromStart(speedView, x, start), x); };

    QList<double> distances;
    if (!segments.isEmpty()) {
        splitPoints[0].position = positionAt(segments.first().startX);
        distances.append(segments.first().startX);
    } else {
        distances.append(NaN);
    }
    for (int i = 1; i < count; ++i) {
        if (i - 1 < segments.size()) {
            splitPoints[i].position = positionAt(segments.at(i - 1).endX);
            distances.append(segments.at(i - 1).endX);
        } else {
            distances.append(NaN);
        }
    }
    if (count - 1 < segments.size()) {
        // The finish is a second pass of the start/finish line, so it is kept on point 0; the
        // other points' finishPosition stays NaN.
        splitPoints[0].finishPosition = positionAt(segments.at(count - 1).endX);
        distances.append(segments.at(count - 1).endX);
    } else {
        distances.append(NaN);
    }
    emit splitDistancesChanged(distances);
}

void LapTraceWidget::handleLapChange()
{
    // The old cursor position was measured on the trace being left.
    cursorPosition = Position::INVALID;
    resetDataViews();
    recalculateSplitTimes();
    refresh();
}

// ---- Points --------------------------------------------------------------------------------------

bool LapTraceWidget::cursorOnSplit(Position const& position, SplitPoint const& point) const
{
    // A point not reached in this trace cannot be hit.
    if (std::isnan(point.position.distance) || !run || !speedView)
        return false;
    double const separation = run->getMinimumSplitSeparation(false);
    double const cursor = std::trunc(position.time * NS_PER_SECOND);
    double const timeout = double(UI_SPLIT_TIMEOUT);
    // Near in distance or near in time is enough, and comparisons with an unknown finish are
    // false. The second test does not look at the point at all: close to the trace end each
    // reached point matches, and callers scanning from 0 therefore find the start/finish first.
    return std::abs(point.position.distance - position.distance) <= separation
           || std::abs(position.distance - speedView->getMaxX()) <= separation
           || std::abs(point.finishPosition.time * NS_PER_SECOND - cursor) <= timeout
           || std::abs(point.position.time * NS_PER_SECOND - cursor) <= timeout;
}

// Finds where a point belongs by the time of its pass, or -1 when that cannot be told. With points
// at 0, 20 and 50 s, a candidate at 30 s gets index 2.
int LapTraceWidget::getSplitIndex(SplitPoint const& candidate) const
{
    if (splitPoints.isEmpty())
        return 0;
    int const count = splitPoints.size();
    int index = 0;
    // Written as "not later" so that equal times put the candidate behind, and points with an
    // unknown time are stepped over instead of ending the search.
    while (index < count && !(splitPoints.at(index).position.time > candidate.position.time))
        ++index;
    // With times 0, 20 and unknown, a candidate at 30 s ends up behind the unknown point, and
    // whether it belongs there cannot be known, so it is refused.
    if (index > 0 && std::isnan(splitPoints.at(index - 1).position.time))
        return -1;
    if (index < count && std::isnan(splitPoints.at(index).position.time))
        return -1;
    return index;
}

bool LapTraceWidget::isLocationValid(Position const& position) const
{
    if (!speedView || !latitudeView || !longitudeView || !position.isValid())
        return false;
    // Where a point would go depends on the time of its pass only: the location it would have
    // (averaged over the run's passes, a scan of the whole run) plays no part here.
    SplitPoint const candidate(position.getLocation(latitudeView, longitudeView),
                               splitPoints.isEmpty() ? Position(0, 0) : position);
    // Answers only whether the order is clear; the limit on points and hits on existing points are
    // left to the callers.
    return getSplitIndex(candidate) != -1;
}

void LapTraceWidget::addSplitPoint(SplitPoint const& point)
{
    SplitPoint added = point;
    bool const first = splitPoints.isEmpty();
    if (first) {
        // The first point is the start/finish line at the start of the trace.
        cursorPosition = Position(0, 0);
        // The clicked place becomes the line, but its clicked time is dropped, because the trace
        // will now start there.
        added.position = cursorPosition;
    }
    int const index = getSplitIndex(added);
    if (index == -1)
        return;
    splitPoints.insert(index, added);
    // A new start/finish line cuts the run into new traces; the cursor stays at the trace start.
    if (first && run)
        updateStartHitTimes();
    // Comes after the pass times, because the views are cut by the traceIndex they settle.
    resetDataViews();
    recalculateSplitTimes();
    emit splitPointAdded(index, cursorPosition.distance);
    refresh();
}

// Accepts one index more than there are points: with three points, 3 names the finish, which is
// the start/finish line again, so point 0 is removed. The next point then takes over as
// start/finish.
void LapTraceWidget::removeSplitPoint(int index)
{
    int const count = splitPoints.size();
    if (index < 0 || count == 0 || index > count)
        return;
    int const removed = index == count ? 0 : index;
    splitPoints.removeAt(removed);
    // Sent before the distances are worked out again, so listeners hear of the removal before the
    // shorter list arrives.
    emit splitPointRemoved(removed);
    if (removed == 0 && run) {
        // Without the old start/finish line the run is cut into other traces.
        recalculateStartHitTimes();
        return;
    }
    resetDataViews();
    recalculateSplitTimes();
    refresh();
}

void LapTraceWidget::handleMouseClick()
{
    if (!run || !speedView || !latitudeView || !longitudeView)
        return;
    Location2D const location = cursorPosition.getLocation(latitudeView, longitudeView);
    // Existing points are looked at before the limit, so a click can still remove one when the
    // list is full.
    for (int i = 0; i < splitPoints.size(); ++i) {
        if (cursorOnSplit(cursorPosition, splitPoints.at(i))) {
            removeSplitPoint(i);
            return;
        }
    }
    if (!cursorPosition.isValid() || splitPoints.size() >= getMaxSplitsCount())
        return;
    Location2D const average = run->getAverageLocation(location);
    // A place the run never passes again has no average: no point is made of it.
    if (std::isnan(average.latitude) || std::isnan(average.longitude))
        return;
    // The place is averaged, while the time and distance stay those of the click, because they
    // decide the point's position in the list.
    addSplitPoint(SplitPoint(average, cursorPosition));
}

void LapTraceWidget::handleAxisClick(QCPAxis* axis, QCPAxis::SelectablePart, QMouseEvent* event)
{
    // A left click on a vertical axis counts as a click in the plot, at the last cursor position.
    if (!axis || !event || event->button() != Qt::LeftButton || axis->orientation() != Qt::Vertical)
        return;
    handleMouseClick();
}

// ---- Cursor --------------------------------------------------------------------------------------

void LapTraceWidget::handleCursorAt(double x)
{
    if (!speedView)
        return;
    // NaN means the cursor is on no place of the trace; the map's cursor is given NaN too.
    if (std::isnan(x)) {
        cursorPosition = Position(NaN, NaN);
        if (mapTraceIndex >= 0)
            ui->trackMap->setCursorPosition(mapTraceIndex, NaN);
    } else {
        Unit const* unit = speedView->getDisplayXUnit();
        // The plot reports x in the unit shown, but getTimeForX() is asked in metres: 1.2 on a
        // kilometre axis becomes 1200.
        double const metres = unit ? unit->convertTo(Unit::getSpecificUnit(Unit::METERS), x) : x;
        qint64 const time = speedView->getTimeForX(metres);
        qint64 const start = speedView->getTimeForX(speedView->getMinX());
        // A difference with an invalid time would look like a real number of seconds, so it is
        // made NaN.
        double const seconds = time == TD_INVALID || start == TD_INVALID ? NaN
                                                                         : double(time - start) / NS_PER_SECOND;
        cursorPosition = Position(seconds, metres);
        // A trace the map refused has no cursor to move.
        if (mapTraceIndex >= 0)
            ui->trackMap->setCursorPosition(mapTraceIndex, seconds);
    }
    refreshCursor();
}

void LapTraceWidget::refreshCursor()
{
    // The shape tells what a click would do: forbidden removes a point, split adds one, and the
    // arrow stands for neither.
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (!std::isnan(cursorPosition.distance) && latitudeView && longitudeView && isLocationValid(cursorPosition)) {
        int const count = splitPoints.size();
        int hovered = -1;
        for (int i = 0; i < count && hovered < 0; ++i) {
            if (cursorOnSplit(cursorPosition, splitPoints.at(i)))
                hovered = i;
        }
        if (hovered >= 0) {
            shape = Qt::ForbiddenCursor;
            // Start and finish are both point 0 but have separate entries in the distances. With
            // three points on a 1200 m trace and a separation of 10 m, a cursor at 1195 m reports
            // 3 and one at 4 m reports 0.
            if (hovered == 0
                && std::abs(cursorPosition.distance - speedView->getMaxX()) <= run->getMinimumSplitSeparation(false))
                hovered = count;
            emit splitPointHovered(hovered);
        } else if (count < getMaxSplitsCount()) {
            shape = Qt::SplitHCursor;
        }
    }
    ui->speedTrace->setCursor(shape);
}

// ---- Display -------------------------------------------------------------------------------------

void LapTraceWidget::refresh()
{
    // The map goes first because hasMapTrace() depends on its mapTraceIndex, and the buttons go
    // before the label because its hint is built from their enabled state.
    refreshTrackMap();
    refreshSpeedTrace();
    refreshCursor();
    refreshLapButtons();
    refreshNoDataLabel();
}

bool LapTraceWidget::hasMapTrace() const
{
    return latitudeView && longitudeView && mapTraceIndex >= 0;
}

void LapTraceWidget::refreshTrackMap()
{
    MapPlot* const map = ui->trackMap;
    map->clear();
    // Clearing the map drops its traces, so the old index must not be used for the cursor any
    // more.
    mapTraceIndex = -1;
    if (!latitudeView || !longitudeView) {
        showErrorLabel();
        return;
    }
    // The middle of the trace's extent, set before the trace is added: latitudes from 50.0 to 50.2
    // give 50.1.
    map->projectionCenter = Location2D((latitudeView->getMinY(false) + latitudeView->getMaxY(false)) / 2,
                                       (longitudeView->getMinY(false) + longitudeView->getMaxY(false)) / 2);
    if (map->keepCompleteLapInView)
        map->zoomToCompleteLap();
    map->beginAddingTraces();
    mapTraceIndex = map->addTrace(latitudeView, longitudeView);
    if (mapTraceIndex < 0) {
        showErrorLabel();
        return;
    }
    showMap();
    if (splitPoints.isEmpty())
        map->hideSplits();
    else
        map->showSplits();
    map->endAddingTraces(true);
    zoomToWholeTrackMapLater();
}

void LapTraceWidget::refreshSpeedTrace()
{
    if (!run)
        return;
    CommonAxisPlot* const plot = ui->speedTrace;
    if (!speedView) {
        plot->hide();
        plot->setCursor(Qt::ArrowCursor);
        return;
    }
    plot->beginAddingViews();
    plot->addView(speedChannel, speedView, 1.0, true, 0, false);
    CommonAxisPlot::Range range;
    range.range = QCPRange(0, 0);
    range.mode = 0;
    plot->finishAddingViews(range);
    plot->show();
}

void LapTraceWidget::refreshLapButtons()
{
    ui->buttonPreviousLap->setEnabled(traceIndex > 0);
    ui->buttonNextLap->setEnabled(traceIndex < lastTraceIndex());
}

void LapTraceWidget::refreshNoDataLabel()
{
    if (hasMapTrace()) {
        showMap();
        return;
    }
    bool const previous = ui->buttonPreviousLap->isEnabled();
    bool const next = ui->buttonNextLap->isEnabled();
    QString hint;
    if (previous && next)
        hint = tr("Please select the previous or next trace.");
    else if (previous)
        hint = tr("Please select the previous trace.");
    else if (next)
        hint = tr("Please select the next trace.");
    else
        hint = tr("Please import some GPS data for this track.");
    ui->labelNoData->setText(tr("There is not enough data for this trace.\n") + hint);
    showErrorLabel();
    // Without a map trace the distances count as unknown, replacing those recalculateSplitTimes()
    // may have sent from the speed view.
    emit splitDistancesChanged(nanDistances(splitPoints.size() + 1));
}

void LapTraceWidget::showMap()
{
    ui->stack->setCurrentWidget(ui->pageMap);
    emit traceValidityChanged(true);
}

void LapTraceWidget::showErrorLabel()
{
    ui->stack->setCurrentWidget(ui->pageLabelNoData);
}

void LapTraceWidget::on_buttonPreviousLap_clicked()
{
    // The points stay when the trace changes; only their times and distances are read anew for it.
    traceIndex = std::max(traceIndex - 1, 0);
    handleLapChange();
}

void LapTraceWidget::on_buttonNextLap_clicked()
{
    traceIndex = std::min(traceIndex + 1, lastTraceIndex());
    handleLapChange();
}

// ---- Map fit -------------------------------------------------------------------------------------

void LapTraceWidget::zoomToWholeTrackMapLater()
{
    // Several refreshes before control returns to the event loop share one queued zoom.
    if (zoomPending)
        return;
    zoomPending = true;
    // The method is found by its name at run time, so the string must follow if
    // zoomToWholeTrackMap() is renamed.
    QMetaObject::invokeMethod(this, "zoomToWholeTrackMap", Qt::QueuedConnection);
}

void LapTraceWidget::zoomToWholeTrackMap()
{
    // Reset before zooming, so that a request made during the zoom is queued and not lost.
    zoomPending = false;
    ui->trackMap->zoomToCompleteLap();
}

void LapTraceWidget::handleSplitterMoved()
{
    ui->trackMap->zoomToCompleteLap();
}

void LapTraceWidget::resizeEvent(QResizeEvent* event)
{
    // The base class handles the event first, then the whole trace is fitted again.
    QWidget::resizeEvent(event);
    ui->trackMap->zoomToCompleteLap();
}

#include "plots/graphs/GraphsWidget.h"

#include "model/channels/ChannelOrder.h"
#include "model/foundation/TextUtilities.h"
#include "model/foundation/TimeConstants.h"
#include "model/views/DeltaDataView.h"
#include "model/views/AddConstantDataView.h"
#include "model/views/DistanceDataView.h"
#include "model/views/MinMaxEstimateDataView.h"
#include "model/views/StretchDataView.h"
#include "plots/channel/ChannelButton.h"
#include "settings/JyxSettings.h"
#include "state/GlobalState.h"
#include "state/SelectionBatch.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPair>
#include <QToolBar>

#include <cmath>

namespace {

double constexpr NaN = std::numeric_limits<double>::quiet_NaN();

bool isCarStretch(LapList const& laps)
{
    return JyxSettings::isCarMode() && !laps.differentSplitCounts();
}

// A delta graph of the time-lost row, marked with the sectors of its own lap where that lap's
// graphs in the channel rows mark them, and only within that lap: not with the longer list of
// the two laps it compares, which may come from another circuit, nor at the stretched distance
// of the delta's own alignment when the channel rows show the laps unstretched.
class LapSectorsDeltaView : public MinMaxEstimateDataView
{
public:
    // `lapView`: the lap's view in a channel row (null: no sectors marked).
    LapSectorsDeltaView(JyxReference<DataView> const& delta, JyxReference<DataView> const& lapView)
        : WrappingDataView(delta)
        , MinMaxEstimateDataView(delta, true, MinMaxEstimateDataView::DEFAULT_SAMPLE_COUNT)
        , lapView(lapView)
    {
    }

    QList<XSegment> getXSegments(bool flag) override
    {
        QList<XSegment> segments;
        if (!lapView)
            return segments;
        // In the lap view's x, which is the delta's (metres of distance).
        double const first = lapView->getMinX();
        double const last = lapView->getMaxX();
        for (XSegment const& segment : lapView->getXSegments(flag))
            if (segment.endX >= first && segment.endX <= last)
                segments.append(segment);
        return segments;
    }

private:
    JyxReference<DataView> lapView;
};

} // namespace

// ---- form -------------------------------------------------------------------------------------

void Ui_GraphsWidget::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("GraphsWidget"));
    widget->resize(400, 300);
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    gridLayout = new QGridLayout(widget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(widget);
    label->setObjectName(QStringLiteral("label"));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    gridLayout->addWidget(label, 0, 0);
    plot = new CommonAxisPlot(widget);
    plot->setObjectName(QStringLiteral("plot"));
    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    gridLayout->addWidget(plot, 0, 0);
    retranslateUi(widget);
}

void Ui_GraphsWidget::retranslateUi(QWidget*)
{
    label->setText(GraphsWidget::tr("Please select a lap and channel to see a graph."));
}

// ---- construction -----------------------------------------------------------------------------

GraphsWidget::GraphsWidget(JyxReference<Store> const& store, QWidget* parent)
    : JyxWidget(parent)
    , store(store)
{
    ui.setupUi(this);
    setupToolBar();
    setupSignalConnections();

    GlobalState* state = GlobalState::instance();
    connect(state, &GlobalState::lapChanged, this, &GraphsWidget::handleLapChanged);
    connect(state, &GlobalState::runChanged, this, &GraphsWidget::handleRunChanged);
    connect(state, &GlobalState::lapSelectionChanged, this, &GraphsWidget::refreshLapSelection);
    connect(state, &GlobalState::colorSchemeChanged, this, &GraphsWidget::handleColorSchemeChanged);
    connect(state, &GlobalState::gridVisibilityChanged, this, &GraphsWidget::handleGridVisibilityChanged);
    connect(state, &GlobalState::unitSchemeChanged, this, &GraphsWidget::handleUnitSchemeChanged);
    connect(state, &GlobalState::cursorPositionChanged, this, &GraphsWidget::handleCursorPositionChanged);
    connect(state, &GlobalState::deltaInversionChanged, this, &GraphsWidget::configureLater);
    connect(state, &GlobalState::extraCursorPositionChanged, this,
            &GraphsWidget::handleExtraCursorPositionChanged);

    connect(previousLapsAction, &QAction::triggered, state, &GlobalState::selectPreviousLaps);
    connect(nextLapsAction, &QAction::triggered, state, &GlobalState::selectNextLaps);
    connect(ui.plot, &CommonAxisPlot::channelOrderChanged, this, &GraphsWidget::handleChannelOrderChanged);

    if (store)
        for (JyxReference<Channel> const& channel : store->getDistanceChannels())
            if (channel) {
                channel->addMonitor(static_cast<ChangeMonitor*>(this));
                monitoredDistanceChannels.append(channel);
            }

    loadDefaultSettings();
    savedRange.range = QCPRange(NaN, NaN);
}

GraphsWidget::~GraphsWidget()
{
    // The channels watched, not the store's list now: at shut-down the store is closed before the
    // main window goes, and asking it then throws.
    for (JyxReference<Channel> const& channel : monitoredDistanceChannels)
        channel->removeMonitor(static_cast<ChangeMonitor*>(this));
}

// ---- laps and views ---------------------------------------------------------------------------

QList<JyxReference<Lap>> GraphsWidget::getSelectedLaps() const
{
    return GlobalState::instance()->getSelectedLaps().mid(0, MAX_LAPS);
}

DataViewMap GraphsWidget::getDataViews(ChannelList const& channels)
{
    LapList const laps = getSelectedLaps();
    bool const timeMode = timeModeAction->isChecked();
    if (!timeMode) {
        for (JyxReference<Lap> const& lap : laps) {
            if (lap->timeDistanceConversionPossible())
                continue;
            timeModeAction->setChecked(true);
            if (!timeModeAction->isChecked() || ui.plot->getRangeMode() != 1)
                setTimeMode(true);
            configureLater();
            auto* box = new QMessageBox(QMessageBox::Information, tr("No Distance Channel"),
                                        tr("I'm sorry. One of your selected laps does not have a distance channel, "
                                           "but distance mode requires one. I'll switch to time mode for now, but "
                                           "it might work with a different set of laps."),
                                        QMessageBox::Ok, this);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setModal(false);
            box->show();
            return DataViewMap();
        }
    }

    // Each run's distance channel and series, looked up once per rebuild rather than once per
    // view and conversion.
    QHash<Run*, JyxReference<Channel>> distances;
    DistanceSeries series;
    if (!timeMode)
        for (JyxReference<Lap> const& lap : laps)
            if (JyxReference<Run> const run = lap->getRun())
                if (!distances.contains(run.data()))
                    distances.insert(run.data(), run->getDistanceChannel());

    DataViewMap map;
    bool any = false;
    for (JyxReference<Channel> const& channel : channels) {
        for (JyxReference<Lap> const& lap : laps) {
            JyxReference<DataView> view = lap->getDataView(channel, true, true, true);
            if (!view)
                continue;
            view = JyxReference<DataView>(new MinMaxEstimateDataView(view, true, 250));
            if (!timeMode) {
                JyxReference<Run> const run = lap->getRun();
                JyxReference<Channel> const distance = run ? distances.value(run.data()) : JyxReference<Channel>();
                if (!distance)
                    continue;
                view = JyxReference<DataView>(
                    new DistanceDataView(view, run, distance->getDisplayUnit(), series.of(run)));
            }
            map.insert(lap, channel, view);
            any = true;
        }
    }
    if (any && stretchAction->isChecked() && laps.size() > 1)
        map = isCarStretch(laps) ? StretchDataView::stretchViewsToSegments(map)
                                 : StretchDataView::stretchViewsToMax(map);
    return map;
}

ChannelList GraphsWidget::orderedChannels() const
{
    ChannelList const byName = channelButton->getSelectedChannels().getChannelListSortedByName();
    ChannelList ordered;
    for (JyxReference<Channel> const& channel : channelPriorities)
        if (byName.contains(channel) && !ordered.contains(channel))
            ordered.append(channel);
    for (JyxReference<Channel> const& channel : byName)
        if (!ordered.contains(channel))
            ordered.append(channel);
    return ordered;
}

Unit const* GraphsWidget::xUnitOfLaps(bool timeMode)
{
    if (timeMode)
        return Unit::getSpecificUnit(Unit::SECONDS);
    QList<JyxReference<Lap>> const selected = GlobalState::instance()->getSelectedLaps();
    if (selected.isEmpty())
        return nullptr;
    JyxReference<Run> const run = selected.first()->getRun();
    JyxReference<Channel> const distance = run ? run->getDistanceChannel() : JyxReference<Channel>();
    return distance ? distance->getDisplayUnit() : nullptr;
}

void GraphsWidget::addViews()
{
    CommonAxisPlot* plot = ui.plot;
    CommonAxisPlot::Range range;
    range.range = QCPRange(0, 0);
    if (!plot->isEmpty())
        range = plot->getRange();
    double const width = range.range.size();
    bool const whole = width == 0 || (plot->getMaxRange() - plot->getMinRange()) / width == 1.0;
    double mainX = plot->getCursor(CommonAxisPlot::MAIN_CURSOR).x;

    // The distance channel may show another unit than at the last rebuild (a change of unit
    // scheme, or of the channel's display unit): the range, a pending saved range and the cursor
    // move into it, the same stretch of track in other numbers. The shared cursors follow, also
    // those that another layout placed before this one existed.
    Unit const* const unit = xUnitOfLaps(timeModeAction->isChecked());
    Unit const* const before = plotXUnit;
    plotXUnit = unit;
    bool const converted = before && unit && before != unit && before->unitType == unit->unitType;
    if (converted) {
        auto convert = [before, unit](QCPRange const& r) {
            return QCPRange(before->convertTo(unit, r.lower), before->convertTo(unit, r.upper));
        };
        range.range = convert(range.range);
        if (savedRange.mode == range.mode && std::isfinite(savedRange.range.lower)
            && std::isfinite(savedRange.range.upper))
            savedRange.range = convert(savedRange.range);
        mainX = before->convertTo(unit, mainX);
    }
    GlobalState* const state = GlobalState::instance();
    if (unit)
        state->convertCursorsToXUnit(unit);
    // A rebuild empties the selection range, except for a change of unit: the range, now in the
    // axis' unit, is put back once the views are in.
    bool const unitChanged = converted || unitSchemeChanged;
    unitSchemeChanged = false;
    CursorPosition const selectionStart = state->getSelectionStart();
    CursorPosition const selectionEnd = state->getSelectionEnd();

    // Only then are the cursors taken away: clearing the main one labels the shared cursor with
    // the new unit.
    lapCursorIds.clear();
    lapCursorXs.clear();
    lapDistanceViews.clear();
    cursorUnitKnown = false;
    plot->clearAlternateCursorLines();
    plot->setMainCursorAt(NaN, true, false);

    plot->beginAddingViews();
    ChannelList ordered = orderedChannels();
    DataViewMap const views = getDataViews(ordered);
    shownViews = views;
    QList<JyxReference<Lap>> const drawn = views.getLaps();
    drawnLaps = QSet<JyxReference<Lap>>(drawn.cbegin(), drawn.cend());
    deltaViews = DataViewMap();
    bool const empty = drawn.isEmpty();

    if (empty && !channelButton->getSelectableChannels().isEmpty()) {
        // The plot is left empty; the default channels join the choice and ask for the next
        // rebuild. They join rather than replace it: a chosen channel that these laps lack shows
        // again with laps that have it. Only once: when the defaults show nothing either, the
        // choice stays.
        plot->finishAddingViews(CommonAxisPlot::Range());
        if (!fellBackToDefaults) {
            fellBackToDefaults = true;
            ChannelSet channels = channelButton->getSelectedChannels();
            channels.unite(channelButton->getDefaultChannels());
            channelButton->selectChannels(channels, true);
        }
        return;
    }

    QSet<JyxReference<Channel>> const shown = views.getChannels();
    for (int i = ordered.size() - 1; i >= 0; --i)
        if (!shown.contains(ordered.at(i)))
            ordered.removeAt(i);

    LapList const laps = getSelectedLaps();
    if (!empty) {
        fellBackToDefaults = false;
        bool const values = valuesAction->isChecked();
        for (int i = 0; i < ordered.size(); ++i)
            for (JyxReference<Lap> const& lap : laps)
                if (JyxReference<DataView> const view = views.getView(lap, ordered.at(i)))
                    plot->addView(ordered.at(i), view, 1.0, values, i, true);
        range.mode = timeModeAction->isChecked() ? 1 : 0;
        if (whole)
            range.range = QCPRange(0, 0);
        if (std::isfinite(savedRange.range.lower) && std::isfinite(savedRange.range.upper)) {
            range.range = savedRange.range;
            savedRange.range = QCPRange(NaN, NaN);
        }
        if (isDeltaGraphOn() && laps.size() > 1)
            addDeltaViews(ordered.size());
    }
    plot->finishAddingViews(range);
    if (unitChanged && !empty && unit && selectionStart.xUnit == unit && selectionEnd.xUnit == unit) {
        // The box is placed in pixels: the rows get their new layout first.
        plot->replot();
        state->setSelectionRange(selectionStart, selectionEnd);
    }

    for (JyxReference<Lap> const& lap : laps)
        lapCursorIds.insert(lap, plot->addAutomaticAlternateCursorLine(lap->getColor()));

    CursorPosition extra = GlobalState::instance()->getExtraCursorPosition();
    if (extra.xUnit && unit && extra.xUnit->unitType != unit->unitType && !extra.lapPositions.isEmpty()
        && !std::isnan(extra.rawValue)) {
        // Set on the other kind of axis (a click against distance, and time now on the axis): its
        // laps stay where they were, at the plot x of the first of them the plot shows.
        double const x = plotXOfPositions(extra.lapPositions);
        if (!std::isnan(x)) {
            extra.xUnit = unit;
            extra.rawValue = x;
            GlobalState::instance()->setExtraCursorPosition(extra);
        }
    }
    if (extra.xUnit && (!unit || extra.xUnit->unitType == unit->unitType) && !extra.lapPositions.isEmpty()
        && !std::isnan(extra.rawValue))
        // Placed without notification: the plot reports every notified placement as the main
        // cursor's, which would move the shared cursor onto the extra one.
        plot->setExtraCursorAt(extra.rawValue, false, false);
    // A change of unit leaves the cursor where it stood, its values shown.
    if (converted && !empty && !std::isnan(mainX))
        plot->setMainCursorAt(mainX, true, false);
}

void GraphsWidget::addDeltaViews(int row)
{
    LapList const laps = getSelectedLaps();
    DataViewMap distances;
    LapList usable;
    // Each run's time and distance channels and distance series, looked up once per rebuild.
    QHash<Run*, QPair<JyxReference<Channel>, JyxReference<Channel>>> channels;
    DistanceSeries series;
    for (JyxReference<Lap> const& lap : laps) {
        JyxReference<Run> const run = lap->getRun();
        if (!run)
            continue;
        auto known = channels.constFind(run.data());
        if (known == channels.cend())
            known = channels.insert(run.data(), qMakePair(run->getTimeChannel(), run->getDistanceChannel()));
        JyxReference<Channel> const timeChannel = known.value().first;
        JyxReference<Channel> const distanceChannel = known.value().second;
        if (!timeChannel || !distanceChannel)
            continue;
        JyxReference<DataView> const time = lap->getDataView(timeChannel, true, true, true);
        if (!time)
            continue;
        distances.insert(lap, JyxReference<Channel>(),
                         JyxReference<DataView>(new DistanceDataView(time, run, distanceChannel->getDisplayUnit(),
                                                                     series.of(run))));
        usable.append(lap);
    }
    StretchDataView::StretchPointMap const points = isCarStretch(laps)
                                                        ? StretchDataView::getSegmentStretchPoints(distances)
                                                        : StretchDataView::getMaxStretchPoints(distances);
    JyxReference<Lap> const reference = usable.getBestLap();
    bool const inverted = GlobalState::instance()->isDeltaInverted();
    ChannelList const chosen = channelsInIdOrder(channelButton->getSelectedChannels());
    for (JyxReference<Lap> const& lap : usable) {
        if (lap == reference)
            continue;
        JyxReference<DataView> view = DeltaDataView::getDeltaDataView(
            reference, lap, points, channels.value(lap->getRun().data()).second->getDisplayUnit(), inverted, &series);
        if (!view)
            continue;
        if (deltaOffset != 0 && !std::isnan(deltaOffset))
            view = JyxReference<DataView>(new AddConstantDataView(view, deltaOffset));
        // The lap's graph of the first channel, as the cursor takes its place.
        JyxReference<DataView> lapView;
        for (JyxReference<Channel> const& channel : chosen)
            if ((lapView = shownViews.getView(lap, channel)))
                break;
        view = JyxReference<DataView>(new LapSectorsDeltaView(view, lapView));
        deltaViews.insert(lap, JyxReference<Channel>(), view);
    }
    if (deltaViews.getLaps().isEmpty()) {
        deltaAction->setChecked(false);
        return;
    }
    bool const values = valuesAction->isChecked();
    // In selection order, as every other row: the map's order is the laps' addresses.
    for (JyxReference<Lap> const& lap : usable)
        if (JyxReference<DataView> const view = deltaViews.getView(lap, JyxReference<Channel>()))
            ui.plot->addView(JyxReference<Channel>(), view, 0.5, values, row, false);
}

void GraphsWidget::configure()
{
    configurePending = false;
    ++rebuildCount;
    setUpdatesEnabled(false);
    addViews();
    ui.plot->setZeroOrigins(zeroOriginsAction->isChecked());
    emit settingChanged();
    ui.plot->setShowSplits(splitsAction->isChecked());
    emit settingChanged();
    if (ui.plot->isEmpty()) {
        ui.plot->hide();
        ui.plot->lower();
    } else {
        ui.plot->show();
        ui.plot->raise();
    }
    setUpdatesEnabled(true);
    ui.plot->refreshCursors();
}

bool GraphsWidget::canConfigure() const
{
    return isVisible() && !configurePending;
}

void GraphsWidget::configureLater()
{
    if (!canConfigure())
        return;
    configurePending = true;
    QMetaObject::invokeMethod(this, "configure", Qt::QueuedConnection);
}

// ---- modes ------------------------------------------------------------------------------------

void GraphsWidget::setTimeMode(bool timeMode)
{
    deltaOffset = 0;
    if (timeModeAction->isChecked() != timeMode) {
        // Checked without a second run through here from the action's handler.
        bool const live = isLive();
        if (live)
            disconnectSignals();
        timeModeAction->setChecked(timeMode);
        if (live)
            connectSignals();
    }
    savedRange = ui.plot->getRange();
    int const mode = timeMode ? 1 : 0;
    LapList const laps = getSelectedLaps();
    if (!laps.isEmpty() && savedRange.mode != mode) {
        JyxReference<Lap> const first = laps.first();
        if (first->timeDistanceConversionPossible()) {
            // The lap converts in metres; the distance axis shows its distance channel's unit.
            Unit const* const metres = Unit::getSpecificUnit(Unit::METERS);
            Unit const* shown = xUnitOfLaps(false);
            if (!shown || shown->unitType != metres->unitType)
                shown = metres;
            QCPRange& r = savedRange.range;
            if (timeMode)
                r = QCPRange(first->distanceToTime(shown->convertTo(metres, r.lower)),
                             first->distanceToTime(shown->convertTo(metres, r.upper)));
            else
                r = QCPRange(metres->convertTo(shown, first->timeToDistance(r.lower)),
                             metres->convertTo(shown, first->timeToDistance(r.upper)));
        }
        savedRange.mode = mode;
    }
    ui.plot->setRangeMode(mode);
    deltaAction->setEnabled(!timeMode && GlobalState::instance()->getSelectedLaps().size() > 1);
}

void GraphsWidget::handleTimeModeToggle()
{
    setTimeMode(timeModeAction->isChecked());
    configureLater();
}

void GraphsWidget::toggleStretch()
{
    if (!stretchAction->isChecked())
        deltaAction->setChecked(false);
    configureLater();
    emit settingChanged();
}

void GraphsWidget::toggleDelta()
{
    if (deltaAction->isChecked())
        stretchAction->setChecked(true);
    configureLater();
    emit settingChanged();
}

bool GraphsWidget::isDeltaGraphOn() const
{
    return deltaAction->isEnabled() && deltaAction->isChecked();
}

void GraphsWidget::refreshLapSelection()
{
    GlobalState* state = GlobalState::instance();
    nextLapsAction->setEnabled(state->canSelectNextLap());
    previousLapsAction->setEnabled(state->canSelectPreviousLap());
    retranslateActions();
    int const count = state->getSelectedLaps().size();
    if (!timeModeAction->isChecked())
        deltaAction->setEnabled(count > 1);
    channelButton->refreshChannelSelection();
    deltaOffset = 0;
    fellBackToDefaults = false;
    configureLater();
}

// ---- change notification ----------------------------------------------------------------------

void GraphsWidget::handleLapChanged(JyxReference<Lap> const&, Lap::Fields field)
{
    if (field == Lap::GENERAL || field == Lap::REMOVED || field == Lap::SPLIT_TIMES || field == Lap::COLOR)
        configureLater();
}

void GraphsWidget::handleRunChanged(JyxReference<Run> const&, Run::Fields field)
{
    int const f = static_cast<int>(field);
    if (f == 6 || f == 15 || f == 16 || f == 20)
        configureLater();
}

void GraphsWidget::handleChannelSelectionChanged()
{
    emit settingChanged();
    configureLater();
}

void GraphsWidget::handleChannelChanged()
{
    emit settingChanged();
    configureLater();
}

void GraphsWidget::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    if (object.dynamicCast<Channel>())
        configureLater();
}

void GraphsWidget::handleUnitSchemeChanged(UnitScheme)
{
    // Only a layout on screen rebuilds now; a hidden one rebuilds as it shows, like any other.
    if (isVisible())
        unitSchemeChanged = true;
    configureLater();
    ui.plot->resetYRange();
}

void GraphsWidget::handleColorSchemeChanged(ColorScheme const& scheme)
{
    darkAction->setChecked(scheme == ColorScheme::COLOR_SCHEME_DARK);
    emit settingChanged();
}

void GraphsWidget::handleGridVisibilityChanged(bool visible)
{
    QSignalBlocker const blocker(gridAction);
    gridAction->setChecked(visible);
}

// ---- cursors ----------------------------------------------------------------------------------

void GraphsWidget::handleCursorAt(double x)
{
    GlobalState* state = GlobalState::instance();
    Unit const* unit = nullptr;
    if (timeModeAction->isChecked()) {
        unit = Unit::getSpecificUnit(Unit::SECONDS);
    } else {
        QList<JyxReference<Lap>> const selected = state->getSelectedLaps();
        if (selected.isEmpty())
            return;
        // Looked up once per rebuild and first lap: a move must stay cheap.
        if (!cursorUnitKnown || cursorUnitLap != selected.first()) {
            JyxReference<Run> const run = selected.first()->getRun();
            JyxReference<Channel> const distance = run ? run->getDistanceChannel() : JyxReference<Channel>();
            cursorUnit = distance ? distance->getDisplayUnit() : nullptr;
            cursorUnitLap = selected.first();
            cursorUnitKnown = true;
        }
        if (!cursorUnit)
            return;
        unit = cursorUnit;
    }
    // The views that follow the cursor hear of the whole move once.
    selectionbatch::CursorMove const move(state);
    state->setCursorPositionXUnit(unit);
    state->setCursorPositionRawValue(x);
    if (std::isnan(x))
        return;

    // A lap the graphs do not draw (past the 20th, or without data of the chosen channels) has no
    // place at this x. Taken away first, so that the last valid cursor, copied at each lap placed
    // below, holds no stale position either.
    for (JyxReference<Lap> const& lap : state->getSelectedLaps())
        if (!drawnLaps.contains(lap))
            state->clearLapCursorPosition(lap);

    // In a fixed order: the first channel with a view of the lap places its cursor.
    ChannelList const chosen = channelsInIdOrder(channelButton->getSelectedChannels());
    for (JyxReference<Lap> const& lap : getSelectedLaps()) {
        qint64 t = TD_INVALID;
        for (JyxReference<Channel> const& channel : chosen) {
            JyxReference<DataView> const view = shownViews.getView(lap, channel);
            if (!view)
                continue;
            Unit const* display = view->getDisplayXUnit();
            Unit const* own = view->getXUnit();
            double const viewX = display ? display->convertTo(own, x) : x;
            t = view->getTimeForX(viewX);
            if (t != TD_INVALID)
                break;
        }
        if (t == TD_INVALID)
            continue;
        t -= lap->getLapStartInRun();
        if (t < 0)
            t = 0;
        double const seconds = double(t) / double(TD_ONE_SECOND);
        // The lap's own distance series, as Lap::timeToDistance reads it, taken once per rebuild.
        auto converts = lapDistanceViews.constFind(lap);
        if (converts == lapDistanceViews.cend()) {
            JyxReference<DataView> view;
            if (lap->timeDistanceConversionPossible())
                if (JyxReference<Run> const run = lap->getRun())
                    view = lap->getDataView(run->getDistanceChannel(), false, true, true);
            converts = lapDistanceViews.insert(lap, view);
        }
        double const distance = converts.value() ? converts.value()->getValue(seconds, seconds) : NaN;
        state->setLapCursorPosition(lap, DataPosition(seconds, distance));
    }
}

double GraphsWidget::plotXOf(JyxReference<Lap> const& lap, double seconds, ChannelList const& chosen) const
{
    // A lap without a position has no place on the axis.
    if (std::isnan(seconds))
        return NaN;
    // In a fixed order: the first channel with a view of the lap gives the x.
    for (JyxReference<Channel> const& channel : chosen) {
        JyxReference<DataView> const view = shownViews.getView(lap, channel);
        if (!view)
            continue;
        qint64 const time = lap->getLapStartInRun() + qint64(std::llround(seconds * 1e9));
        double x = view->getXForTime(time);
        Unit const* own = view->getXUnit();
        Unit const* display = view->getDisplayXUnit();
        if (own && display)
            x = own->convertTo(display, x);
        return x;
    }
    return NaN;
}

double GraphsWidget::plotXOfPositions(QMap<JyxReference<Lap>, DataPosition> const& positions) const
{
    ChannelList const chosen = channelsInIdOrder(channelButton->getSelectedChannels());
    for (JyxReference<Lap> const& lap : getSelectedLaps()) {
        auto const entry = positions.constFind(lap);
        if (entry == positions.cend() || std::isnan(entry->time))
            continue;
        double const x = plotXOf(lap, entry->time, chosen);
        if (!std::isnan(x))
            return x;
    }
    return NaN;
}

void GraphsWidget::handleCursorPositionChanged(CursorPosition const& position)
{
    if (!GlobalState::instance()->getPlayMode())
        return;
    ChannelList const chosen = channelsInIdOrder(channelButton->getSelectedChannels());
    for (auto entry = position.lapPositions.cbegin(); entry != position.lapPositions.cend(); ++entry) {
        JyxReference<Lap> const& lap = entry.key();
        double const x = plotXOf(lap, entry.value().time, chosen);
        // Each change of one lap's position arrives on its own: only the lines that move are drawn.
        auto const drawn = lapCursorXs.constFind(lap);
        if (drawn != lapCursorXs.cend() && (drawn.value() == x || (std::isnan(x) && std::isnan(drawn.value()))))
            continue;
        lapCursorXs.insert(lap, x);
        ui.plot->setCursorAt(lapCursorIds.value(lap, 0), x, false, false);
    }
}

void GraphsWidget::handleExtraCursorPositionChanged(CursorPosition const& extra)
{
    double offset = 0;
    if (isDeltaGraphOn() && extra.xUnit && !std::isnan(extra.rawValue) && extra.lapPositions.size() == 2) {
        // In selection order, as the delta graphs pick their reference among equal lap times.
        LapList const pair = extra.lapsInOrder();
        JyxReference<Lap> const reference = pair.getBestLap();
        JyxReference<Lap> const other = pair.at(0) == reference ? pair.at(1) : pair.at(0);
        if (reference && other && other->getLapTime() != TD_INVALID) {
            double const referenceTime = extra.lapPositions.value(reference).time;
            double const otherTime = extra.lapPositions.value(other).time;
            offset = std::isfinite(referenceTime) && std::isfinite(otherTime) ? referenceTime - otherTime : 0;
        }
    }
    if (GlobalState::instance()->isDeltaInverted())
        offset = -offset;
    if (!(offset == deltaOffset)) {
        deltaOffset = offset;
        configureLater();
    }
}

void GraphsWidget::on_plot_clickedAt(double x)
{
    ui.plot->toggleExtraCursorAt(x);
}

void GraphsWidget::handleChannelOrderChanged(ChannelList const& order)
{
    QList<int> orderIds;
    for (JyxReference<Channel> const& channel : order)
        if (channel)
            orderIds.append(channel->getId());
    QList<int> priorityIds;
    for (JyxReference<Channel> const& channel : qAsConst(channelPriorities))
        if (channel)
            priorityIds.append(channel->getId());
    ChannelList merged;
    if (store)
        for (int id : mergeIdPriorities(orderIds, priorityIds))
            if (JyxReference<Channel> const channel = store->getChannelById(id))
                merged.append(channel);
    channelPriorities = merged;
    emit settingChanged();
}

// ---- events -----------------------------------------------------------------------------------

void GraphsWidget::showEvent(QShowEvent* event)
{
    JyxWidget::showEvent(event);
    refreshLapSelection();
    configureLater();
}

void GraphsWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    JyxWidget::changeEvent(event);
}

/*
 * Holds the store, cursors, selection range, display options and play mode that the views share,
 * and announces changes by signal. Changes of the store's objects arrive in objectChanged(), which
 * drops sorted lists that may be stale before it passes them on. The cursor setters write m_cursor
 * and report through cursorChanged(), which a begin/end pair collapses into one signal; they also
 * keep the last valid cursor, from which the selection range is updated. In play mode a timer
 * moves the laps through the same setter. The unit scheme is kept per process, not per object.
 */
#include "state/GlobalState.h"

#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"

#include "cloud/sync/QjStore.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/TimeConstants.h"

#include <QTimer>

#include <cmath>
#include <limits>

namespace {

GlobalState* s_pState = nullptr;
// The unit scheme derived from the current store's channels; 0 until read.
int s_scheme = UNIT_SCHEME_NONE;

double const NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

struct MetaTypes
{
    MetaTypes()
    {
        qRegisterMetaType<StoreRef>("StoreRef");
        qRegisterMetaType<RunRef>("RunRef");
        qRegisterMetaType<LapRef>("LapRef");
        qRegisterMetaType<Run::Fields>("Run::Fields");
        qRegisterMetaType<Lap::Fields>("Lap::Fields");
        qRegisterMetaType<Jyx::Mode>("Jyx::Mode");
        qRegisterMetaType<UnitScheme>("UnitScheme");
        qRegisterMetaType<ColorScheme>("ColorScheme");
        qRegisterMetaType<CursorPosition>("CursorPosition");
        qRegisterMetaType<DataPosition>("DataPosition");
    }
};

} // namespace

GlobalState* GlobalState::instance()
{
    if (!s_pState)
        s_pState = new GlobalState(nullptr);
    return s_pState;
}

GlobalState::GlobalState(QObject* parent)
    : QObject(parent)
    , m_gridVisibility(JyxUserSettings::getGridVisibility())
    , m_colorScheme(JyxUserSettings::getColorScheme())
{
    // A function-local static, so the types are registered once however many state objects are
    // made.
    static MetaTypes const registered;
    Q_UNUSED(registered);
    // A new shared state starts without a scheme: the next getUnitScheme asks its store.
    s_scheme = UNIT_SCHEME_NONE;

    // These connections are made before anyone outside can connect, so with direct connections the
    // object's own handlers run first.
    connect(this, &GlobalState::runSelectionChanged, this, &GlobalState::handleRunSelectionChanged);
    connect(this, &GlobalState::lapSelectionChanged, this, &GlobalState::handleLapSelectionChanged);
    m_playTimer = new QTimer(this);
    // QTimer wants milliseconds, so the period is in nanoseconds: 40000000 would give 40.
    m_playTimer->setInterval(static_cast<int>(TD_PLAY_FRAME_PERIOD / 1000000));
    m_playTimer->setSingleShot(false);
    connect(m_playTimer.data(), &QTimer::timeout, this, &GlobalState::handlePlayTimerTimeout);
    connect(this, &GlobalState::runChanged, this, &GlobalState::handleRunChanged, Qt::DirectConnection);
}

GlobalState::~GlobalState()
{
    // An instance other than the shared one leaves the pointer alone.
    if (s_pState == this)
        s_pState = nullptr;
}

void GlobalState::attach(JyxMonitorableObject* object)
{
    object->addMonitor(this);
}

void GlobalState::detach(JyxMonitorableObject* object)
{
    object->removeMonitor(static_cast<ChangeMonitor*>(this));
}

// ---- store ----

void GlobalState::setStore(StoreRef const& store)
{
    // The old store is let go before the handle is replaced; otherwise its changes would keep
    // arriving here. A null store simply ends with nothing attached.
    if (m_store) {
        detach(m_store.data());
        if (auto* const cloudStore = dynamic_cast<QjStore*>(m_store.data()))
            disconnect(cloudStore, &QjStore::switchingToMissingStore, this, nullptr);
    }
    m_store = store;
    if (m_store) {
        attach(m_store.data());
        // A user without a store file of his own may take over the guest's data.
        if (auto* const cloudStore = dynamic_cast<QjStore*>(m_store.data()))
            connect(cloudStore, &QjStore::switchingToMissingStore, this, &GlobalState::handleSwitchingToMissingStore);
    }
    // The scheme belongs to the store's channels.
    dropUnitScheme();
}

void GlobalState::dropUnitScheme()
{
    s_scheme = UNIT_SCHEME_NONE;
}

void GlobalState::closeStore()
{
    setStore(StoreRef());
}

// ---- change forwarding ----

void GlobalState::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    objectChanged(object, QVariant());
}

void GlobalState::objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value)
{
    // The kinds are tried in turn, and an object that is no store, run or lap is ignored.
    if (StoreRef const store = object.dynamicCast<Store>()) {
        emit storeChanged(store);
        return;
    }
    if (RunRef const run = object.dynamicCast<Run>()) {
        // A removed run only leaves the selection; no runChanged follows for it.
        if (run->isRemoved()) {
            deselectRun(run);
            return;
        }
        Run::Fields const field = Run::toField(value);
        // These fields can alter the sort order. The lists are emptied before the signal, so a
        // receiver that asks for the selection does not get the old order.
        if (field == Run::GENERAL || field == Run::TRACK_LAYOUT || field == Run::START_TIME) {
            m_sortedRuns.clear();
            m_sortedLaps.clear();
        }
        emit runChanged(run, field);
        return;
    }
    if (LapRef const lap = object.dynamicCast<Lap>()) {
        if (lap->isRemoved()) {
            deselectLap(lap);
            return;
        }
        Lap::Fields const field = Lap::toField(value);
        // A lap's change is queued within a selection batch, unlike a run's, which is emitted at
        // once.
        beginSelectingLaps();
        queueUpLapChanged(lap, field);
        endSelectingLaps();
    }
}

void GlobalState::handleRunChanged(RunRef const& run, Run::Fields field)
{
    if (run && field == Run::VIDEOS)
        resetPlayMode();
}

// ---- display options ----

void GlobalState::setColorScheme(ColorScheme const& scheme)
{
    if (m_resetting || scheme == m_colorScheme)
        return;
    // The setting is stored before the signal, so a receiver that reads the settings already finds
    // the new value.
    JyxUserSettings::setColorScheme(scheme);
    m_colorScheme = scheme;
    emit colorSchemeChanged(m_colorScheme);
}

void GlobalState::setGridVisibility(bool visible)
{
    if (m_resetting || visible == m_gridVisibility)
        return;
    JyxUserSettings::setGridVisibility(visible);
    m_gridVisibility = visible;
    emit gridVisibilityChanged(visible);
}

bool GlobalState::isDeltaInverted() const
{
    return JyxUserSettings::isDeltaInverted();
}

void GlobalState::setDeltaInverted(bool inverted)
{
    // No member mirrors this option; the settings are the only copy compared.
    if (m_resetting || inverted == JyxUserSettings::isDeltaInverted())
        return;
    JyxUserSettings::setDeltaInverted(inverted);
    emit deltaInversionChanged(inverted);
}

UnitScheme GlobalState::getUnitScheme()
{
    if (s_scheme != UNIT_SCHEME_NONE)
        return static_cast<UnitScheme>(s_scheme);
    if (!m_store)
        return UNIT_SCHEME_NONE;
    // An answer of UNIT_SCHEME_NONE is not remembered as such: the next call asks the store again.
    s_scheme = m_store->getCurrentUnitScheme();
    return static_cast<UnitScheme>(s_scheme);
}

UnitScheme GlobalState::refreshUnitScheme()
{
    s_scheme = UNIT_SCHEME_NONE;
    return getUnitScheme();
}

void GlobalState::setUnitScheme(UnitScheme scheme)
{
    // Compared with the remembered scheme only. After dropUnitScheme() a real scheme is therefore
    // announced even if the store would have given the same one.
    if (scheme == s_scheme)
        return;
    s_scheme = scheme;
    emit unitSchemeChanged(scheme);
}

Jyx::Mode GlobalState::getMode() const
{
    return JyxSettings::getMode();
}

void GlobalState::setMode(Jyx::Mode mode)
{
    if (mode == JyxSettings::getMode())
        return;
    JyxSettings::setMode(mode);
    emit modeChanged(mode);
}

// ---- cursors ----

void GlobalState::setLapCursorPosition(LapRef const& lap, DataPosition const& position)
{
    auto const entry = m_cursor.lapPositions.constFind(lap);
    // A lap not yet in the map counts as NaN, so its first position is always a change.
    double const current = entry == m_cursor.lapPositions.constEnd() ? NOT_A_NUMBER : entry->time;
    // A NaN on either side counts as a change; the distance is not compared.
    if (!(current == position.time)) {
        m_cursor.lapPositions.insert(lap, position);
        cursorChanged();
    }
    // A NaN time leaves the last valid cursor as it was, while a valid one copies the whole
    // cursor, including the other laps.
    if (!std::isnan(position.time))
        m_lastValidCursor = m_cursor;
}

void GlobalState::clearLapCursorPosition(LapRef const& lap)
{
    auto const entry = m_cursor.lapPositions.constFind(lap);
    if (entry == m_cursor.lapPositions.constEnd() || std::isnan(entry->time))
        return;
    // The lap stays in the map with NaN fields instead of being taken out, so playing skips it
    // until a restart places it again.
    m_cursor.lapPositions.insert(lap, DataPosition());
    cursorChanged();
}

void GlobalState::setCursorPositionRawValue(double value)
{
    if (!(m_cursor.rawValue == value)) {
        m_cursor.rawValue = value;
        cursorChanged();
    }
    if (!std::isnan(value))
        m_lastValidCursor = m_cursor;
}

void GlobalState::setCursorPositionXUnit(Unit const* unit)
{
    if (m_cursor.xUnit != unit) {
        m_cursor.xUnit = unit;
        cursorChanged();
    }
    if (unit)
        m_lastValidCursor = m_cursor;
}

void GlobalState::cursorChanged()
{
    // Inside a move the change is only noted. With two nested begins and three changes, nothing is
    // sent until the second end, and then one signal carries the final cursor.
    if (m_cursorMoveDepth > 0)
        m_cursorChangedInMove = true;
    else
        emit cursorPositionChanged(m_cursor);
}

void GlobalState::beginMovingCursor()
{
    ++m_cursorMoveDepth;
}

void GlobalState::endMovingCursor()
{
    // The order of the tests matters: a surplus end at depth 0 returns before the decrement, and
    // an inner end returns before the flag is looked at.
    if (m_cursorMoveDepth == 0 || --m_cursorMoveDepth > 0 || !m_cursorChangedInMove)
        return;
    // Cleared before the signal, so a receiver can begin and end a move of its own without a
    // second, empty announcement.
    m_cursorChangedInMove = false;
    emit cursorPositionChanged(m_cursor);
}

void GlobalState::setExtraCursorPosition(CursorPosition const& position)
{
    m_extraCursor = position;
    emit extraCursorPositionChanged(position);
}

namespace {

// The position re-expressed in `unit` when it was placed on an axis of the same kind in another
// unit (metres and yards); true when it changed.
bool convertToXUnit(CursorPosition& position, Unit const* unit)
{
    if (!position.xUnit || position.xUnit == unit || position.xUnit->unitType != unit->unitType)
        return false;
    // The conversion needs the old unit, so xUnit is replaced afterwards. The lap positions stay,
    // being times and distances independent of the axis unit.
    position.rawValue = position.xUnit->convertTo(unit, position.rawValue);
    position.xUnit = unit;
    return true;
}

} // namespace

void GlobalState::convertCursorsToXUnit(Unit const* unit)
{
    if (!unit)
        return;
    // Converted without a signal of its own, but it must follow: updateSelection() compares it
    // with the selection start, unit and raw value included.
    convertToXUnit(m_lastValidCursor, unit);
    // All are converted before the first signal, so no receiver sees two units mixed. Separate
    // variables also keep a short-circuit from skipping the selection end.
    bool const cursor = convertToXUnit(m_cursor, unit);
    bool const extra = convertToXUnit(m_extraCursor, unit);
    bool const start = convertToXUnit(m_selectionStart, unit);
    bool const end = convertToXUnit(m_selectionEnd, unit);
    if (cursor)
        emit cursorPositionChanged(m_cursor);
    if (extra)
        emit extraCursorPositionChanged(m_extraCursor);
    if (start || end)
        emit selectionRangeChanged();
}

// ---- selection range ----

void GlobalState::beginSelection()
{
    // Both ends start at the same raw value, so isSelectionRangeInUse() stays false until the end
    // moves away.
    m_selectionStart = m_cursor;
    m_selectionEnd = m_cursor;
    emit selectionRangeChanged();
}

void GlobalState::updateSelection(bool finished)
{
    // Without a unit, laps or a raw value at the end, no selection has been begun. This also
    // ignores updates that come after a click has cleared the range.
    if (!m_selectionEnd.xUnit || m_selectionEnd.lapPositions.isEmpty() || std::isnan(m_selectionEnd.rawValue))
        return;
    if (finished && m_lastValidCursor == m_selectionStart) {
        // Pressed and released without moving: no range.
        m_selectionStart = CursorPosition();
        m_selectionEnd = CursorPosition();
        emit selectionRangeChanged();
        return;
    }
    // The last valid cursor is used, not the current one: when the raw value turns NaN, the range
    // keeps its last end.
    m_selectionEnd = m_lastValidCursor;
    emit selectionRangeChanged();
}

void GlobalState::setSelectionRange(CursorPosition const& start, CursorPosition const& end)
{
    m_selectionStart = start;
    m_selectionEnd = end;
    emit selectionRangeChanged();
}

bool GlobalState::isSelectionRangeInUse() const
{
    auto usable = [](CursorPosition const& end) {
        return end.xUnit && !end.lapPositions.isEmpty() && !std::isnan(end.rawValue);
    };
    // The start may lie above the end, as after dragging backwards; only equal raw values make the
    // range empty.
    return usable(m_selectionStart) && usable(m_selectionEnd) && m_selectionStart.rawValue != m_selectionEnd.rawValue;
}

// ---- play mode ----

bool GlobalState::getPlayMode() const
{
    // The running timer itself is the play mode; there is no separate flag to keep in step.
    return m_playTimer && m_playTimer->isActive();
}

void GlobalState::setPlayMode(bool play)
{
    if (!m_playTimer || play == m_playTimer->isActive())
        return;
    if (play)
        m_playTimer->start();
    else
        m_playTimer->stop();
    emit playModeChanged(play);
}

void GlobalState::resetPlayMode()
{
    if (getPlayMode()) {
        m_playTimer->stop();
        emit playModeChanged(false);
    }
    for (LapRef const& lap : getSelectedLaps())
        setLapCursorPosition(lap, DataPosition(0.0, 0.0));
    // Sent even if no lap moved, for instance when all already stood at 0, and without waiting for
    // an open cursor move to end.
    emit cursorPositionChanged(m_cursor);
}

void GlobalState::syncPlayTimer(double seconds)
{
    // The loop walks a copy because setLapCursorPosition() writes to m_cursor's map. A NaN time
    // stays NaN after the addition.
    CursorPosition const copy = m_cursor;
    for (auto entry = copy.lapPositions.constBegin(); entry != copy.lapPositions.constEnd(); ++entry) {
        DataPosition position = entry.value();
        position.time += seconds;
        setLapCursorPosition(entry.key(), position);
    }
}

// Moves the laps on by one frame in two passes: the first finds each lap's span and decides
// whether all must restart, the second places them. Both walk the same snapshot, since placing a
// lap changes m_cursor.
void GlobalState::handlePlayTimerTimeout()
{
    QMap<LapRef, DataPosition> const positions = m_cursor.lapPositions;
    bool const rangeInUse = isSelectionRangeInUse();
    CursorPosition const* lower = nullptr;
    CursorPosition const* upper = nullptr;
    if (rangeInUse) {
        // With a start at 800 and an end at 300, the end becomes the lower bound, so playing runs
        // forward whichever way the range was drawn.
        bool const startIsLower = m_selectionStart.rawValue < m_selectionEnd.rawValue;
        lower = startIsLower ? &m_selectionStart : &m_selectionEnd;
        upper = startIsLower ? &m_selectionEnd : &m_selectionStart;
    }

    // A lap that was selected after the range was drawn, or had no position when it was, has no
    // place in it: it plays whole.
    struct Span
    {
        double start;
        double end;
    };
    auto spanOf = [&](LapRef const& lap) {
        Span span{0.0, static_cast<double>(lap->getLapTime()) / TD_ONE_SECOND};
        if (rangeInUse) {
            auto const from = lower->lapPositions.constFind(lap);
            auto const to = upper->lapPositions.constFind(lap);
            if (from != lower->lapPositions.constEnd() && to != upper->lapPositions.constEnd()
                && !std::isnan(from->time) && !std::isnan(to->time)) {
                span.start = from->time;
                span.end = to->time;
            }
        }
        return span;
    };

    // Only the laps with a position play on; one without stays so until the laps go back to
    // their start together, which places every lap.
    QList<Span> spans;
    spans.reserve(positions.size());
    bool restart = false;
    bool anyBeforeEnd = false;
    for (auto entry = positions.constBegin(); entry != positions.constEnd(); ++entry) {
        Span const span = spanOf(entry.key());
        // Appended before the NaN test, so that spans.at(index) in the second pass still belongs
        // to the same lap.
        spans.append(span);
        double const time = entry->time;
        if (std::isnan(time))
            continue;
        // One lap standing before its span is enough to send all of them to their starts.
        if (time < span.start)
            restart = true;
        // Playing goes on while at least one lap has not passed its end. With spans ending at 80
        // and 82 seconds, the first lap runs on past 80 until the second has passed 82; then both
        // restart together.
        if (time <= span.end)
            anyBeforeEnd = true;
    }
    // Also true when no lap has a position, so the next pass places them all at their starts.
    if (!anyBeforeEnd)
        restart = true;

    // The step is the nominal frame period in seconds, not the time measured since the last tick;
    // a late timer slows the playback.
    double const step = static_cast<double>(TD_PLAY_FRAME_PERIOD) / TD_ONE_SECOND;
    int index = 0;
    for (auto entry = positions.constBegin(); entry != positions.constEnd(); ++entry, ++index) {
        LapRef const& lap = entry.key();
        if (!restart && std::isnan(entry->time))
            continue;
        double const time = restart ? spans.at(index).start : entry->time + step;
        double const distance = lap->timeDistanceConversionPossible() ? lap->timeToDistance(time) : NOT_A_NUMBER;
        setLapCursorPosition(lap, DataPosition(time, distance));
    }
    // Sent after the laps are placed, so receivers read the new cursor; the argument tells a jump
    // to the start from a normal step.
    emit playTimerTick(restart);
}

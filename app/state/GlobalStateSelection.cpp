// The run and lap selection of the shared state: batches, selection, queries, deletion,
// stepping, the saved session selection and the reset after a change of user.

#include "state/GlobalState.h"
#include "state/SelectionBatch.h"
#include "state/StatePrompts.h"

#include "settings/JyxUserSettings.h"

#include "model/entities/SortPredicates.h"
#include "model/entities/TrackLayout.h"

#include <QHash>
#include <QProgressDialog>
#include <QSet>

#include <algorithm>

using selectionbatch::LapBatch;
using selectionbatch::RunBatch;

namespace {

using LayoutSet = QSet<JyxReference<TrackLayout>>;

// Runs without a track layout add nothing to the set, so swapping one such run for another leaves
// it equal and does not count as a track change.
LayoutSet layoutsOfRuns(RunSet const& runs)
{
    LayoutSet layouts;
    for (RunRef const& run : runs) {
        if (JyxReference<TrackLayout> const layout = run->getTrackLayout())
            layouts.insert(layout);
    }
    return layouts;
}

LayoutSet layoutsOfLaps(QList<LapRef> const& laps)
{
    LayoutSet layouts;
    for (LapRef const& lap : laps) {
        if (RunRef const run = lap->getRun()) {
            if (JyxReference<TrackLayout> const layout = run->getTrackLayout())
                layouts.insert(layout);
        }
    }
    return layouts;
}

// Equal sizes plus every map key found in the set prove the two equal without building a second
// set: keys {A, B} against {A, C} pass the size test and fail at B.
template <class Key, class Value> bool sameKeys(QMap<Key, Value> const& map, QSet<Key> const& set)
{
    if (map.size() != set.size())
        return false;
    for (auto entry = map.constBegin(); entry != map.constEnd(); ++entry) {
        if (!set.contains(entry.key()))
            return false;
    }
    return true;
}

template <class T> QList<int> idsOf(QList<JyxReference<T>> const& objects)
{
    QList<int> ids;
    ids.reserve(objects.size());
    for (JyxReference<T> const& object : objects)
        ids.append(object->getId());
    return ids;
}

// Sets of handles iterate in address order; what the user sees (lap colours, the ids stored in
// the settings, which runs a cancelled deletion removed) follows the order of the runs and laps.
QList<RunRef> inRunOrder(RunSet const& runs)
{
    QList<RunRef> ordered = runs.values();
    std::sort(ordered.begin(), ordered.end(), runsLessThanByTrackLayoutsThenStart);
    return ordered;
}


} // namespace

// ---- batches ----

void GlobalState::beginSelectingRuns()
{
    // Only the outermost batch takes the snapshot. If a nested one replaced it, changes made
    // earlier in the outer batch would be missing from the comparison at its end.
    if (m_runBatchDepth == 0)
        m_runSnapshot = m_selectedRuns;
    ++m_runBatchDepth;
}

// Each call must pair with one beginSelectingRuns. The depth drops before anything is emitted, so
// a listener that selects runs opens a new outermost batch with its own snapshot and signals.
void GlobalState::endSelectingRuns()
{
    --m_runBatchDepth;
    if (m_runBatchDepth != 0 || m_selectedRuns == m_runSnapshot)
        return;
    // An open run always has a lap: one out lap as long as the run.
    for (RunRef const& run : inRunOrder(m_selectedRuns)) {
        // The lap is added before runSelectionChanged goes out, so listeners already find it. A
        // run with a run time of 95 gets one out lap whose single split time is 95.
        if (run->getLapCount() == 0) {
            LapRef const lap = run->newFirstLap();
            lap->addSplitTime(run->getRunTime());
            lap->setLapType(Lap::OUT_LAP);
        }
    }
    // Computed before the emit because a listener that opens a batch of its own overwrites
    // m_runSnapshot.
    LayoutSet const before = layoutsOfRuns(m_runSnapshot);
    emit runSelectionChanged();
    if (layoutsOfRuns(m_selectedRuns) != before)
        emit trackSelectionChanged();
}

void GlobalState::beginSelectingLaps()
{
    if (m_lapBatchDepth == 0) {
        m_lapSnapshot = getUnsortedSelectedLaps();
        m_lapColorSnapshot.clear();
        for (LapRef const& lap : qAsConst(m_lapSnapshot))
            m_lapColorSnapshot.insert(lap, lap->getColor());
    }
    ++m_lapBatchDepth;
}

void GlobalState::endSelectingLaps()
{
    --m_lapBatchDepth;
    // Dropped at every depth, not just the outermost, so code still inside an outer batch gets a
    // freshly sorted list. deselectLap relies on this, as it does not clear the cache itself.
    m_sortedLaps.clear();
    if (m_lapBatchDepth != 0)
        return;
    if (!sameKeys(m_cursor.lapPositions, static_cast<QSet<LapRef> const&>(m_lapSnapshot))) {
        // Taken before the emit for the same reason as in endSelectingRuns: a listener's own lap
        // batch would replace m_lapSnapshot.
        LayoutSet const before = layoutsOfLaps(m_lapSnapshot.values());
        emit lapSelectionChanged();
        if (layoutsOfLaps(m_cursor.lapPositions.keys()) != before)
            emit trackSelectionChanged();
    } else {
        // The same laps, but one may come out of the batch in another colour (the selection
        // cleared and made again, as restoring the saved one does): it was recoloured while
        // nobody listened to it, and no selection change tells the views. They hear of it as a
        // colour change.
        for (auto entry = m_cursor.lapPositions.constBegin(); entry != m_cursor.lapPositions.constEnd(); ++entry) {
            // Queuing touches only m_queuedLapChanges, so the iterator over the lap positions
            // stays valid; the signals go out after the loop, in emitLapsChanged.
            auto const before = m_lapColorSnapshot.constFind(entry.key());
            if (before != m_lapColorSnapshot.constEnd() && before.value() != entry.key()->getColor())
                queueUpLapChanged(entry.key(), Lap::COLOR);
        }
    }
    m_lapColorSnapshot.clear();
    emitLapsChanged();
}

// Emits nothing itself. A repeated change moves to the back instead of being added twice: with (A,
// COLOR), (B, COLOR) queued, queuing (A, COLOR) again leaves B first and A second.
void GlobalState::queueUpLapChanged(LapRef const& lap, Lap::Fields field)
{
    QPair<LapRef, Lap::Fields> const change(lap, field);
    m_queuedLapChanges.removeAll(change);
    m_queuedLapChanges.append(change);
}

void GlobalState::emitLapsChanged()
{
    // Changes that listeners queue meanwhile go out in the same pass.
    while (!m_queuedLapChanges.isEmpty()) {
        // The entry leaves the queue before its signal is emitted, so a listener may queue the
        // same change again, or close a batch that drains the queue, without it being lost or sent
        // twice.
        QPair<LapRef, Lap::Fields> const change = m_queuedLapChanges.takeFirst();
        emit lapChanged(change.first, change.second);
    }
}

// ---- runs ----

void GlobalState::selectRun(RunRef const& run)
{
    if (m_selectedRuns.contains(run))
        return;
    RunBatch batch(this);
    m_selectedRuns.insert(run);
    m_sortedRuns.clear();
    attach(run.data());
}

void GlobalState::selectRuns(RunSet const& runs)
{
    RunBatch batch(this);
    for (RunRef const& run : runs)
        selectRun(run);
}

// The laps go first, in a batch of their own, so unless the caller holds a lap batch open,
// lapSelectionChanged fires while the run still counts as selected. This part also runs for a run
// that is not selected, since its laps can be selected without it.
void GlobalState::deselectRun(RunRef const& run)
{
    {
        LapBatch batch(this);
        for (LapRef const& lap : run->getLaps())
            deselectLap(lap);
    }
    if (!m_selectedRuns.contains(run))
        return;
    RunBatch batch(this);
    m_selectedRuns.remove(run);
    detach(run.data());
}

QList<RunRef> GlobalState::getSelectedRuns()
{
    // An empty cache means "not sorted yet"; the second test keeps an empty selection from being
    // sorted on every call.
    if (m_sortedRuns.isEmpty() && !m_selectedRuns.isEmpty())
        m_sortedRuns = inRunOrder(m_selectedRuns);
    return m_sortedRuns;
}

// ---- laps ----

void GlobalState::selectLap(LapRef const& lap)
{
    if (m_cursor.lapPositions.contains(lap))
        return;
    LapBatch batch(this);
    m_sortedLaps.clear();
    // The colour is set before attaching, so it does not come back as a lap change.
    lap->setColor(m_colorManager.checkoutColor());
    attach(lap.data());
    // The map entry is what makes the lap selected, and its position (0, 0) is the start of the
    // lap. A default DataPosition would be NaN and mean that the lap has no position.
    m_cursor.lapPositions.insert(lap, DataPosition(0.0, 0.0));
}

void GlobalState::selectLaps(LapSet const& laps)
{
    LapBatch batch(this);
    for (LapRef const& lap : inSelectionOrder(laps.values()))
        selectLap(lap);
}

void GlobalState::deselectLap(LapRef const& lap)
{
    if (!m_cursor.lapPositions.contains(lap))
        return;
    LapBatch batch(this);
    // Detached before the colour is taken away, so that the change does not come back through the
    // monitor as a lap change. The colour must be returned while the lap still has it.
    detach(lap.data());
    m_colorManager.returnColor(lap->getColor());
    lap->unsetColor();
    m_cursor.lapPositions.remove(lap);
}

void GlobalState::clearLapSelection()
{
    if (m_cursor.lapPositions.isEmpty())
        return;
    LapBatch batch(this);
    // A copy of the keys, so the loop does not depend on the map while laps are detached. Colours
    // are not returned one by one here; clearing the colour manager at the end releases them
    // together.
    QList<LapRef> const laps = m_cursor.lapPositions.keys();
    for (LapRef const& lap : laps) {
        detach(lap.data());
        lap->unsetColor();
    }
    m_cursor.lapPositions.clear();
    m_sortedLaps.clear();
    m_colorManager.clear();
}

void GlobalState::setSelectedLaps(LapSet const& laps)
{
    // The outer batch joins the clearing and the new selection into one step. Replacing {1, 2} by
    // {2, 3} gives one lapSelectionChanged, and listeners are not told of the empty selection in
    // between.
    LapBatch batch(this);
    clearLapSelection();
    selectLaps(laps);
}

QList<LapRef> GlobalState::getSelectedLaps()
{
    if (m_sortedLaps.isEmpty() && !m_cursor.lapPositions.isEmpty())
        m_sortedLaps = m_cursor.lapsInOrder();
    return m_sortedLaps;
}

QList<LapRef> GlobalState::getSelectedLaps(RunRef const& run)
{
    QList<LapRef> laps;
    for (LapRef const& lap : getSelectedLaps()) {
        if (lap->getRun() == run)
            laps.append(lap);
    }
    return laps;
}

LapSet GlobalState::getUnsortedSelectedLaps() const
{
    LapSet laps;
    laps.reserve(m_cursor.lapPositions.size());
    for (auto entry = m_cursor.lapPositions.constBegin(); entry != m_cursor.lapPositions.constEnd(); ++entry)
        laps.insert(entry.key());
    return laps;
}

// ---- the follow-up of every selection change ----

void GlobalState::handleRunSelectionChanged()
{
    m_sortedRuns.clear();
    resetPlayMode();
    // Skipped during a reset or a guest store adoption, where closing the runs would otherwise
    // overwrite the saved ids with an empty list.
    if (!m_resetting)
        JyxUserSettings::setLastSelectedRunIds(idsOf(getSelectedRuns()));
}

void GlobalState::handleLapSelectionChanged()
{
    m_sortedLaps.clear();
    resetPlayMode();
    if (!m_resetting)
        JyxUserSettings::setLastSelectedLapIds(idsOf(getSelectedLaps()));
    // The extra cursor may hold positions for laps that are no longer selected, so it is emptied
    // after every change of the set, and the signal goes out even if it was empty already.
    m_extraCursor = CursorPosition();
    emit extraCursorPositionChanged(m_extraCursor);
}

// ---- deletion ----

void GlobalState::deleteRuns(RunSet const& runs, QProgressDialog* progress)
{
    if (runs.isEmpty())
        return;
    if (!StatePrompts::confirmDeleteRuns(runs.size()))
        return;
    if (progress) {
        progress->setMinimum(0);
        progress->setMaximum(runs.size());
        progress->setValue(0);
    }
    RunBatch batch(this);
    for (RunRef const& run : inRunOrder(runs)) {
        // Deselecting comes before removal, so the run and its laps are detached from the monitor
        // and the laps' colours are returned before remove() changes the run.
        deselectRun(run);
        run->remove();
        if (progress) {
            progress->setValue(progress->value() + 1);
            // Cancelling takes effect between runs: the run in hand is finished, and those already
            // removed stay removed. Cancelled at 2 of 5, the other three keep their place in the
            // selection, and the batch still reports the two that left.
            if (progress->wasCanceled())
                break;
        }
    }
}

void GlobalState::deleteRun(RunRef const& run)
{
    deleteRuns(RunSet{run}, nullptr);
}

// ---- stepping ----

bool GlobalState::canSelectNextLap(RunRef const& run) const
{
    LapRef const last = run->getLastLap();
    // Stepping forward stops for the whole run once its last lap is selected. A run without laps,
    // or with none of them selected, answers true.
    return !last || !m_cursor.lapPositions.contains(last);
}

bool GlobalState::canSelectPreviousLap(RunRef const& run) const
{
    LapRef const first = run->getFirstLap();
    return !first || !m_cursor.lapPositions.contains(first);
}

bool GlobalState::canSelectNextLap() const
{
    return std::any_of(m_selectedRuns.cbegin(), m_selectedRuns.cend(),
                       [this](RunRef const& run) { return canSelectNextLap(run); });
}

bool GlobalState::canSelectPreviousLap() const
{
    return std::any_of(m_selectedRuns.cbegin(), m_selectedRuns.cend(),
                       [this](RunRef const& run) { return canSelectPreviousLap(run); });
}

void GlobalState::selectNextLaps()
{
    stepLaps(true);
}

void GlobalState::selectPreviousLaps()
{
    stepLaps(false);
}

// Moves the selected laps of each run together, so their spacing is kept. In a run of five laps, 2
// and 3 become 3 and 4, then 4 and 5; after that lap 5 is selected and both stay. Runs are judged
// separately, so one may stay while another moves.
void GlobalState::stepLaps(bool forward)
{
    LapBatch batch(this);
    LapSet next;
    QHash<LapRef, QColor> colours;
    QList<LapRef> const selected = m_cursor.lapPositions.keys();
    for (LapRef const& lap : selected) {
        RunRef const run = lap->getRun();
        bool const moves = run && (forward ? canSelectNextLap(run) : canSelectPreviousLap(run));
        LapRef target = moves ? (forward ? lap->getNextLap() : lap->getPreviousLap()) : lap;
        if (!target)
            target = lap;
        next.insert(target);
        colours.insert(target, lap->getColor());
        // All colours are returned in this first loop, before the second checks any out. Lap 2's
        // colour can then pass to lap 3 even though lap 3 was selected and had a colour of its
        // own.
        m_colorManager.returnColor(lap->getColor());
        detach(lap.data());
        lap->unsetColor();
    }
    // Until this line the map still holds the old selection, which canSelectNextLap and
    // canSelectPreviousLap read for each lap above. Clearing it earlier would make every run look
    // free to move.
    m_cursor.lapPositions.clear();
    for (LapRef const& lap : next) {
        lap->setColor(m_colorManager.checkoutColor(colours.value(lap)));
        attach(lap.data());
        m_cursor.lapPositions.insert(lap, DataPosition(0.0, 0.0));
    }
    m_sortedLaps.clear();
}

// ---- saved selection ----

void GlobalState::loadSessionSelection()
{
    if (!m_store)
        return;
    // Both lists are read before anything is selected, because the selection handlers save the
    // current selection over these same settings.
    QList<int> const runIds = JyxUserSettings::getLastSelectedRunIds();
    QList<int> const lapIds = JyxUserSettings::getLastSelectedLapIds();

    RunSet restoredRuns;
    for (int id : runIds) {
        RunRef const run = m_store->getRunById(id);
        if (run && !run->isRemoved())
            restoredRuns.insert(run);
    }
    selectRuns(restoredRuns);

    // Runs that own a restored lap but were not among the restored runs. With run 3 saved and a
    // saved lap belonging to run 7, run 7 is opened as well, after the lap batch has closed.
    RunSet furtherRuns;
    {
        LapBatch batch(this);
        clearLapSelection();
        LapSet restoredLaps;
        for (int id : lapIds) {
            LapRef const lap = m_store->getLapById(id);
            if (!lap || lap->isRemoved() || restoredLaps.contains(lap))
                continue;
            restoredLaps.insert(lap);
            RunRef const run = lap->getRun();
            if (run && !restoredRuns.contains(run))
                furtherRuns.insert(run);
        }
        selectLaps(restoredLaps);
    }
    if (!furtherRuns.isEmpty())
        selectRuns(furtherRuns);
}

// ---- reset after a change of user ----

void GlobalState::closeAllRunsAndLaps()
{
    RunBatch batch(this);
    // A copy, because deselectRun removes entries from m_selectedRuns during the loop.
    RunSet const runs = m_selectedRuns;
    for (RunRef const& run : runs)
        deselectRun(run);
    // Laps of runs that were not open are closed too: nothing of the previous user stays
    // coloured or monitored.
    clearLapSelection();
}

void GlobalState::reset()
{
    struct Flag
    {
        bool& flag;
        explicit Flag(bool& f)
            : flag(f)
        {
            flag = true;
        }
        ~Flag() { flag = false; }
    };
    {
        // The flag covers this block only. It is down again before stateReset is emitted, so a
        // selection made by a listener of that signal is saved as usual.
        Flag const resetting(m_resetting);
        closeAllRunsAndLaps();
        m_sortedLaps.clear();
        m_sortedRuns.clear();
        m_colorManager.clear();
        // The snapshots are not emptied when a batch ends, so they can still hold laps and runs of
        // the previous user.
        m_lapSnapshot.clear();
        m_lapColorSnapshot.clear();
        m_runSnapshot.clear();

        // Assigned straight to the members, without a signal for either; stateReset at the end is
        // the notice to read them again.
        m_colorScheme = JyxUserSettings::getColorScheme();
        m_gridVisibility = JyxUserSettings::getGridVisibility();
        JyxUserSettings::switchLanguage(JyxUserSettings::getLanguageLocale());
        // The scheme belongs to the previous user's channels.
        dropUnitScheme();

        // Only the per-lap positions are dropped; units and raw values stay. Without lap positions
        // at its ends, the selection range no longer counts as in use.
        m_cursor.lapPositions.clear();
        m_lastValidCursor.lapPositions.clear();
        m_extraCursor.lapPositions.clear();
        m_selectionStart.lapPositions.clear();
        m_selectionEnd.lapPositions.clear();
    }
    emit stateReset();
}

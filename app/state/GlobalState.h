#pragma once
// GlobalState: the one object through which every analysis view learns what the user looks at.
//
// It holds the current store, the selected (open) runs, the selected laps with one cursor
// position per lap, a second (extra) cursor, a selection range, the graph colour scheme, grid
// visibility and the play timer, and turns every change of these into one of its signals.
// There is one instance per process (instance()); it is never destroyed while the program runs.
//
// Selection changes come in batches: begin/endSelectingRuns and begin/endSelectingLaps nest,
// and the selection signals fire once, when the outermost batch closes, and only when the
// selected set really changed. A batch that ends with the same laps in other colours (the saved
// selection restored over itself) reports each recoloured lap as a colour change instead. Every
// selection operation opens its own batch, so a lone call is a batch of one. Batches are closed
// by scope guards, so an exception that passes through an operation leaves no batch open behind
// it.
//
// Its own handlers of runSelectionChanged and lapSelectionChanged are connected first (in the
// constructor), so a view's slot always finds the sorted caches dropped, the selection saved,
// play mode reset and the extra cursor cleared.
//
// The keys of the cursor's per-lap map are the selected laps; there is no other record of them.
// A selected lap stands at its start until a view places it; a lap that the view moving the
// cursor does not draw (the graphs draw the first 20 laps) has no position there: its entry's
// time is NaN, and whatever reads the cursor shows no value for it. The play timer leaves such a
// lap without a position until playback goes back to the start, which places every lap.
//
// A view that moves the cursor sets its unit, raw value and per-lap positions one call at a time;
// inside begin/endMovingCursor (they nest) those calls report their changes with one
// cursorPositionChanged when the outermost move ends, so every view follows a move once, not once
// per lap. Outside a move each call reports its own change.
//
// GlobalState monitors the current store, the selected runs and the selected laps; their changes
// arrive in objectChanged and become storeChanged, runChanged and lapChanged.
//
// GUI thread only; every listener runs inside the call that emits.

#include "state/CursorPosition.h"

#include "settings/ColorScheme.h"

#include "model/channels/ColorManager.h"
#include "model/entities/Lap.h"
#include "model/entities/ModelTypes.h"
#include "model/entities/Run.h"
#include "model/foundation/ChangeMonitor.h"
#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"
#include "model/values/Units.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QtGlobal>

class QProgressDialog;
class QTimer;


// Nanoseconds of one play frame: the play timer's interval and the cursor's advance per tick.
constexpr qint64 TD_PLAY_FRAME_PERIOD = 80000000;

class GlobalState : public QObject, public virtual ChangeMonitor
{
    Q_OBJECT

public:
    // The process-wide instance, created without parent on the first call.
    static GlobalState* instance();

    // A separate instance (tests build one per case; the program uses instance()).
    explicit GlobalState(QObject* parent = nullptr);
    ~GlobalState() override;

    // Store.
    StoreRef getStore() const { return m_store; }
    // Makes a store current and monitors it; emits nothing. Drops the cached unit scheme.
    void setStore(StoreRef const& store);
    // Detaches from the current store and forgets it (at shut-down, before the store closes).
    void closeStore();

    // Change monitor entry: store changes, run changes and lap changes (see the header comment).
    void objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value) override;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object);

    // Batches.
    void beginSelectingRuns();
    void endSelectingRuns();
    void beginSelectingLaps();
    void endSelectingLaps();

    // Run selection.
    void selectRun(RunRef const& run);
    void selectRuns(RunSet const& runs);
    // Deselects every selected lap of the run, then the run itself when it is selected.
    void deselectRun(RunRef const& run);
    // The selected runs, unordered (the set the selection is kept in).
    RunSet const& getSelectedRunSet() const { return m_selectedRuns; }
    // Sorted by track layout, then start.
    QList<RunRef> getSelectedRuns();
    bool isRunSelected(RunRef const& run) const { return m_selectedRuns.contains(run); }

    // Lap selection.
    void selectLap(LapRef const& lap);
    void selectLaps(LapSet const& laps);
    void deselectLap(LapRef const& lap);
    void clearLapSelection();
    void setSelectedLaps(LapSet const& laps);
    // Sorted by track layout name, then run start, then lap order.
    QList<LapRef> getSelectedLaps();
    QList<LapRef> getSelectedLaps(RunRef const& run);
    LapSet getUnsortedSelectedLaps() const;
    bool isLapSelected(LapRef const& lap) const { return m_cursor.lapPositions.contains(lap); }

    // Lap changes held back until the outermost lap batch ends, each (lap, field) once.
    void queueUpLapChanged(LapRef const& lap, Lap::Fields field);
    void emitLapsChanged();

    // Asks, then deselects and soft-removes the runs; progress may be null.
    void deleteRuns(RunSet const& runs, QProgressDialog* progress);
    void deleteRun(RunRef const& run);

    // Stepping.
    bool canSelectNextLap(RunRef const& run) const;
    bool canSelectPreviousLap(RunRef const& run) const;
    bool canSelectNextLap() const;
    bool canSelectPreviousLap() const;

    // Restores the runs and laps saved by the last selection changes.
    void loadSessionSelection();

    // Back to a clean start after a change of user (the store stays).
    void reset();
    bool isResetting() const { return m_resetting; }

    // Display options.
    ColorScheme getColorScheme() const { return m_colorScheme; }
    void setColorScheme(ColorScheme const& scheme);
    bool getGridVisibility() const { return m_gridVisibility; }
    void setGridVisibility(bool visible);
    bool isDeltaInverted() const;
    void setDeltaInverted(bool inverted);
    UnitScheme getUnitScheme();
    UnitScheme refreshUnitScheme();
    void setUnitScheme(UnitScheme scheme);
    Jyx::Mode getMode() const;
    void setMode(Jyx::Mode mode);

    // Cursors.
    CursorPosition getCursorPosition() const { return m_cursor; }
    CursorPosition getLastValidCursorPosition() const { return m_lastValidCursor; }
    void setLapCursorPosition(LapRef const& lap, DataPosition const& position);
    // Takes a selected lap's position away (a default DataPosition, NaN in both fields): the view
    // that moves the cursor does not place it. Nothing happens to a lap that is not selected or
    // has no position already, so a move pays for it once.
    void clearLapCursorPosition(LapRef const& lap);
    void setCursorPositionRawValue(double value);
    void setCursorPositionXUnit(Unit const* unit);
    void beginMovingCursor();
    void endMovingCursor();
    CursorPosition getExtraCursorPosition() const { return m_extraCursor; }
    void setExtraCursorPosition(CursorPosition const& position);
    // The graphs' x axis now shows `unit`: every position placed on an axis of the same kind in
    // another unit (a distance in metres when `unit` is yards) is re-expressed in it, the same
    // place in other numbers: the cursor, the last valid cursor, the extra cursor and both ends of
    // the selection range. Positions on another kind of axis (time) or without a unit stay; the
    // per-lap positions are times and stay too. Emits the signals of the positions that changed.
    void convertCursorsToXUnit(Unit const* unit);

    // Selection range (both ends empty when there is none).
    CursorPosition getSelectionStart() const { return m_selectionStart; }
    CursorPosition getSelectionEnd() const { return m_selectionEnd; }
    // True when both ends have a unit, lap positions and raw values that are numbers and differ.
    bool isSelectionRangeInUse() const;
    // Replaces both ends (default positions empty the range) and emits selectionRangeChanged.
    void setSelectionRange(CursorPosition const& start, CursorPosition const& end);

    // The lap colours in use (the colour dialog of a lap gives one back and checks one out).
    ColorManager* colorManager() { return &m_colorManager; }

    // Play mode.
    bool getPlayMode() const;
    void setPlayMode(bool play);
    void resetPlayMode();
    void syncPlayTimer(double seconds);

    // Offers to turn the guest store (in the data folder, the working folder) into the user's;
    // the question names the account by its handle.
    static void useGuestStoreForUser(QString const& userId, QString const& storeFileName, QString const& handle);

public slots:
    void selectNextLaps();
    void selectPreviousLaps();
    void beginSelection();
    void updateSelection(bool finished);
    // The cloud store switches to a user without a store file: offers the guest store when the
    // guest's file exists and the user's does not, naming the account by the store's handle.
    void handleSwitchingToMissingStore(QString const& userId, QString const& storeFileName);

signals:
    void storeChanged(StoreRef const& store);
    void modeChanged(Jyx::Mode mode);
    void runChanged(RunRef const& run, Run::Fields field);
    void runSelectionChanged();
    void lapChanged(LapRef const& lap, Lap::Fields field);
    void lapSelectionChanged();
    void trackSelectionChanged();
    void colorSchemeChanged(ColorScheme const& scheme);
    void gridVisibilityChanged(bool visible);
    void deltaInversionChanged(bool inverted);
    void cursorPositionChanged(CursorPosition const& position);
    void extraCursorPositionChanged(CursorPosition const& position);
    void selectionRangeChanged();
    void unitSchemeChanged(UnitScheme scheme);
    void playModeChanged(bool playMode);
    void playTimerTick(bool force);
    void stateReset();

private slots:
    void handleRunSelectionChanged();
    void handleLapSelectionChanged();
    void handlePlayTimerTimeout();

private:
    void handleRunChanged(RunRef const& run, Run::Fields field);
    void stepLaps(bool forward);
    void attach(JyxMonitorableObject* object);
    void detach(JyxMonitorableObject* object);
    // Forgets the cached unit scheme; the next getUnitScheme asks the store.
    static void dropUnitScheme();
    // Closes every open run and lap in one run batch; the caller has set m_resetting, so the
    // saved last selection is left as it was.
    void closeAllRunsAndLaps();
    // useGuestStoreForUser; with a state, its open runs and laps are closed before the guest's
    // store file is.
    static void adoptGuestStore(QString const& userId, QString const& storeFileName, QString const& handle, GlobalState* state);

    bool m_resetting = false;
    StoreRef m_store;
    RunSet m_selectedRuns;
    QList<RunRef> m_sortedRuns;
    QList<LapRef> m_sortedLaps;
    ColorManager m_colorManager;
    LapSet m_lapSnapshot;
    // The colours of the laps of m_lapSnapshot as the outermost lap batch opened.
    QHash<LapRef, QColor> m_lapColorSnapshot;
    RunSet m_runSnapshot;
    qint32 m_runBatchDepth = 0;
    qint32 m_lapBatchDepth = 0;
    QList<QPair<LapRef, Lap::Fields>> m_queuedLapChanges;
    // Reports a change of the cursor, at once or when the move ends.
    void cursorChanged();

    CursorPosition m_cursor;
    CursorPosition m_lastValidCursor;
    qint32 m_cursorMoveDepth = 0;
    bool m_cursorChangedInMove = false;
    QPointer<QTimer> m_playTimer;
    CursorPosition m_extraCursor;
    CursorPosition m_selectionStart;
    CursorPosition m_selectionEnd;
    bool m_gridVisibility = false;
    ColorScheme m_colorScheme;
};

Q_DECLARE_METATYPE(Jyx::Mode)
Q_DECLARE_METATYPE(UnitScheme)

#pragma once
// The sector times of one run: a row per lap (lap time and each sector), then the theoretical
// best, the rolling best and a last row with the gap of one selected lap to the best lap or the
// range of the selected (or all shown) laps.
//
// The table observes its run and every lap of it; each change queues one rebuild (a burst of
// changes gives one). A change of the selection rebuilds the last row only. Its host gives it
// the column count shared by all runs on screen (setSplitCount) and the run (setRun), and
// follows maximumWidthChanged / maximumHeightChanged: the table fixes its own size to its
// content and never scrolls.
//
// Columns only widen: a refresh fits each column to its content (plus a fifth) but keeps a
// wider width. It owns its items and its row header only.

#include "model/entities/Run.h"
#include "model/foundation/SimpleChangeMonitor.h"

#include <QBrush>
#include <QList>
#include <QPair>
#include <QTableWidget>

class QMenu;

struct SplitDifferenceRow
{
    qint64 lapTimeDifference = 0;
    QList<qint64> splitDifferences;
    bool isRange = false;
    QBrush foreground; // black unless HIDDEN_BRUSH
};

class RunSplitTimeAnalysisTable : public QTableWidget, public virtual SimpleChangeMonitor
{
    Q_OBJECT

public:
    static QColor const HIDDEN_COLOR;
    static QBrush const HIDDEN_BRUSH;
    static QColor const LAPTIME_COLOR;
    static QBrush const BEST_THEORETICAL_BRUSH;
    static QBrush const BEST_ROLLING_BRUSH;
    static QBrush const BEST_BOTH_BRUSH;

    explicit RunSplitTimeAnalysisTable(QWidget* parent = nullptr);
    ~RunSplitTimeAnalysisTable() override;

    void setRun(JyxReference<Run> const& run);
    JyxReference<Run> getRun() const { return run; }
    void setSplitCount(int count);
    void refreshDataLater();
    bool isRefreshPending() const { return refreshPending; }

    void setBestTheoreticalLapRow(QList<qint64> const& best);
    void setBestRollingLapRow(QList<LapSplitIndex> const& best);
    void setSplitDifferenceRow();
    SplitDifferenceRow calculateSplitDifferenceRow();

    QList<JyxReference<Lap>> highlightedLaps();
    QPair<JyxReference<Lap>, int> getCurrentSector() const;
    bool isReadOnly() const;

    // The context menu for a position of the viewport, as onCustomContextMenuRequested opens it
    // (the row under the position joins the selection first); null when no menu opens. The
    // caller owns the menu.
    QMenu* createContextMenu(QPoint const& position);

    using SimpleChangeMonitor::objectChanged;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

signals:
    void maximumHeightChanged();
    void maximumWidthChanged();

public slots:
    void onItemSelectionChanged();
    void onCustomContextMenuRequested(QPoint const& position);
    void onActionMissedSplitTriggered();
    void onActionRemovePreviousSplitTriggered();
    void onActionRemoveNextSplitTriggered();
    void resetMaxWidth();
    void resetMaxHeight();
    void hideLaps();
    void showLaps();
    void refreshData();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void addMonitors();
    void removeMonitors();
    void setColumnHeaders();
    int contentWidth() const;
    int contentHeight() const;

    JyxReference<Run> run;
    QList<JyxReference<Lap>> laps;
    bool refreshPending = false;
};

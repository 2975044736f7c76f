#pragma once
// CreateTrackAndSetSplitsDialog: "Create splits?", offered after an import for the imported runs
// that have no track layout, a single lap and good enough GPS. One row per run with a "Create
// Track" button: it gives the run a new GPS layout ("Unknown GPS Track") when it has none, opens
// the set splits dialog on it and, once the points are confirmed, recomputes the laps of that run
// and of every listed run without a layout driven within 10 km of it, which get the layout too.
// A row then shows its run's layout name with a tick.
//
// Giving up (a cancelled progress or set splits dialog) takes back what the button did: the run
// loses the layout it was given, and the new layout and track are removed, so the row keeps its
// button and a later try starts afresh.
//
// While runs are recomputed the dialog processes pending events after each one, so the rows
// repaint; every row then shows its layout or "Processing..." with its button disabled, so no
// second "Create Track" can start. GUI thread only.

#include "model/entities/Run.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/ChangeMonitor.h"
#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"

#include <QDialog>
#include <QWidget>

class Ui_CreateTrackAndSetSplitsDialog;
class Ui_CreateTrackAndSetSplitsRow;

class CreateTrackAndSetSplitsRow : public QWidget, public virtual ChangeMonitor
{
    Q_OBJECT

public:
    CreateTrackAndSetSplitsRow(JyxReference<Run> const& run, QWidget* parent);
    ~CreateTrackAndSetSplitsRow() override;

    void objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value) override;

    JyxReference<Run> getRun() const { return run; }
    Ui_CreateTrackAndSetSplitsRow* form() const { return ui; }

signals:
    void createTrack(RunRef run);

public slots:
    void handleBeginProcessing();
    void handleFinishedProcessingRun(RunRef run);
    void handleFinishedProcessing();
    void refreshTrackLabel();
    void on_buttonCreateTrack_clicked();

private:
    Ui_CreateTrackAndSetSplitsRow* ui;
    JyxReference<Run> run;
};

class CreateTrackAndSetSplitsDialog : public QDialog
{
    Q_OBJECT

public:
    // Runs nearer than this (metres between GPS midpoints) take the new layout too.
    static constexpr double NEARBY_DISTANCE = 10000.0;

    CreateTrackAndSetSplitsDialog(JyxReference<Store> const& store, RunList const& runs, QWidget* parent);
    ~CreateTrackAndSetSplitsDialog() override;

    Ui_CreateTrackAndSetSplitsDialog* form() const { return ui; }
    CreateTrackAndSetSplitsRow* row(int index) const;

signals:
    void beginProcessing();
    void finishProcessingRun(RunRef run);
    void finishProcessing();

public slots:
    void handleCreateTrack(RunRef run);

private:
    Ui_CreateTrackAndSetSplitsDialog* ui;
    JyxReference<Store> store;
    RunList runs;
};

#pragma once
// SetSplitsDialog: the modal "Set Splits" dialog in which the GPS split points of one track layout
// are edited on a lap trace. The left side names the track, offers the layout's runs whose GPS is
// good enough and lists the start, the splits and the finish with their distances on the current
// trace; the right side holds the LapTraceWidget, on whose speed plot points are added and
// removed. OK writes the points into the layout (before the dialog closes); Cancel writes nothing.
//
// Openers: create it with the store and the opener as parent, call setTrackLayout() and drop the
// dialog without showing it when that returns false (the user cancelled a progress dialog),
// optionally setTrackName(), then run it modally (TrackPrompts::runSetSplitsDialog). An opener that
// wants to know whether the points changed compares TrackLayout::getSplitPoints() before and after.
//
// The list mirrors the last distances the trace widget reported: n points make n + 1 rows (Start,
// Split 1 ... Split n - 1, Finish); a burst of reports relabels the list once. GUI thread only.

#include "model/entities/Run.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"
#include "model/values/ValueFormatter.h"

#include <QDialog>
#include <QList>

class LapTraceWidget;
class QAbstractButton;
class QAction;
class QToolBar;
class Ui_SetSplitsDialog;
class Unit;

class SetSplitsDialog : public QDialog
{
    Q_OBJECT

public:
    // Item-data role of the run combo's items (a RunRef).
    static constexpr int RUN_ROLE = 263;
    // The run combo is as wide as its longest run, up to this many characters.
    static constexpr int MAXIMUM_RUN_TEXT = 40;

    SetSplitsDialog(JyxReference<Store> const& store, QWidget* parent);
    ~SetSplitsDialog() override;

    // Loads the layout: the runs on offer and the best run's trace. False only when the user
    // cancelled a progress dialog.
    bool setTrackLayout(JyxReference<TrackLayout> const& layout);
    // Shows the name above the runs, on as many lines as it needs; an empty name hides the label.
    void setTrackName(QString const& name);

    // For the openers and the tests.
    Ui_SetSplitsDialog* form() const { return ui; }
    LapTraceWidget* lapTrace() const;
    QAction* deleteAction() const { return actionDelete; }
    JyxReference<TrackLayout> getTrackLayout() const { return trackLayout; }

public slots:
    void handleDeleteSplit();
    void handleRunChosen(RunRef run);
    void on_buttonBox_clicked(QAbstractButton* button);
    void on_lapTrace_splitDistancesChanged(QList<double> splitDistances);
    void on_lapTrace_splitPointHovered(int index);
    void listSelectionChanged();
    void on_comboSelectedRun_currentIndexChanged(int index);
    void setTraceVisibility(bool visible);
    Q_INVOKABLE void refreshSplitLabels();

private:
    void updateSplitDistances(QList<double> const& distances);
    void invalidateSplitDistances();
    void refreshSplitLabelsLater();
    void refreshRemoveButton();
    // The display unit of the store's distance channel with the lowest id; metres without one.
    Unit const* distanceUnit() const;
    // The dialog's width with a left side of that width beside the trace.
    int dialogWidthFor(int leftSide) const;
    // The widest the left side grows for the track name.
    int widestLeftSide() const;
    // Before the dialog shows, widens it to the runs on offer and the track name's longest word.
    void widenLeftSide();

    Ui_SetSplitsDialog* ui;
    JyxReference<TrackLayout> trackLayout;
    JyxReference<ValueFormatter> distanceFormat;
    QToolBar* toolbar = nullptr;
    QAction* actionDelete = nullptr;
    JyxReference<Store> store;
    bool labelsPending = false;
};

#pragma once
// LapModel: the laps of one or more runs as a table, in one of three views.
//
// Summary view (0): lap name, lap time and, once some lap carries a tag, the tags. Full view (1):
// name, colour, time, tags and hidden flag; the only view that accepts edits (colour and hidden
// flag). Just-time view (2): one column whose texts and colour swatch travel in the roles of
// ListViewWithLeftAndRightText. Rows are the runs' laps, run after run, in run start order.
// Hidden laps are grey in the summary and just-time views (the full view greys removed laps too).
//
// Laps are named "Out", "In" or by their number in the run, padded on the left with figure
// spaces to the digit count of the list's lap count; with two or more runs a lap is named
// "<run position>-<number>".
//
// The model watches its runs and laps: a changed lap list resets it, another lap change repaints
// the lap's row. The runs' best laps (hidden laps excluded) and the laps' numbers are worked
// out once per change and kept, so painting does not search every run for each cell; colour
// swatches are drawn once per colour. The summary view announces the tag
// column as it comes and goes. GUI thread only.

#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/SimpleChangeMonitor.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QSet>

class LapModel : public QAbstractTableModel, public virtual SimpleChangeMonitor
{
    Q_OBJECT

public:
    enum View : int {
        SUMMARY_VIEW = 0,
        FULL_VIEW = 1,
        JUST_TIME_VIEW = 2,
    };
    enum Roles : int {
        LapRole = Qt::UserRole + 3,
        RightTextRole = Qt::UserRole + 16,
        RightIconRole = Qt::UserRole + 17,
        LeftTextRole = Qt::UserRole + 18,
    };

    LapModel(QObject* parent, int view);
    ~LapModel() override;

    void setRuns(RunList const& runs);
    void clearRuns(bool reset);
    LapList getLapsFromRuns(RunList const& runs) const;

    RunList const& getRuns() const { return runs; }
    LapList const& getLaps() const { return laps; }
    int getView() const { return view; }

    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    int columnCount(QModelIndex const& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    bool setData(QModelIndex const& index, QVariant const& value, int role = Qt::EditRole) override;

    QString getLapNumberString(JyxReference<Lap> const& lap) const;

    using SimpleChangeMonitor::objectChanged;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

private:
    QVariant getSummaryData(QModelIndex const& index, int role) const;
    QVariant getFullData(QModelIndex const& index, int role) const;
    QVariant getJustTimeData(QModelIndex const& index, int role) const;
    bool isBestLap(JyxReference<Lap> const& lap) const;
    QString lapTimeText(JyxReference<Lap> const& lap) const;
    // Works out the best laps and the lap numbers again; the rows whose look changed by it.
    QList<int> refreshCaches();
    bool lapsHaveTags() const;
    // Brings the summary view's tag column in line with the laps, announcing the change.
    void updateTagColumn();

    RunList runs;
    LapList laps;
    int const view;
    QSet<Lap const*> bestLaps;
    QHash<Lap const*, int> lapNumbers;
    mutable QHash<qint64, QIcon> swatches;
    bool tagColumn = false;
};

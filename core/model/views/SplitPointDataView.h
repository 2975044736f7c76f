#pragma once
// One lap of a candidate split-point layout: the stretch of a run view from one pass of the
// start/finish point to the next, shifted to start at 0, whose segments are the sectors between
// the passes of the candidate points. Used while split points are placed on a trace, before
// any lap of the run is recalculated. Every call scans the run's trace again; nothing is kept.

#include "model/values/Location2D.h"
#include "model/entities/Run.h"
#include "model/views/SubsetDataView.h"

#include <QList>

class SplitPointDataView : public SubsetDataView
{
public:
    // The subset (view, resetAtStart, startX, endX), searched for the points (element 0 is the
    // start/finish point) on the run's trace.
    SplitPointDataView(LocationList const& points, JyxReference<DataView> const& view, JyxReference<Run> const& run,
        double startX, double endX, bool resetAtStart);
    ~SplitPointDataView() override;

    // With the flag, getFullXSegments(); without it, a sector whose closing pass is missing is
    // joined to the sector after it.
    QList<XSegment> getXSegments(bool full) override;

    // Run times (ns) of the passes of the points within the stretch (one second of margin on
    // either side), one per point plus usually the closing start/finish pass; TD_INVALID for a
    // pass that was not found. Empty without points.
    QList<qint64> getTriggerTimes();
    // One segment per sector; a missing pass leaves a NaN end (and a NaN start after it).
    QList<XSegment> getFullXSegments();

private:
    LocationList m_points;
    JyxReference<Run> m_run;
};

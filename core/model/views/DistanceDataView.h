#pragma once
// A time-based view placed over the distance driven: x is metres since the source's first x,
// from the time/distance conversion of the run the data belongs to; the values stay the
// source's. The source's x must be seconds since its first x (a lap view, or a run view from
// 0), and its getTimeForX the matching run time.
//
// The start time and distance are taken once, at construction. The conversions go through the
// run's own (which look its distance channel up each time), or, when the view is given the run's
// distance series, through that series, read as it is at each call. The view watches its run:
// once the run is removed the view lets go of it, every distance becomes 0 and there are no
// segments. GUI thread only.

#include "model/entities/Run.h"
#include "model/foundation/SimpleChangeMonitor.h"
#include "model/views/TransformingXAxisDataView.h"

#include <QHash>

class Unit;

// The distance series of runs (the view of the distance channel's series that the run's
// conversions read), looked up once per run for a batch of distance views built together, e.g.
// one rebuild of a layout. A series that changes shows at once; another distance channel (a
// changed preference, a series added or removed) needs a new batch.
class DistanceSeries
{
public:
    // Null when the run has no distance series.
    JyxReference<DataView> of(JyxReference<Run> const& run);

private:
    QHash<JyxReference<Run>, JyxReference<DataView>> m_series;
};

class DistanceDataView : public virtual TransformingXAxisDataView, public virtual SimpleChangeMonitor
{
public:
    // `distanceSeries`: the run's, from DistanceSeries; null converts through the run.
    DistanceDataView(JyxReference<DataView> const& view, JyxReference<Run> const& run, Unit const* displayUnit,
        JyxReference<DataView> const& distanceSeries = JyxReference<DataView>::null);
    ~DistanceDataView() override;

    double getMinX() const override;
    QString getXLabel() override;
    // Metres.
    Unit const* getXUnit() override;
    Unit const* getDisplayXUnit() override;
    // The source's segments with their ends in metres, names unchanged; empty once the run is
    // gone.
    QList<XSegment> getXSegments(bool flag) override;
    // Distance to source x, and back; NaN passes through, 0 once the run is gone.
    double getOriginalX(double distance) const override;
    double getNewX(double x) const override;

    using SimpleChangeMonitor::objectChanged;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

    JyxReference<Run> getRun() const { return m_run; }

private:
    double timeToDistance(double seconds) const;
    double distanceToTime(double distance) const;

    JyxReference<Run> m_run;
    JyxReference<DataView> m_distanceSeries;
    double m_startTime = 0.0; // s
    double m_startDistance = 0.0; // m
    Unit const* m_displayUnit = nullptr;
};

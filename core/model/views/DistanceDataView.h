#pragma once
// A time-based view placed over the distance driven: x is metres since the source's first x,
// from the time/distance conversion of the run the data belongs to; the values stay the
// source's. The source's x must be seconds since its first x (a lap view, or a run view from
// 0), and its getTimeForX the matching run time.
//
// The start time and distance are taken once, at construction. The view watches its run: once
// the run is removed the view lets go of it, every distance becomes 0 and there are no segments.
// GUI thread only.

#include "model/entities/Run.h"
#include "model/foundation/SimpleChangeMonitor.h"
#include "model/views/TransformingXAxisDataView.h"

class Unit;

class DistanceDataView : public virtual TransformingXAxisDataView, public virtual SimpleChangeMonitor
{
public:
    DistanceDataView(JyxReference<DataView> const& view, JyxReference<Run> const& run, Unit const* displayUnit);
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
    JyxReference<Run> m_run;
    double m_startTime = 0.0; // s
    double m_startDistance = 0.0; // m
    Unit const* m_displayUnit = nullptr;
};

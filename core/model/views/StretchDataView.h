#pragma once
// Moves the x axis of a view piecewise linearly through a list of stretch
// points (source x, stretched x), so that chosen positions of several laps land
// on common positions: x between two points is scaled linearly, x before the
// first or after the last point is shifted by that point's offset. The values
// are the source's unchanged.
//
// The points are kept in two ordered maps built once at construction, one per
// direction; a later point with the same key replaces an earlier one, and
// points that are not numbers are left out (they have no place in an ordered
// map). Both maps are thus strictly ordered by key and no step divides by a
// zero span.
//
// The static operations choose the points for every view of a DataViewMap:
// stretch every view from 0 to its end onto the largest end in the map, or move
// every view's sector ends onto the largest end of that sector in the map.

#include "model/views/DataViewMap.h"
#include "model/views/TransformingXAxisDataView.h"

#include <QList>
#include <QMap>
#include <QPair>

class Channel;
class Lap;

class StretchDataView : public virtual TransformingXAxisDataView
{
public:
    using StretchPoints = QList<QPair<double, double>>;
    using StretchPointMap = QMap<QPair<JyxReference<Lap>, JyxReference<Channel>>, StretchPoints>;

    StretchDataView(JyxReference<DataView> const& view, StretchPoints const& points);
    ~StretchDataView() override;

    double getOriginalX(double x) const override;
    double getNewX(double x) const override;
    // The source's segments with their bounds stretched, names unchanged.
    QList<XSegment> getXSegments(bool flag) override;

    // x mapped through the points (key: from, value: to), see above; x itself
    // when there are no points or x is NaN.
    static double stretchX(double x, QMap<double, double> const& points);

    // For every view of the map: [(0, 0), (its maximum x, the largest maximum x
    // of the map)].
    static StretchPointMap getMaxStretchPoints(DataViewMap const& map);
    // For every view of the map: (0, 0), then for each of its segments i
    // (getXSegments(false)) (its end, the largest end of segment i in the map).
    static StretchPointMap getSegmentStretchPoints(DataViewMap const& map);
    // Replaces every view of the map that has a point list by a stretch view of
    // it; returns the modified map.
    static DataViewMap stretchViewsTo(StretchPointMap const& points, DataViewMap& map);
    static DataViewMap stretchViewsToMax(DataViewMap& map);
    static DataViewMap stretchViewsToSegments(DataViewMap& map);

    QMap<double, double> const& getForwardPoints() const { return forward; }
    QMap<double, double> const& getBackwardPoints() const { return backward; }

private:
    QMap<double, double> forward;
    QMap<double, double> backward;
};

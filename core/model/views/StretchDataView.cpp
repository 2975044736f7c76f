/*
 * Moves a view's x axis through two ordered maps, one per direction, which the constructor fills
 * from the same list of points. getNewX reads the forward map and getOriginalX the backward one,
 * and both leave the arithmetic to stretchX. The static functions work in two steps: the first
 * walks the whole DataViewMap to choose a point list for each view, the second replaces the views
 * by stretched ones. The choice has to be finished before the replacement starts, since it reads
 * the ends of the views as they stand in the map.
 */
#include "model/views/StretchDataView.h"

#include "model/channels/Channel.h"
#include "model/entities/Lap.h"

#include <cmath>
#include <limits>

StretchDataView::StretchDataView(JyxReference<DataView> const& view, StretchPoints const& points)
    : TransformingXAxisDataView(view)
{
    // A point with NaN on either side is dropped from both maps, so a sector with a missed end
    // adds no fixed position and the stretch runs straight on to the next usable point.
    for (QPair<double, double> const& point : points) {
        if (std::isnan(point.first) || std::isnan(point.second))
            continue;
        forward.insert(point.first, point.second);
        backward.insert(point.second, point.first);
    }
}

StretchDataView::~StretchDataView() = default;

double StretchDataView::getOriginalX(double x) const
{
    return stretchX(x, backward);
}

double StretchDataView::getNewX(double x) const
{
    return stretchX(x, forward);
}

QList<DataView::XSegment> StretchDataView::getXSegments(bool flag)
{
    QList<XSegment> result;
    // NaN bounds pass through stretchX unchanged, so a segment with a missing end stays in the
    // list and keeps its index.
    for (XSegment const& segment : getOriginalDataView()->getXSegments(flag))
        result.append(XSegment(
            stretchX(segment.startX, forward), stretchX(segment.endX, forward), segment.name, segment.shortName));
    return result;
}

double StretchDataView::stretchX(double x, QMap<double, double> const& points)
{
    if (points.isEmpty() || std::isnan(x))
        return x;
    // upperBound gives the first point strictly above x, so an x exactly on a point counts from
    // that point and lands on its target. With points (0, 0), (10, 12), (20, 20), x = 5 gives 6, x
    // = 15 gives 12 + 5 * 8 / 10 = 16, and x = 25 lies past the last point and keeps that point's
    // offset of 0.
    auto next = points.upperBound(x);
    if (next == points.constBegin())
        return x + (next.value() - next.key());
    if (next == points.constEnd()) {
        auto const last = std::prev(next);
        return x + (last.value() - last.key());
    }
    auto const previous = std::prev(next);
    if (next.key() == previous.key())
        return x;
    return previous.value() + (x - previous.key()) * (next.value() - previous.value()) / (next.key() - previous.key());
}

StretchDataView::StretchPointMap StretchDataView::getMaxStretchPoints(DataViewMap const& map)
{
    StretchPointMap result;
    double largest = std::numeric_limits<double>::min();
    QList<QPair<QPair<JyxReference<Lap>, JyxReference<Channel>>, double>> ends;
    for (JyxReference<Channel> const& channel : map.getChannels()) {
        for (JyxReference<Lap> const& lap : map.getLaps()) {
            JyxReference<DataView> const view = map.getView(lap, channel);
            if (!view)
                continue;
            double const end = view->getMaxX();
            if (end > largest)
                largest = end;
            ends.append(qMakePair(qMakePair(lap, channel), end));
        }
    }
    // The lists are built in a second pass because the largest end is known only after the last
    // view. With ends 80 and 100 the shorter view gets (0, 0), (80, 100), which puts its x = 40 at
    // 50.
    for (auto const& end : ends)
        result.insert(end.first, StretchPoints{qMakePair(0.0, 0.0), qMakePair(end.second, largest)});
    return result;
}

StretchDataView::StretchPointMap StretchDataView::getSegmentStretchPoints(DataViewMap const& map)
{
    QList<double> largestEnds;
    QList<QPair<QPair<JyxReference<Lap>, JyxReference<Channel>>, QList<XSegment>>> segmentsByKey;
    for (JyxReference<Channel> const& channel : map.getChannels()) {
        for (JyxReference<Lap> const& lap : map.getLaps()) {
            JyxReference<DataView> const view = map.getView(lap, channel);
            if (!view)
                continue;
            QList<XSegment> const segments = view->getXSegments(false);
            // Sectors are matched by index alone, and a view with fewer segments simply
            // contributes to fewer entries. Ends 30, 62 and 32, 60 give the common ends 32, 62.
            for (int i = 0; i < segments.size(); ++i) {
                if (i >= largestEnds.size())
                    largestEnds.append(segments[i].endX);
                else if (segments[i].endX > largestEnds[i] || std::isnan(largestEnds[i]))
                    // A NaN end (a missed split) never becomes the common end, also when
                    // its lap happens to be walked first.
                    largestEnds[i] = segments[i].endX;
            }
            segmentsByKey.append(qMakePair(qMakePair(lap, channel), segments));
        }
    }
    StretchPointMap result;
    for (auto const& entry : segmentsByKey) {
        StretchPoints points{qMakePair(0.0, 0.0)};
        for (int i = 0; i < entry.second.size(); ++i)
            points.append(qMakePair(entry.second[i].endX, largestEnds[i]));
        result.insert(entry.first, points);
    }
    return result;
}

DataViewMap StretchDataView::stretchViewsTo(StretchPointMap const& points, DataViewMap& map)
{
    // The loop walks the point lists and not the map, so replacing entries in the map does not
    // disturb it. A second call would wrap the stretched views once more.
    for (auto it = points.constBegin(); it != points.constEnd(); ++it) {
        JyxReference<DataView> const view = map.getView(it.key().first, it.key().second);
        if (view)
            map.insert(it.key().first, it.key().second, JyxReference<DataView>(new StretchDataView(view, it.value())));
    }
    return map;
}

DataViewMap StretchDataView::stretchViewsToMax(DataViewMap& map)
{
    return stretchViewsTo(getMaxStretchPoints(map), map);
}

DataViewMap StretchDataView::stretchViewsToSegments(DataViewMap& map)
{
    return stretchViewsTo(getSegmentStretchPoints(map), map);
}

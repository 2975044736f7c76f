/*
 * Cuts one lap of a run into splits at a list of track points. The run's factory method at the end
 * finds the lap's time range and wraps the channel's view in it. The view looks up when each point
 * was passed, turns these times into x and builds segments between them. Points that were not
 * found leave NaN ends in the full list, which the joined list bridges.
 */
#include "model/views/SplitPointDataView.h"

#include "model/foundation/TimeConstants.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

QString splitName(int number)
{
    return QCoreApplication::translate("QObject", "Split %0").arg(number);
}

QString splitShortName(int number)
{
    return QCoreApplication::translate("QObject", "S%0", "S for split").arg(number);
}

} // namespace

SplitPointDataView::SplitPointDataView(LocationList const& points, JyxReference<DataView> const& view,
    JyxReference<Run> const& run, double startX, double endX, bool resetAtStart)
    : SubsetDataView(view, resetAtStart, startX, endX)
    , m_points(points)
    , m_run(run)
{
}

SplitPointDataView::~SplitPointDataView() = default;

// Returns one entry per point in list order, TD_INVALID where none was found, then usually the
// closing pass. Empty without points, run or valid time range.
QList<qint64> SplitPointDataView::getTriggerTimes()
{
    QList<qint64> triggers;
    if (m_points.isEmpty() || !m_run)
        return triggers;
    qint64 const first = getTimeForX(getMinX());
    qint64 const last = getTimeForX(getMaxX());
    if (first == TD_INVALID || last == TD_INVALID)
        return triggers;
    // A second of slack at both ends admits passes that fall just outside the stretch.
    qint64 const low = std::max<qint64>(0, first - TD_ONE_SECOND);
    qint64 const high = last + TD_ONE_SECOND;

    qint64 from = low;
    for (int i = 0; i < m_points.size(); ++i) {
        qint64 t = m_run->getTimeAt(m_points.at(i), from, 0);
        if (t != TD_INVALID && t < from)
            t = m_run->getTimeAt(m_points.at(i), from, 1);
        // A start/finish pass in the last seconds of the stretch belongs to the next lap.
        if (t == TD_INVALID || t >= high || (i == 0 && high - t < MINIMUM_GPS_SPLIT_TIMEOUT)) {
            // The placeholder keeps indexes aligned with the points; from stays put, so the next
            // point is searched from the same time.
            triggers.append(TD_INVALID);
        } else {
            triggers.append(t);
            from = t + MINIMUM_GPS_SPLIT_TIMEOUT;
        }
    }
    // No point was found. Starting from the middle keeps the opening pass from being taken as the
    // closing one.
    if (std::abs(from - low) < MINIMUM_GPS_SPLIT_TIMEOUT)
        from = (low + high) / 2;

    // The closing start/finish pass.
    qint64 end = m_run->getTimeAt(m_points.first(), from, 0);
    if (end != TD_INVALID && end <= from)
        end = m_run->getTimeAt(m_points.first(), from, 1);
    if (end != TD_INVALID && end < from)
        return triggers;
    triggers.append(end == TD_INVALID || end >= high ? TD_INVALID : end);
    return triggers;
}

QList<DataView::XSegment> SplitPointDataView::getFullXSegments()
{
    if (m_points.isEmpty())
        return SubsetDataView::getXSegments(true);
    QList<XSegment> segments;
    QList<qint64> const triggers = getTriggerTimes();
    double previousEnd = getMinX();
    double const maxX = getMaxX();
    // Entry 0 is skipped because the first segment starts at the view's minimum x. Three points
    // and a closing entry give three segments.
    for (int i = 1; i < triggers.size(); ++i) {
        double end = 0.0;
        if (triggers.at(i) == TD_INVALID)
            end = i == triggers.size() - 1 ? maxX : std::nan("");
        else
            end = getXForTime(triggers.at(i));
        segments.append(XSegment(previousEnd, end, splitName(i - 1), splitShortName(i - 1)));
        previousEnd = end;
    }
    return segments;
}

QList<DataView::XSegment> SplitPointDataView::getXSegments(bool full)
{
    QList<XSegment> const segments = getFullXSegments();
    if (full)
        return segments;
    // Ends 20, NaN, 60 from a start of 0 become 0 to 20 and 20 to 60, renumbered without a hole.
    QList<XSegment> joined;
    if (segments.isEmpty())
        return joined;
    double start = segments.first().startX;
    for (XSegment const& segment : segments) {
        if (!std::isnan(segment.startX))
            start = segment.startX;
        if (!std::isnan(segment.endX)) {
            int const number = joined.size();
            joined.append(XSegment(start, segment.endX, splitName(number), splitShortName(number)));
        }
    }
    return joined;
}

JyxReference<DataView> Run::getSplitPointDataView(LocationList const& points, int lap,
    JyxReference<Channel> const& channel, QColor const& color, bool resetAtStart, bool smoothed, bool withDisplayBounds)
{
    if (points.isEmpty() || lap < 0)
        return JyxReference<DataView>::null;
    // Lap 0 runs from time 0 to the first pass; lap 2 starts at pass index 1, counted from 0.
    qint64 const start = lap == 0 ? 0 : getTimeAt(points.first(), 0, lap - 1);
    if (start == TD_INVALID)
        return JyxReference<DataView>::null;
    qint64 end = lap == 0 ? getTimeAt(points.first(), 0, 0) : getTimeAt(points.first(), start, 1);
    if (end == start)
        return JyxReference<DataView>::null;
    // A lap without a closing pass extends to the end of the run.
    if (end == TD_INVALID)
        end = getRunTime();
    JyxReference<DataView> const source = getDataView(channel, color, false, smoothed, withDisplayBounds);
    if (!source)
        return JyxReference<DataView>::null;
    return JyxReference<DataView>(new SplitPointDataView(points, source, JyxReference<Run>(this),
        double(start) / double(TD_ONE_SECOND), double(end) / double(TD_ONE_SECOND), resetAtStart));
}

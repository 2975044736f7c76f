/*
 * Converts between a view's own x in seconds and metres driven since its start, by way of absolute
 * run time. The constructor fixes the start time and start distance, and both conversions offset
 * by them. Each conversion reads either the supplied distance series or the run itself, and the
 * run's removal notice switches the view to its empty state.
 */
#include "model/views/DistanceDataView.h"

#include "model/channels/Channel.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Units.h"

#include <QCoreApplication>

#include <cmath>

JyxReference<DataView> DistanceSeries::of(JyxReference<Run> const& run)
{
    if (!run)
        return JyxReference<DataView>::null;
    auto found = m_series.constFind(run);
    // A null result is stored as well, so a run without a distance channel is looked up just once.
    if (found == m_series.cend()) {
        JyxReference<Channel> const channel = run->getDistanceChannel();
        found = m_series.insert(
            run, channel ? run->getDataView(channel, QColor(), false, false, false) : JyxReference<DataView>::null);
    }
    return found.value();
}

DistanceDataView::DistanceDataView(JyxReference<DataView> const& view, JyxReference<Run> const& run,
    Unit const* displayUnit, JyxReference<DataView> const& distanceSeries)
    : TransformingXAxisDataView(view)
    , m_run(run)
    , m_distanceSeries(distanceSeries)
    , m_displayUnit(displayUnit)
{
    if (source) {
        // An invalid start is kept as NaN rather than zero, so getOriginalX gives NaN instead of a
        // plausible but wrong x.
        qint64 const start = source->getTimeForX(source->getMinX());
        m_startTime = start == TD_INVALID ? std::nan("") : double(start) / double(TD_ONE_SECOND);
    }
    if (m_run) {
        // Needs m_startTime and m_distanceSeries already set, since timeToDistance reads both.
        m_startDistance = timeToDistance(m_startTime);
        m_run->addMonitor(this);
    }
}

DistanceDataView::~DistanceDataView()
{
    // After a removal m_run is null and the monitor already taken off, so it is not taken off
    // twice.
    if (m_run)
        m_run->removeMonitor(this);
}

double DistanceDataView::getMinX() const
{
    return 0.0;
}

QString DistanceDataView::getXLabel()
{
    return QCoreApplication::translate("QObject", "Distance");
}

Unit const* DistanceDataView::getXUnit()
{
    return Unit::getSpecificUnit(Unit::METERS);
}

Unit const* DistanceDataView::getDisplayXUnit()
{
    return m_displayUnit;
}

QList<DataView::XSegment> DistanceDataView::getXSegments(bool flag)
{
    QList<XSegment> segments;
    if (!m_run || !source)
        return segments;
    for (XSegment segment : source->getXSegments(flag)) {
        segment.startX = getNewX(segment.startX);
        segment.endX = getNewX(segment.endX);
        segments.append(segment);
    }
    return segments;
}

double DistanceDataView::getNewX(double x) const
{
    if (!m_run)
        return 0.0;
    if (std::isnan(x))
        return x;
    qint64 const time = source ? source->getTimeForX(x) : TD_INVALID;
    if (time == TD_INVALID)
        return std::nan("");
    // If the source starts at 100 s into the run, at 4000 m, and x = 10 means 110 s, at 4500 m,
    // the result is 500.
    return timeToDistance(double(time) / double(TD_ONE_SECOND)) - m_startDistance;
}

double DistanceDataView::getOriginalX(double distance) const
{
    if (!m_run)
        return 0.0;
    if (std::isnan(distance))
        return distance;
    // The reverse path: 500 + 4000 = 4500 m, reached at 110 s, minus the 100 s start gives x = 10.
    return distanceToTime(distance + m_startDistance) - m_startTime;
}

double DistanceDataView::timeToDistance(double seconds) const
{
    // Both ends of the interval are the same, which asks for the value at one instant.
    if (m_distanceSeries)
        return m_distanceSeries->getValue(seconds, seconds);
    // Dereferences the run unchecked; callers test m_run first.
    return m_run->timeToDistance(seconds);
}

double DistanceDataView::distanceToTime(double distance) const
{
    if (m_distanceSeries)
        return Run::distanceToTime(distance, m_distanceSeries);
    return m_run->distanceToTime(distance);
}

void DistanceDataView::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    // Compares object identity through the common base pointer, and ignores changes of the run
    // other than its removal.
    if (!m_run || object.data() != static_cast<JyxMonitorableObject*>(m_run.data()) || !m_run->isRemoved())
        return;
    // Unregister while m_run still holds the run; clearing it first would leave nothing to call.
    m_run->removeMonitor(this);
    m_run = JyxReference<Run>::null;
    m_distanceSeries = JyxReference<DataView>::null;
}

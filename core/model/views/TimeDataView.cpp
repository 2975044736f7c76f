/*
 * Answers every query by arithmetic on x, without stored samples. Value and x are the same number
 * of seconds, so both axes share one label and one unit, and the conversions to and from run time
 * only change between seconds and ticks.
 */
#include "model/views/TimeDataView.h"

#include "model/foundation/TimeConstants.h"
#include "model/values/Units.h"

#include <QObject>

#include <limits>

TimeDataView::TimeDataView(double maxX, QColor const& color, QList<XSegment> const& segments)
    : maxX(maxX)
    , color(color)
    , segments(segments)
{
}

TimeDataView::~TimeDataView() = default;

double TimeDataView::getMinX() const
{
    return 0.0;
}

double TimeDataView::getMaxX()
{
    return maxX;
}

double TimeDataView::getMinY(double from, double, bool)
{
    // The value rises with x, so the lowest one lies at the start of the range, the highest at its
    // end and the average halfway. This relies on from not exceeding to.
    return from;
}

double TimeDataView::getAvgY(double from, double to)
{
    return (from + to) * 0.5;
}

double TimeDataView::getMaxY(double, double to, bool)
{
    return to;
}

QString TimeDataView::getXLabel()
{
    return QObject::tr("Time");
}

QString TimeDataView::getYLabel()
{
    return QObject::tr("Time");
}

Unit const* TimeDataView::getXUnit()
{
    return Unit::getSpecificUnit(Unit::Specific(32));
}

Unit const* TimeDataView::getDisplayXUnit()
{
    return Unit::getSpecificUnit(Unit::Specific(32));
}

Unit const* TimeDataView::getYUnit()
{
    return Unit::getSpecificUnit(Unit::Specific(32));
}

Unit const* TimeDataView::getDisplayYUnit()
{
    return Unit::getSpecificUnit(Unit::Specific(32));
}

JyxReference<ValueFormatter> TimeDataView::getFormatter()
{
    return TimeValueFormatter::s_default;
}

qint64 TimeDataView::getTimeForX(double x) const
{
    return secondsToTime(x);
}

double TimeDataView::getXForTime(qint64 t) const
{
    // The marker has to be caught before the division, which would turn it into an ordinary number
    // of seconds.
    if (t == TD_INVALID)
        return std::numeric_limits<double>::quiet_NaN();
    return double(t) / double(TD_ONE_SECOND);
}

QVector<double> TimeDataView::getValues(QVector<double> xs)
{
    return xs;
}

QColor TimeDataView::getColor()
{
    return color;
}

QList<DataView::XSegment> TimeDataView::getXSegments(bool)
{
    return segments;
}

/*
 * Answers queries by mapping x to the source, asking there and mapping positions back. Values take
 * the path from getValues through computeAtSourceXs to the subclass's transformValues, while range
 * statistics and times go straight to the source. getOriginalX and getNewX have to be inverses of
 * each other, or values and segments would drift apart.
 */
#include "model/views/TransformingDataView.h"

#include "model/foundation/TimeConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

TransformingDataView::TransformingDataView(JyxReference<DataView> const& source)
    : WrappingDataView(source)
{
}

TransformingDataView::~TransformingDataView() = default;

double TransformingDataView::getMinX() const
{
    return getNewX(source->getMinX());
}

double TransformingDataView::getMaxX()
{
    return getNewX(source->getMaxX());
}

double TransformingDataView::getMinY(double from, double to, bool skipNaN)
{
    double const a = getOriginalX(from);
    double const b = getOriginalX(to);
    // A mapping that reverses the axis turns the bounds round, so they are swapped to give the
    // source an ascending range.
    return a <= b ? source->getMinY(a, b, skipNaN) : source->getMinY(b, a, skipNaN);
}

double TransformingDataView::getAvgY(double from, double to)
{
    double const a = getOriginalX(from);
    double const b = getOriginalX(to);
    return a <= b ? source->getAvgY(a, b) : source->getAvgY(b, a);
}

double TransformingDataView::getMaxY(double from, double to, bool skipNaN)
{
    double const a = getOriginalX(from);
    double const b = getOriginalX(to);
    return a <= b ? source->getMaxY(a, b, skipNaN) : source->getMaxY(b, a, skipNaN);
}

qint64 TransformingDataView::getTimeForX(double x) const
{
    if (std::isnan(x))
        return TD_INVALID;
    return source->getTimeForX(getOriginalX(x));
}

double TransformingDataView::getXForTime(qint64 t) const
{
    if (t == TD_INVALID)
        return std::numeric_limits<double>::quiet_NaN();
    return getNewX(source->getXForTime(t));
}

double TransformingDataView::getValue(double from, double to)
{
    // Asks for both ends as well as the middle, so a transformValues that looks at neighbouring
    // values sees the whole span. From 2 to 4 it asks at 2, 3 and 4 and returns the value at 3; an
    // answer of any other length gives NaN.
    QVector<double> const values = getValues(QVector<double>{from, (from + to) * 0.5, to});
    return values.size() == 3 ? values[1] : std::numeric_limits<double>::quiet_NaN();
}

QVector<double> TransformingDataView::getValues(QVector<double> xs)
{
    return computeAtSourceXs(
        xs, [this](QVector<double> const& sourceXs) { return transformValues(sourceXs, source->getValues(sourceXs)); });
}

void TransformingDataView::ascendingOrder(QVector<double> const& xs, QVector<int>& order)
{
    // NaN counts as greater than every number and equal to itself. A plain < would not give the
    // consistent order that sorting requires once NaN is present.
    auto const less = [](double x, double y) { return !std::isnan(x) && (std::isnan(y) || x < y); };
    order.resize(xs.size());
    std::iota(order.begin(), order.end(), 0);
    if (std::is_sorted(xs.begin(), xs.end(), less))
        return;
    // Sorts indices, not values, so the caller can put the answers back in place: 5, NaN, 2 gives
    // the order 2, 0, 1. Equal xs keep their request order.
    std::stable_sort(order.begin(), order.end(), [&xs, &less](int a, int b) { return less(xs[a], xs[b]); });
}

void TransformingDataView::prefetchValue(double x)
{
    source->prefetchValue(getOriginalX(x));
}

QList<DataView::XSegment> TransformingDataView::getXSegments(bool flag)
{
    QList<XSegment> result;
    double const maxX = getMaxX();
    for (XSegment const& segment : source->getXSegments(flag)) {
        double const n = getNewX(segment.startX);
        // The tolerance of 1e-6 keeps a segment whose start falls just outside 0 or maxX through
        // rounding: -5e-7 stays, -0.001 goes. Only the start decides, so a kept segment may end
        // beyond maxX. A NaN start fails both tests and drops the segment.
        bool const notBefore = n > 0 || -n < 1e-6;
        bool const notAfter = maxX > n || n - maxX < 1e-6;
        if (notBefore && notAfter)
            result.append(XSegment(n, getNewX(segment.endX), segment.name, segment.shortName));
    }
    return result;
}

double TransformingDataView::getOriginalX(double x) const
{
    return x;
}

double TransformingDataView::getNewX(double x) const
{
    return x;
}

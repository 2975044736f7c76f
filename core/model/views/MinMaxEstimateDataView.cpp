/*
 * Answers range queries by sampling and passes everything else through to the source. Each min,
 * average or max query runs recomputeMinMaxEstimate, which overwrites the range and all three
 * estimates together, and then returns the one asked for. Padding is applied only to the returned
 * bound, so the stored estimates stay raw. Value reads return the source's answer unchanged after
 * showing it to the update hooks, which share those estimates.
 */
#include "model/views/MinMaxEstimateDataView.h"

#include "model/foundation/TextUtilities.h"

#include <cmath>
#include <limits>

namespace {

constexpr double PADDING = 0.03;

// The margin of a padded view: never negative, 0 when it is not a finite number
// (an infinite bound is not widened any further, and a finite one not to infinity).
double margin(double min, double max)
{
    // Bounds -10 and 90 give 3 % of 100, which is 3. Equal bounds of -50 give -1.5, and fabs turns
    // it into 1.5 so that the range still grows outwards.
    double const p = std::fabs(max == min ? PADDING * min : PADDING * (max - min));
    return std::isfinite(p) ? p : 0.0;
}

} // namespace

// The NaN range marks that no query has run yet; updateMinMaxOnValue tests rangeStart for it.
MinMaxEstimateDataView::MinMaxEstimateDataView(JyxReference<DataView> const& view, bool padded, int sampleCount)
    : WrappingDataView(view)
    , minEstimate(std::numeric_limits<double>::quiet_NaN())
    , avgEstimate(std::numeric_limits<double>::quiet_NaN())
    , maxEstimate(std::numeric_limits<double>::quiet_NaN())
    , rangeStart(std::numeric_limits<double>::quiet_NaN())
    , rangeEnd(std::numeric_limits<double>::quiet_NaN())
    , padded(padded)
    , sampleCount(sampleCount)
{
    if (source)
        source->addMonitor(this);
}

MinMaxEstimateDataView::~MinMaxEstimateDataView() = default;

double MinMaxEstimateDataView::getMinX() const
{
    return source->getMinX();
}

double MinMaxEstimateDataView::getMaxX()
{
    return source->getMaxX();
}

double MinMaxEstimateDataView::getMinY(double from, double to, bool skipNaN)
{
    lastFiniteOnly = skipNaN;
    recomputeMinMaxEstimate(from, to, skipNaN);
    // The lower bound needs the maximum as well, because the margin depends on the spread; one
    // sampling supplies both.
    return padded ? paddedMin(minEstimate, maxEstimate) : minEstimate;
}

double MinMaxEstimateDataView::getAvgY(double from, double to)
{
    // Non-finite samples are not skipped here, so a single NaN sample makes the average NaN. The
    // stored extremes are replaced too, while lastFiniteOnly keeps the setting of the last min or
    // max query.
    recomputeMinMaxEstimate(from, to, false);
    return avgEstimate;
}

double MinMaxEstimateDataView::getMaxY(double from, double to, bool skipNaN)
{
    lastFiniteOnly = skipNaN;
    recomputeMinMaxEstimate(from, to, skipNaN);
    return padded ? paddedMax(minEstimate, maxEstimate) : maxEstimate;
}

qint64 MinMaxEstimateDataView::getTimeForX(double x) const
{
    return source->getTimeForX(x);
}

double MinMaxEstimateDataView::getXForTime(qint64 t) const
{
    return source->getXForTime(t);
}

double MinMaxEstimateDataView::getValue(double from, double to)
{
    double const value = source->getValue(from, to);
    updateMinMaxOnValue(value);
    return value;
}

QVector<double> MinMaxEstimateDataView::getValues(double from, double to, int n)
{
    QVector<double> const values = source->getValues(from, to, n);
    updateMinMaxOnValues(values);
    return values;
}

QVector<double> MinMaxEstimateDataView::getValues(double from, double to, double step)
{
    QVector<double> const values = source->getValues(from, to, step);
    updateMinMaxOnValues(values);
    return values;
}

QVector<double> MinMaxEstimateDataView::getValues(QVector<double> xs)
{
    QVector<double> const values = source->getValues(xs);
    updateMinMaxOnValues(values);
    return values;
}

QVector<double> MinMaxEstimateDataView::getValues(int n)
{
    QVector<double> const values = source->getValues(n);
    updateMinMaxOnValues(values);
    return values;
}

QList<DataView::XSegment> MinMaxEstimateDataView::getXSegments(bool flag)
{
    return source->getXSegments(flag);
}

void MinMaxEstimateDataView::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    // Only changes of a data view are passed on; for another kind of object the cast gives null
    // and the call ends.
    if (dynamic_cast<DataView*>(object.data()))
        callMonitors(QVariant());
}

void MinMaxEstimateDataView::recomputeMinMaxEstimate(double from, double to, bool finiteOnly)
{
    rangeStart = from;
    rangeEnd = to;
    // If no sample is accepted both extremes stay NaN, and padding leaves them NaN because the
    // margin is then 0.
    minEstimate = std::numeric_limits<double>::quiet_NaN();
    maxEstimate = std::numeric_limits<double>::quiet_NaN();
    double sum = 0.0;
    for (double const v : source->getValues(from, to, sampleCount)) {
        if (finiteOnly && !std::isfinite(v))
            continue;
        minEstimate = nanSafeMin(minEstimate, v);
        maxEstimate = nanSafeMax(maxEstimate, v);
        sum += v;
    }
    avgEstimate = sampleCount != 0 ? sum / sampleCount : 0.0;
}

void MinMaxEstimateDataView::updateMinMaxOnValues(QVector<double> const& values)
{
    if (!computed)
        return;
    for (double const v : values)
        updateMinMaxOnValue(v);
}

void MinMaxEstimateDataView::updateMinMaxOnValue(double value)
{
    // A NaN must leave here: with a NaN estimate it would pass the tests below, be stored and
    // count as a widening.
    if (!computed || lastFiniteOnly || std::isnan(rangeStart) || std::isnan(value))
        return;
    bool widened = false;
    if (std::isnan(minEstimate) || minEstimate > value) {
        minEstimate = value;
        widened = true;
    }
    if (std::isnan(maxEstimate) || maxEstimate < value) {
        maxEstimate = value;
        widened = true;
    }
    if (widened)
        callMonitors(QVariant());
}

double MinMaxEstimateDataView::paddedMin(double min, double max)
{
    // Estimates of 10 and 110 have a margin of 3, so the reported bounds are 7 here and 113 from
    // paddedMax.
    return min - margin(min, max);
}

double MinMaxEstimateDataView::paddedMax(double min, double max)
{
    return max + margin(min, max);
}

/*
 * Filters one view by whether a second one rises, in two ways: transformValues samples the filter
 * view at the same xs and applies risingMask, while filterValue compares two samples taken over an
 * interval. Both reject on "not above", so a flat stretch counts as not rising and a NaN
 * comparison keeps the value. Without a filter view nothing is rejected. The range statistics
 * bypass the filter and come from the estimate built over the source view.
 */
#include "model/views/IncreasingFilterDataView.h"

#include "model/views/MinMaxEstimateDataView.h"

#include <cmath>
#include <limits>

IncreasingFilterDataView::IncreasingFilterDataView(
    JyxReference<DataView> const& view, JyxReference<DataView> const& filterView)
    : FilteringDataView(view)
    , filterView(filterView)
    , estimate(new MinMaxEstimateDataView(view, false, MinMaxEstimateDataView::DEFAULT_SAMPLE_COUNT))
{
}

IncreasingFilterDataView::~IncreasingFilterDataView() = default;

double IncreasingFilterDataView::getMinY(double from, double to, bool skipNaN)
{
    double const a = getOriginalX(from);
    double const b = getOriginalX(to);
    // The estimate works in source x, so the ends are mapped first, then swapped if the mapping
    // reversed them.
    return a <= b ? estimate->getMinY(a, b, skipNaN) : estimate->getMinY(b, a, skipNaN);
}

double IncreasingFilterDataView::getAvgY(double from, double to)
{
    double const a = getOriginalX(from);
    double const b = getOriginalX(to);
    return a <= b ? estimate->getAvgY(a, b) : estimate->getAvgY(b, a);
}

double IncreasingFilterDataView::getMaxY(double from, double to, bool skipNaN)
{
    double const a = getOriginalX(from);
    double const b = getOriginalX(to);
    return a <= b ? estimate->getMaxY(a, b, skipNaN) : estimate->getMaxY(b, a, skipNaN);
}

QVector<double> IncreasingFilterDataView::transformValues(QVector<double> xs, QVector<double> values)
{
    if (values.size() < 2 || !filterView)
        return values;
    QVector<double> const filterValues = filterView->getValues(xs);
    // Without one filter value per x the mask would not line up with the values, so they pass
    // unfiltered.
    if (filterValues.size() != values.size())
        return values;
    QVector<bool> const keep = risingMask(filterValues);
    for (int i = 0; i < values.size(); ++i) {
        if (!keep[i])
            values[i] = std::numeric_limits<double>::quiet_NaN();
    }
    return values;
}

bool IncreasingFilterDataView::filterValue(double from, double to)
{
    if (!filterView)
        return false;
    if (to - from < MIN_FILTER_INTERVAL) {
        // For example, 10.0 to 10.1 becomes 9.8 to 10.3, and 0.0 to 0.1 would start at -0.2, so it
        // becomes 0.0 to 0.5.
        from = (from + to) / 2.0 - MIN_FILTER_INTERVAL / 2.0;
        if (!(from >= 0.0))
            from = 0.0;
        to = from + MIN_FILTER_INTERVAL;
    }
    QVector<double> const samples = filterView->getValues(from, to, 2);
    return samples.size() == 2 && samples[1] <= samples[0];
}

void IncreasingFilterDataView::objectChanged(JyxReference<JyxMonitorableObject> const&)
{
}

QVector<bool> IncreasingFilterDataView::risingMask(QVector<double> const& series)
{
    int const n = series.size();
    QVector<bool> keep(n, true);
    if (n < 2)
        return keep;
    for (int i = 0; i < n; ++i) {
        double const previous = series[i > 0 ? i - 1 : 0];
        double const next = series[i + 1 < n ? i + 1 : i];
        // The series 1, 2, 2, 1 gives keep, keep, reject, reject: the last entry compares itself
        // with the 2 before it.
        if (next <= previous)
            keep[i] = false;
    }
    return keep;
}

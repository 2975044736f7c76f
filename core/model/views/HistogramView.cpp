/*
 * Implements the histogram parts that follow from a subclass's start, end, width and values. The
 * container count drives the row of middles, and the converted getters fetch raw values and pass
 * them through the y units.
 */
#include "model/views/HistogramView.h"

#include "model/values/Units.h"

#include <algorithm>
#include <cmath>
#include <limits>

HistogramView::~HistogramView() = default;

int HistogramView::getContainerCount()
{
    // A range of 0 to 105 with width 10 gives 10.5, truncated to 10 containers. An end below the
    // start gives a negative quotient, raised to 1.
    double const n = std::trunc(std::max((getContainerEnd() - getContainerStart()) / getContainerWidth(), 1.0));
    // A zero width or an infinite edge gives one container, not an endless row.
    if (!std::isfinite(n))
        return 1;
    // Compared as a double before the cast, because converting a value too large for int is
    // undefined.
    return n < double(MAX_CONTAINER_COUNT) ? int(n) : MAX_CONTAINER_COUNT;
}

double HistogramView::getConvertedMinValue()
{
    return convert(getMinValue());
}

double HistogramView::getConvertedMaxValue()
{
    return convert(getMaxValue());
}

double HistogramView::getConvertedValue(int i)
{
    return convert(getValue(i));
}

QVector<double> HistogramView::getConvertedValues(double start, double width, int count)
{
    QVector<double> values = getValues(start, width, count);
    return convertValues(values);
}

QVector<double> HistogramView::getConvertedValues()
{
    QVector<double> values = getValues();
    return convertValues(values);
}

double HistogramView::getContainerMiddle(int i)
{
    double const width = getContainerWidth();
    // With start 0 and width 10, container 2 has its middle at 0 + 5 + 20 = 25.
    return getContainerStart() + width * 0.5 + width * i;
}

QVector<double> HistogramView::getRangeValues()
{
    int const count = getContainerCount();
    QVector<double> middles;
    middles.reserve(count);
    for (int i = 0; i < count; ++i)
        middles.append(getContainerMiddle(i));
    return middles;
}

double HistogramView::convert(double v)
{
    Unit const* unit = getYUnit();
    Unit const* display = getDisplayYUnit();
    return (unit && display) ? unit->convertTo(display, v) : v;
}

// Converts in place and returns the same vector, so the callers' local copies are what changes.
// The units are fetched once for the whole row.
QVector<double>& HistogramView::convertValues(QVector<double>& values)
{
    Unit const* unit = getYUnit();
    Unit const* display = getDisplayYUnit();
    if (unit && display) {
        for (double& v : values)
            v = unit->convertTo(display, v);
    }
    return values;
}

/*
 * Supplies the parts shared by views that combine two others. Range, time conversion and formatter
 * are delegated to the inputs, while the y statistics are taken from samples of the combined
 * values. Both inputs must be set for the x range and the time conversions, which dereference them
 * unchecked.
 */
#include "model/views/FromTwoDataView.h"

#include "model/foundation/TextUtilities.h"
#include "model/foundation/TimeConstants.h"

#include <cmath>
#include <limits>

FromTwoDataView::FromTwoDataView(JyxReference<DataView> const& first, JyxReference<DataView> const& second,
    JyxReference<ValueFormatter> const& formatter)
    : first(first)
    , second(second)
    , formatter(formatter)
{
}

FromTwoDataView::~FromTwoDataView() = default;

double FromTwoDataView::getMinX() const
{
    double const a = first->getMinX();
    double const b = second->getMinX();
    if (std::isnan(a) || std::isnan(b))
        return b;
    return std::min(a, b);
}

double FromTwoDataView::getMaxX()
{
    double const a = first->getMaxX();
    double const b = second->getMaxX();
    if (std::isnan(a) || std::isnan(b))
        return a;
    return std::max(a, b);
}

double FromTwoDataView::getMinY(double from, double to, bool skipNaN)
{
    double result = std::numeric_limits<double>::quiet_NaN();
    // The qualified call bypasses a subclass's override of this overload. Over a range of 100 the
    // samples lie about 0.4 apart, so a narrower dip can fall between them.
    for (double const v : DataView::getValues(from, to, SAMPLE_COUNT)) {
        // skipNaN drops infinities too. If no sample is left, the result keeps its initial NaN.
        if (skipNaN && !std::isfinite(v))
            continue;
        result = nanSafeMin(result, v);
    }
    return result;
}

double FromTwoDataView::getAvgY(double from, double to)
{
    double sum = 0.0;
    int count = 0;
    for (double const v : DataView::getValues(from, to, SAMPLE_COUNT)) {
        // Infinities are left out as well, as a single one would swamp the sum. Samples 2, NaN and
        // 4 give 6 / 2 = 3.
        if (std::isfinite(v)) {
            sum += v;
            ++count;
        }
    }
    return count > 0 ? sum / count : std::numeric_limits<double>::quiet_NaN();
}

double FromTwoDataView::getMaxY(double from, double to, bool skipNaN)
{
    double result = std::numeric_limits<double>::quiet_NaN();
    for (double const v : DataView::getValues(from, to, SAMPLE_COUNT)) {
        if (skipNaN && !std::isfinite(v))
            continue;
        result = nanSafeMax(result, v);
    }
    return result;
}

JyxReference<ValueFormatter> FromTwoDataView::getFormatter()
{
    return formatter ? formatter : first->getFormatter();
}

qint64 FromTwoDataView::getTimeForX(double x) const
{
    qint64 const t = first->getTimeForX(x);
    // The second view is asked only when the first has no time for this x.
    return t != TD_INVALID ? t : second->getTimeForX(x);
}

double FromTwoDataView::getXForTime(qint64 t) const
{
    double const x = first->getXForTime(t);
    // Same precedence as getTimeForX, with NaN as the sign that the first view has no answer.
    return !std::isnan(x) ? x : second->getXForTime(t);
}

quint64 FromTwoDataView::getContentRevision()
{
    // A null input counts as revision 0, so the other one decides; revisions 3 and 7 give 7.
    quint64 const a = first ? first->getContentRevision() : 0;
    quint64 const b = second ? second->getContentRevision() : 0;
    return a > b ? a : b;
}

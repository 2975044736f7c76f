/*
 * Builds the convenience answers of a data view on the few methods a concrete view must supply. By
 * default, requests for the whole range, for one value or for evenly spaced samples are reduced to
 * getValues(xs) or to the from/to forms of minimum, average and maximum. The converted variants
 * take x in display units back to the view's own units before asking, and bring answers into
 * display units afterwards. Integrals and derivatives are worked out from samples taken at a given
 * step.
 */
#include "model/views/DataView.h"

#include "model/foundation/TextUtilities.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Units.h"
#include "model/views/SecondsToTime.h"

#include <atomic>
#include <cmath>
#include <limits>

DataView::XSegment DataView::XSegment::convertTo(Unit const* from, Unit const* to) const
{
    XSegment result(*this);
    // With either unit missing the copy keeps its positions unchanged.
    if (from && to) {
        result.startX = from->convertTo(to, startX);
        result.endX = from->convertTo(to, endX);
    }
    return result;
}

DataView::~DataView() = default;

double DataView::getMinY(bool skipNaN)
{
    return getMinY(getMinX(), getMaxX(), skipNaN);
}

double DataView::getAvgY()
{
    return getAvgY(getMinX(), getMaxX());
}

double DataView::getMaxY(bool skipNaN)
{
    return getMaxY(getMinX(), getMaxX(), skipNaN);
}

double DataView::getConvertedMinY()
{
    return convert(getMinY(false));
}

double DataView::getConvertedAvgY()
{
    return convert(getAvgY());
}

double DataView::getConvertedMaxY()
{
    return convert(getMaxY(false));
}

QString DataView::getTitle()
{
    QString unitText;
    // The bare label is the title when the y unit, the display unit or its short name is missing;
    // otherwise a label Speed with the short name km/h gives "Speed [km/h]".
    if (getYUnit()) {
        Unit const* display = getDisplayYUnit();
        QString const shortName = display ? display->getShortName() : QString();
        if (!shortName.isEmpty())
            unitText = QStringLiteral(" [%1]").arg(shortName);
    }
    // Both texts go in with one arg call, so a label that itself contains a place marker such as
    // %2 is not filled in.
    return QStringLiteral("%1%2").arg(getYLabel(), unitText);
}

QVector<double> DataView::getRawXs(QVector<double> xs)
{
    Unit const* display = getDisplayXUnit();
    Unit const* unit = getXUnit();
    QVector<double> result(xs.size());
    // This runs from display to own unit, opposite to the other conversions here, because the
    // caller's xs are in display units.
    for (int i = 0; i < xs.size(); ++i)
        result[i] = (display && unit) ? display->convertTo(unit, xs[i]) : xs[i];
    return result;
}

double DataView::getConvertedMinX()
{
    Unit const* unit = getXUnit();
    Unit const* display = getDisplayXUnit();
    double const x = getMinX();
    return (unit && display) ? unit->convertTo(display, x) : x;
}

double DataView::getConvertedMaxX()
{
    Unit const* unit = getXUnit();
    Unit const* display = getDisplayXUnit();
    double const x = getMaxX();
    return (unit && display) ? unit->convertTo(display, x) : x;
}

double DataView::getValue(double from, double to)
{
    // Three xs give the middle one a neighbour on each side. As evenXs leaves out the end, 0 to 3
    // asks for x = 0, 1 and 2, and the answer is the value at 1, a third of the way in.
    QVector<double> const values = getValues(from, to, 3);
    return values.size() > 1 ? values[1] : std::numeric_limits<double>::quiet_NaN();
}

double DataView::getConvertedValue(double from, double to)
{
    return convert(getValue(from, to));
}

QVector<double> DataView::getValues(double from, double to, int n)
{
    return getValues(evenXs(from, to, n));
}

QVector<double> DataView::getValues(int n)
{
    return getValues(getMinX(), getMaxX(), n);
}

QVector<double> DataView::getValues(double from, double to, double step)
{
    // Only the count is taken from the step; the xs are then spread over the range. From 0 to 1
    // with step 0.3 there are 3 samples, spaced 1/3 apart.
    int const n = stepCount(from, to, step);
    if (n < 1)
        return QVector<double>();
    return getValues(from, to, n);
}

QVector<double> DataView::getConvertedValues(QVector<double> xs)
{
    // Held in a named vector because convertValues changes it in place and returns a reference to
    // it.
    QVector<double> values = getValues(getRawXs(xs));
    return convertValues(values);
}

QVector<double> DataView::getConvertedValues(int n)
{
    QVector<double> values = getValues(n);
    return convertValues(values);
}

QVector<double> DataView::integrateOverRange(double from, double to, double step, double start)
{
    QVector<double> result;
    // Written as a negation so that a NaN step is turned away along with zero and negative ones.
    if (from == to || !(step > 0))
        return result;
    QVector<double> const values = getValues(from, to, step);
    result.reserve(values.size());
    double sum = start;
    double previous = std::numeric_limits<double>::quiet_NaN();
    for (double const v : values) {
        // A sample that is not finite repeats the sum so far and leaves previous alone, which
        // keeps one result per sample. With step 1 and start 0, the values 2, NaN, 4 give 0, 0, 3:
        // the gap is bridged as a single step from 2 to 4.
        if (!std::isfinite(v)) {
            result.append(sum);
            continue;
        }
        if (!result.isEmpty()) {
            // previous is still NaN when no finite sample came before; the step then counts as a
            // rectangle of height v. The very first sample adds no area, so a result begins with
            // start.
            double const p = std::isnan(previous) ? v : previous;
            sum += (v - p) * step * 0.5 + p * step;
        }
        result.append(sum);
        previous = v;
    }
    return result;
}

QVector<double> DataView::integrate(double step, double start)
{
    return integrateOverRange(getMinX(), getMaxX(), step, start);
}

QVector<double> DataView::differentiateOverRange(double from, double to, double step)
{
    if (from == to || !(step > 0))
        return QVector<double>();
    return differentiateValues(getValues(from, to, step), step);
}

QVector<double> DataView::differentiate(double step)
{
    return differentiateOverRange(getMinX(), getMaxX(), step);
}

QList<DataView::XSegment> DataView::getConvertedXSegments(bool flag)
{
    Unit const* unit = getXUnit();
    Unit const* display = getDisplayXUnit();
    QList<XSegment> result;
    for (XSegment const& segment : getXSegments(flag))
        result.append(segment.convertTo(unit, display));
    return result;
}

quint64 DataView::getContentRevision()
{
    return 0;
}

quint64 DataView::newContentRevision()
{
    // One counter serves all views and is atomic, so calls from several threads get different
    // numbers. The first number is 1, which keeps 0 for views that read no series.
    static std::atomic<quint64> s_last{0};
    return ++s_last;
}

bool DataView::answersEachXLocally()
{
    return false;
}

void DataView::prefetchValue([[maybe_unused]] double x)
{
}

double DataView::getMinLimitedPeriod(double from, double to)
{
    // A NaN end selects the whole x range instead: a run of 100 seconds gives 0.002.
    if (std::isnan(from) || std::isnan(to))
        return (getMaxX() - getMinX()) / double(MAX_VALUE_COUNT);
    return (to - from) / double(MAX_VALUE_COUNT);
}

double DataView::convert(double v)
{
    Unit const* unit = getYUnit();
    Unit const* display = getDisplayYUnit();
    return (unit && display) ? unit->convertTo(display, v) : v;
}

QVector<double>& DataView::convertValues(QVector<double>& values)
{
    Unit const* unit = getYUnit();
    Unit const* display = getDisplayYUnit();
    if (unit && display) {
        for (double& v : values)
            v = unit->convertTo(display, v);
    }
    return values;
}

qint64 DataView::secondsToTime(double seconds)
{
    return secondsToNanoseconds(seconds);
}

QVector<double> DataView::evenXs(double from, double to, int n)
{
    QVector<double> xs;
    if (n < 1)
        return xs;
    xs.resize(n);
    // From 0 to 10 with n = 5 the xs are 0, 2, 4, 6, 8. Adding the step each time also adds up its
    // rounding, so a late x can differ slightly from `from` + i * step.
    double const step = (to - from) / n;
    double x = from;
    for (int i = 0; i < n; ++i) {
        xs[i] = x;
        x += step;
    }
    return xs;
}

int DataView::stepCount(double from, double to, double step)
{
    // Checked while still a double, since converting a value beyond the int range is undefined.
    // The negated test catches NaN, as from 0 / 0. A quotient between -1 and 0 truncates to minus
    // zero, passes the test and gives 0.
    double const n = std::trunc((to - from) / step);
    if (!(n >= 0) || n > double(std::numeric_limits<int>::max()))
        return -1;
    return int(n);
}

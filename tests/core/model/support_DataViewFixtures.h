/*
 * Provides a data source that a test can put behind a derived view and then question. getValues
 * evaluates the function at exactly the points asked for, while minimum, maximum and average
 * evaluate it across an interval through sample. These calls also append to requests or ranges;
 * nothing here clears those logs, so a test with several steps has to allow for earlier entries.
 * Labels, units, colour and segments are public fields that a test can set directly.
 */
#pragma once
// Small data views for the tests of the view family: y = f(x) over a fixed x
// range, recording every request so that tests can see what a derived view
// asked its source.

#include "model/views/DataView.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Units.h"

#include <QColor>
#include <QPair>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace pellwick::test {

// The x bounds are only reported, not enforced: a request outside them still gets the function's
// value.
class FunctionView : public DataView
{
public:
    using Function = std::function<double(double)>;

    FunctionView(Function f, double minX = 0.0, double maxX = 100.0)
        : f(std::move(f))
        , minX(minX)
        , maxX(maxX)
    {
    }

    using DataView::getAvgY;
    using DataView::getMaxY;
    using DataView::getMinY;
    using DataView::getValues;

    double getMinX() const override { return minX; }
    double getMaxX() override { return maxX; }
    // Over 1001 evenly spaced samples of [from, to].
    double getMinY(double from, double to, bool skipNaN) override
    {
        ranges.append(qMakePair(from, to));
        // NaN stands for no value yet: the first sample replaces it, and it remains the result if
        // all samples are NaN.
        double result = std::numeric_limits<double>::quiet_NaN();
        for (double v : sample(from, to))
            if (!skipNaN || !std::isnan(v))
                result = std::isnan(result) ? v : std::min(result, v);
        return result;
    }
    double getAvgY(double from, double to) override
    {
        ranges.append(qMakePair(from, to));
        double sum = 0;
        QVector<double> const values = sample(from, to);
        for (double v : values)
            sum += v;
        // The divisor is 1001 for any interval, so it cannot be zero. A single NaN sample makes
        // the average NaN.
        return sum / values.size();
    }
    double getMaxY(double from, double to, bool skipNaN) override
    {
        ranges.append(qMakePair(from, to));
        double result = std::numeric_limits<double>::quiet_NaN();
        for (double v : sample(from, to))
            if (!skipNaN || !std::isnan(v))
                result = std::isnan(result) ? v : std::max(result, v);
        return result;
    }
    QString getXLabel() override { return xLabel; }
    QString getYLabel() override { return yLabel; }
    Unit const* getXUnit() override { return xUnit; }
    Unit const* getDisplayXUnit() override { return displayXUnit; }
    Unit const* getYUnit() override { return yUnit; }
    Unit const* getDisplayYUnit() override { return displayYUnit; }
    JyxReference<ValueFormatter> getFormatter() override { return formatter; }
    qint64 getTimeForX(double x) const override { return secondsToTime(x); }
    // Both operands become double, so one and a half seconds gives 1.5 and not 1.
    double getXForTime(qint64 t) const override { return double(t) / double(TD_ONE_SECOND); }
    QVector<double> getValues(QVector<double> xs) override
    {
        // One entry per call, holding all of its points.
        requests.append(xs);
        QVector<double> result(xs.size());
        for (int i = 0; i < xs.size(); ++i)
            result[i] = f(xs[i]);
        return result;
    }
    QColor getColor() override { return color; }
    QList<XSegment> getXSegments(bool) override { return segments; }

    // Both ends are included: from 0 to 100 the points lie 0.1 apart. It does not write to the
    // logs itself.
    QVector<double> sample(double from, double to)
    {
        QVector<double> result;
        for (int i = 0; i <= 1000; ++i)
            result.append(f(from + (to - from) * i / 1000.0));
        return result;
    }

    Function f;
    double minX;
    double maxX;
    QString xLabel = QStringLiteral("Time");
    QString yLabel = QStringLiteral("F");
    Unit const* xUnit = Unit::getSpecificUnit(Unit::SECONDS);
    Unit const* displayXUnit = Unit::getSpecificUnit(Unit::SECONDS);
    Unit const* yUnit = nullptr;
    Unit const* displayYUnit = nullptr;
    QColor color = QColor(10, 20, 30);
    JyxReference<ValueFormatter> formatter;
    QList<XSegment> segments;
    QVector<QVector<double>> requests;
    // Minimum, average and maximum share this log, and an entry does not tell which of them made
    // it.
    QVector<QPair<double, double>> ranges;
};

inline JyxReference<FunctionView> functionView(FunctionView::Function f, double minX = 0.0, double maxX = 100.0)
{
    return JyxReference<FunctionView>(new FunctionView(std::move(f), minX, maxX));
}

// NaN is unequal even to itself, so results need std::isnan, not a comparison with this constant.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

} // namespace pellwick::test

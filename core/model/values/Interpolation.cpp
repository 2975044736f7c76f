#include "model/values/Interpolation.h"

#include "model/foundation/TextUtilities.h"

#include <cmath>
#include <limits>

namespace {
// The middle of two times without overflow, also when one of them is TD_INVALID or negative.
qint64 midTime(qint64 a, qint64 b)
{
    return (a & b) + ((a ^ b) >> 1);
}
} // namespace

AveragingInterpolationMethod const InterpolationMethod::s_averagingInstance{};
MarksInterpolationMethod const InterpolationMethod::s_marksInstance{};
NoInterpolationMethod const InterpolationMethod::s_noInstance{};

InterpolationMethod const* const InterpolationMethod::s_averagingMethod = &s_averagingInstance;
InterpolationMethod const* const InterpolationMethod::s_marksMethod = &s_marksInstance;
InterpolationMethod const* const InterpolationMethod::s_noMethod = &s_noInstance;

InterpolationMethod const* InterpolationMethod::getByName(QString const& name)
{
    for (InterpolationMethod const* method : {s_averagingMethod, s_marksMethod, s_noMethod}) {
        if (method->getName() == name)
            return method;
    }
    return nullptr;
}

QVariant InterpolationMethod::toStoredName(InterpolationMethod const* method)
{
    return method ? method->getName() : QString::fromLatin1(NO_METHOD_STORED_NAME);
}

InterpolationMethod const* InterpolationMethod::fromStoredName(QVariant const& stored)
{
    if (stored.isNull())
        return s_marksMethod;
    QString const name = stored.toString();
    if (name == QLatin1String(NO_METHOD_STORED_NAME))
        return nullptr;
    if (InterpolationMethod const* method = getByName(name))
        return method;
    return s_marksMethod;
}

QString NoInterpolationMethod::getName() const
{
    return QStringLiteral("no");
}

double NoInterpolationMethod::getValue(QVector<Measurement> const& samples, qint64 from, qint64) const
{
    int const p = lowerBoundIndex(samples, from);
    if (p == samples.size())
        return std::numeric_limits<double>::quiet_NaN();
    if (p == 0)
        return samples.at(0).value;
    return samples.at(p - 1).value;
}

QString AveragingInterpolationMethod::getName() const
{
    return QStringLiteral("averaging");
}

double AveragingInterpolationMethod::getValue(QVector<Measurement> const& samples, qint64 from, qint64 to) const
{
    int const n = samples.size();
    int const lo = lowerBoundIndex(samples, from);
    int const hi = upperBoundIndex(samples, to);
    if (hi > lo) {
        double sum = 0.0;
        for (int i = lo; i < hi; ++i)
            sum += samples.at(i).value;
        return sum / double(hi - lo);
    }
    // A missing neighbour counts as time -1 and value 0; a neighbour before time 0 counts as missing.
    Measurement const none(-1, 0.0);
    Measurement const previous = lo > 0 ? samples.at(lo - 1) : none;
    Measurement const next = hi < n ? samples.at(hi) : none;
    bool const hasPrevious = previous.time >= 0;
    bool const hasNext = next.time >= 0;
    if (hasPrevious && hasNext) {
        qint64 const mid = midTime(from, to);
        return previous.value
            + double(mid - previous.time) * (next.value - previous.value) / double(next.time - previous.time);
    }
    if (hasPrevious)
        return previous.value;
    if (hasNext)
        return next.value;
    return 0.0;
}

QString MarksInterpolationMethod::getName() const
{
    return QStringLiteral("marks");
}

double MarksInterpolationMethod::getValue(QVector<Measurement> const& samples, qint64 from, qint64 to) const
{
    int const n = samples.size();
    if (n == 0)
        return 0.0;
    int const atOrAfterTo = lowerBoundIndex(samples, to);
    if (atOrAfterTo == 0)
        return samples.at(0).value;
    int const afterFrom = upperBoundIndex(samples, from);
    if (afterFrom == n)
        return samples.at(n - 1).value;
    int const leftIndex = afterFrom > 0 ? afterFrom - 1 : 0;
    int const rightIndex = atOrAfterTo < n ? atOrAfterTo : n - 1;
    Measurement const left = samples.at(leftIndex);
    Measurement const right = samples.at(rightIndex);
    if (rightIndex == leftIndex + 2)
        return samples.at(leftIndex + 1).value;
    if (left.time == right.time)
        return left.value;
    double mn = std::numeric_limits<double>::max();
    double mx = std::numeric_limits<double>::lowest();
    for (int i = leftIndex + 1; i < rightIndex; ++i) {
        mn = nanSafeMin(mn, samples.at(i).value);
        mx = nanSafeMax(mx, samples.at(i).value);
    }
    bool const peak = mx > left.value && mx > right.value;
    bool const dip = mn < left.value && mn < right.value;
    if (peak && !dip)
        return mx;
    if (dip && !peak)
        return mn;
    qint64 const mid = midTime(from, to);
    if (mid <= left.time)
        return samples.at(0).value;
    if (mid >= right.time)
        return samples.at(n - 1).value;
    return left.value + double(mid - left.time) * (right.value - left.value) / double(right.time - left.time);
}

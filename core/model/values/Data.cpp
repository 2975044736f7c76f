/*
 * Implements the sample operations shared by all data series on top of two virtual calls,
 * getRawValues and setRawValues. Each change takes a copy of the samples, edits it and hands the
 * whole vector back, so a subclass sees a single replacement. Queries narrow the series to an
 * index range with getMeasurementRange and then walk it. All of this relies on the samples being
 * in ascending time order.
 */
#include "model/values/Data.h"

#include "model/entities/SortPredicates.h"
#include "model/foundation/TextUtilities.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

double const LARGEST = std::numeric_limits<double>::max();
double const LOWEST = std::numeric_limits<double>::lowest();

} // namespace

Data::~Data() = default;

quint64 Data::getSamplesRevision() const
{
    // Numbers from newSamplesRevision start at 1, so 0 never equals an issued one.
    return 0;
}

quint64 Data::newSamplesRevision()
{
    // Atomic and shared by all series, so two objects never receive the same number, even when
    // created on different threads.
    static std::atomic<quint64> s_last{0};
    return ++s_last;
}

QPair<int, int> Data::getMeasurementRange(QVector<Measurement> const& samples, qint64 from, qint64 to)
{
    int const n = samples.size();
    if (n == 0)
        return qMakePair(0, 0);
    int first;
    // The range starts at the last sample at or before from, since its value still holds there.
    // With samples at 0, 10, 20 and 30, from 15 and to 25 give the indices 1 to 3, end excluded:
    // the samples at 10 and 20.
    if (samples.at(n - 1).time < from) {
        first = n - 1;
    } else {
        int const after = upperBoundIndex(samples, from);
        first = after > 0 ? after - 1 : 0;
    }
    int stop = lowerBoundIndex(samples, to);
    // The end is exclusive, so the last sample is never part of a range. A series of one sample
    // always yields an empty range.
    if (stop == n)
        stop = n - 1;
    return qMakePair(first, stop);
}

qint64 Data::getEnd() const
{
    QVector<Measurement> const samples = getRawValues();
    return samples.isEmpty() ? 0 : samples.constLast().time;
}

QVector<qint64> Data::getLastTimes(int n) const
{
    QVector<Measurement> const samples = getRawValues();
    QVector<qint64> times;
    // A negative n counts as 0, and an n above the size returns all times. Five samples and n = 2
    // give indices 3 and 4.
    for (int i = std::max(0, samples.size() - std::max(0, n)); i < samples.size(); ++i)
        times.append(samples.at(i).time);
    return times;
}

void Data::prefetchSamples([[maybe_unused]] qint64 t) const
{
}

void Data::addMeasurement(qint64 time, double value)
{
    addMeasurement(Measurement(time, value));
}

void Data::addMeasurement(Measurement const& measurement)
{
    QVector<Measurement> samples = getRawValues();
    // Inserting at the upper bound keeps the time order and puts the sample after any with the
    // same time; none is replaced.
    samples.insert(upperBoundIndex(samples, measurement.time), measurement);
    setRawValues(samples);
}

void Data::addMeasurements(QVector<Measurement> const& measurements)
{
    QVector<Measurement> all = getRawValues();
    all += measurements;
    std::sort(all.begin(), all.end());
    QVector<Measurement> merged;
    merged.reserve(all.size());
    for (Measurement const& m : qAsConst(all)) {
        // Keeps one sample per time, the one that sorts first, unlike addMeasurement.
        if (merged.isEmpty() || merged.constLast().time != m.time)
            merged.append(m);
    }
    setRawValues(merged);
}

InterpolationMethod const* Data::getReading(JyxReference<Channel> const& channel)
{
    if (!channel)
        return MethodlessReading::get(MethodlessReading::BETWEEN_LINEAR);
    // The channel's own method takes precedence; the type decides only when there is none.
    if (InterpolationMethod const* method = channel->getInterpolationMethod())
        return method;
    return MethodlessReading::get(Channel::isSteppedType(channel->getType()) ? MethodlessReading::BETWEEN_HELD
                                                                             : MethodlessReading::BETWEEN_LINEAR);
}

double Data::getValue(qint64 from, qint64 to) const
{
    return getReading(getChannel())->getValue(getRawValues(), from, to);
}

QVector<double> Data::getValues(qint64 from, qint64 to, int n) const
{
    QVector<double> values;
    if (n < 1)
        return values;
    values.reserve(n);
    // The cell bounds lie between from and to, but the span and its products need
    // more than 64 bits when the range is wide (TD_INVALID as an open end).
    __int128 const span = __int128(to) - __int128(from);
    // Multiplying before dividing avoids drift: 0 to 10 in 3 cells gives the bounds 0, 3, 6 and
    // 10. Neighbouring cells share a bound, and the last one is exactly to.
    auto const bound = [from, span, n](int i) { return qint64(__int128(from) + __int128(i) * span / n); };
    for (int i = 0; i < n; ++i)
        values.append(getValue(bound(i), bound(i + 1)));
    return values;
}

double Data::getMinValue(bool skipNaN) const
{
    // An empty series ends at 0, so from equals to and the result is 0.
    return getMinValue(0, getEnd(), skipNaN);
}

double Data::getMinValue(qint64 from, qint64 to, bool /*skipNaN*/) const
{
    if (from == to)
        return 0.0;
    QVector<Measurement> const samples = getRawValues();
    QPair<int, int> const range = getMeasurementRange(samples, from, to);
    if (range.first >= range.second)
        return 0.0;
    // The running minimum starts as a number and a NaN value never replaces it, with or
    // without skipNaN.
    Measurement const* const data = samples.constData();
    double minimum = LARGEST;
    for (int i = range.first; i < range.second; ++i) {
        double const value = data[i].value;
        minimum = value < minimum ? value : minimum;
    }
    return minimum;
}

double Data::getAvgValue() const
{
    return getAvgValue(0, getEnd());
}

double Data::getAvgValue(qint64 from, qint64 to) const
{
    QVector<Measurement> const samples = getRawValues();
    QPair<int, int> const range = getMeasurementRange(samples, from, to);
    if (range.first >= range.second)
        return 0.0;
    // A lone sample is its own average and needs no weight.
    if (range.second - range.first == 1)
        return samples.at(range.first).value;
    int const n = samples.size();
    Measurement const* const data = samples.constData();
    double sum = 0.0;
    qint64 weights = 0;
    // The cell of a sample: half the gap to the previous sample (from time 0 for the first
    // sample of the series) plus half the gap to the next one, each truncated to nanoseconds.
    // The half gap after one sample is the half gap before the next.
    auto const halfGap = [data](int i) { return qint64(double(data[i + 1].time - data[i].time) * 0.5); };
    // With samples at 0, 10 and 30 and the first two in range, the weights are 5 and 5 + 10 = 15.
    // Values 2 and 4 then average (10 + 60) / 20 = 3.5.
    qint64 before = range.first == 0 ? data[0].time : halfGap(range.first - 1);
    for (int i = range.first; i < range.second; ++i) {
        qint64 const after = i + 1 < n ? halfGap(i) : 0;
        qint64 const weight = before + after;
        weights += weight;
        sum += double(weight) * data[i].value;
        before = after;
    }
    // Possible when the samples share one time; dividing would give NaN.
    if (weights == 0)
        return 0.0;
    return sum / double(weights);
}

double Data::getMaxValue(bool skipNaN) const
{
    return getMaxValue(0, getEnd(), skipNaN);
}

double Data::getMaxValue(qint64 from, qint64 to, bool skipNaN) const
{
    if (from == to)
        return 0.0;
    QVector<Measurement> const samples = getRawValues();
    if (samples.isEmpty())
        return 0.0;
    QPair<int, int> const range = getMeasurementRange(samples, from, to);
    if (range.first >= range.second)
        return 0.0;
    Measurement const* const data = samples.constData();
    double maximum = LOWEST;
    for (int i = range.first; i < range.second; ++i) {
        double const value = data[i].value;
        if (skipNaN) {
            if (!std::isnan(value))
                maximum = std::max(maximum, value);
        } else {
            maximum = maximum > value ? maximum : value;
        }
    }
    return maximum;
}

void Data::normalize()
{
    normalizeTo5And95Percent();
}

void Data::offset(double d)
{
    // Adding an infinity or NaN would destroy every sample irreversibly.
    if (!std::isfinite(d))
        return;
    QVector<Measurement> samples = getRawValues();
    for (Measurement& m : samples)
        m.value += d;
    setRawValues(samples);
}

bool Data::isEmpty() const
{
    return getRawValues().isEmpty();
}

int Data::count() const
{
    return getRawValues().size();
}

void Data::afterTransferOut()
{
}

void Data::afterTransferIn()
{
}

void Data::normalizeByAbsoluteMinMax()
{
    normalizeByMinMax(getMinValue(true), getMaxValue(true));
}

void Data::normalizeTo5And95Percent()
{
    QVector<Measurement> byValue = getRawValues();
    int const n = byValue.size();
    if (n < 2)
        return;
    std::sort(byValue.begin(), byValue.end(), measurementsLessThanByValue);
    // For 50 samples the bounds are the values at sorted positions 2 and 47, so a few outliers do
    // not set the scale.
    int const low = int(0.05 * n);
    int const high = qMin(int(double(n) * 0.95), n - 1);
    normalizeByMinMax(byValue.at(low).value, byValue.at(high).value);
}

void Data::normalizeByMinMax(double min, double max)
{
    double const range = max - min;
    QVector<Measurement> samples = getRawValues();
    for (Measurement& m : samples) {
        // A constant series has no range to divide by and becomes all 0. Otherwise, with bounds 10
        // and 20, 15 becomes 0.5, while 25 gives 1.5 and is clamped to 1.
        double v = range == 0.0 ? 0.0 : (m.value - min) / range;
        v = nanSafeMin(1.0, v);
        v = nanSafeMax(0.0, v);
        // nanSafeMin(1, NaN) is 1, so a NaN result ends as 1.
        m.value = v;
    }
    setRawValues(samples);
}

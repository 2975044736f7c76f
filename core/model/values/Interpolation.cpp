#include "model/values/Interpolation.h"

#include "model/foundation/TextUtilities.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The middle of two times without overflow, also when one of them is TD_INVALID or negative.
qint64 midTime(qint64 a, qint64 b)
{
    return (a & b) + ((a ^ b) >> 1);
}

// The first index whose time is at least t (strict false) or greater than t (strict true), by a
// search of the whole series; the answer becomes the next hint.
int searchFrom(QVector<Measurement> const& samples, qint64 t, bool strict, int& hint);

// The same, answering at once when the answer is the hint or the sample after it (a window
// that moved on by at most one sample).
inline int searchNear(QVector<Measurement> const& samples, qint64 t, bool strict, int& hint)
{
    int const h = hint;
    int const n = samples.size();
    if (h >= 0 && h <= n) {
        Measurement const* const data = samples.constData();
        auto const past = [data, t, strict](int i) { return strict ? data[i].time > t : data[i].time >= t; };
        if (h == 0 || !past(h - 1)) {
            if (h == n || past(h))
                return h;
            if (h + 1 == n || past(h + 1)) {
                hint = h + 1;
                return h + 1;
            }
        }
    }
    return searchFrom(samples, t, strict, hint);
}

int searchFrom(QVector<Measurement> const& samples, qint64 t, bool strict, int& hint)
{
    // Farther than one sample from the hint: the search of the whole series, whose first guess
    // lands next to the answer on evenly sampled series.
    hint = strict ? upperBoundIndex(samples, t) : lowerBoundIndex(samples, t);
    return hint;
}

// The two searches the methods make, each remembering where it ended.
struct HintedSearch
{
    QVector<Measurement> const& samples;
    InterpolationMethod::SearchHints& hints;
    int lowerFirst(qint64 t) { return searchNear(samples, t, false, hints.first); }
    int upperFirst(qint64 t) { return searchNear(samples, t, true, hints.first); }
    int lowerSecond(qint64 t) { return searchNear(samples, t, false, hints.second); }
    int upperSecond(qint64 t) { return searchNear(samples, t, true, hints.second); }
};

// Searches of the whole series.
struct FullSearch
{
    QVector<Measurement> const& samples;
    int lowerFirst(qint64 t) { return lowerBoundIndex(samples, t); }
    int upperFirst(qint64 t) { return upperBoundIndex(samples, t); }
    int lowerSecond(qint64 t) { return lowerBoundIndex(samples, t); }
    int upperSecond(qint64 t) { return upperBoundIndex(samples, t); }
};

template <class Search> double noValue(QVector<Measurement> const& samples, qint64 from, Search search)
{
    int const p = search.lowerFirst(from);
    if (p == samples.size())
        return std::numeric_limits<double>::quiet_NaN();
    if (p == 0)
        return samples.at(0).value;
    return samples.at(p - 1).value;
}

template <class Search>
double averagingValue(QVector<Measurement> const& samples, qint64 from, qint64 to, Search search)
{
    int const n = samples.size();
    int const lo = search.lowerFirst(from);
    int const hi = search.upperSecond(to);
    if (hi > lo) {
        Measurement const* const data = samples.constData();
        double sum = 0.0;
        for (int i = lo; i < hi; ++i)
            sum += data[i].value;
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

// The marks value of [from, to] once the two searches are done: afterFrom is the first sample
// after `from`, atOrAfterTo the first at or after `to`.
inline double marksFromIndices(
    Measurement const* data, int n, qint64 from, qint64 to, int afterFrom, int atOrAfterTo)
{
    if (atOrAfterTo == 0)
        return data[0].value;
    if (afterFrom == n)
        return data[n - 1].value;
    int const leftIndex = afterFrom > 0 ? afterFrom - 1 : 0;
    int const rightIndex = atOrAfterTo < n ? atOrAfterTo : n - 1;
    Measurement const left = data[leftIndex];
    Measurement const right = data[rightIndex];
    if (rightIndex == leftIndex + 2)
        return data[leftIndex + 1].value;
    if (left.time == right.time)
        return left.value;
    // The NaN-safe minimum and maximum of the samples between: the running values start as
    // numbers and a NaN sample never replaces them.
    double mn = std::numeric_limits<double>::max();
    double mx = std::numeric_limits<double>::lowest();
    for (int i = leftIndex + 1; i < rightIndex; ++i) {
        double const v = data[i].value;
        mn = v < mn ? v : mn;
        mx = mx < v ? v : mx;
    }
    bool const peak = mx > left.value && mx > right.value;
    bool const dip = mn < left.value && mn < right.value;
    if (peak && !dip)
        return mx;
    if (dip && !peak)
        return mn;
    qint64 const mid = midTime(from, to);
    if (mid <= left.time)
        return data[0].value;
    if (mid >= right.time)
        return data[n - 1].value;
    return left.value + double(mid - left.time) * (right.value - left.value) / double(right.time - left.time);
}

template <class Search>
double marksValue(QVector<Measurement> const& samples, qint64 from, qint64 to, Search search)
{
    int const n = samples.size();
    if (n == 0)
        return 0.0;
    int const atOrAfterTo = search.lowerSecond(to);
    if (atOrAfterTo == 0)
        return samples.at(0).value;
    int const afterFrom = search.upperFirst(from);
    return marksFromIndices(samples.constData(), n, from, to, afterFrom, atOrAfterTo);
}

// The reading of a channel without a method (MethodlessReading) once the two searches are done:
// afterFrom is the first sample after `from`, atOrAfterTo the first at or after `to`.
inline double methodlessFromIndices(
    Measurement const* data, int n, qint64 from, qint64 to, int afterFrom, int atOrAfterTo, bool held)
{
    // The measurement range: the sample in force at `from` and the first at or after `to`.
    int const first = afterFrom > 0 ? afterFrom - 1 : 0;
    int const stop = atOrAfterTo < n ? atOrAfterTo : n - 1;
    qint64 const mid = midTime(from, to);
    int after = first;
    if (stop - first >= 2) {
        if (!held)
            return (data[first].value + data[stop].value) * 0.5;
        // A held series over a window of samples: the one in force at the window's middle, a value
        // the series took (the mean of the ends may be none, as 3.5 between gears 3 and 4). Here
        // from < to, so every sample before `first` lies at or before the middle and `stop` after
        // it (or is the last sample): the first sample after the middle is searched between them.
        after = int(std::upper_bound(data + first, data + stop + 1, mid,
                        [](qint64 t, Measurement const& m) { return t < m.time; })
            - data);
    } else {
        // A point, or a window within one gap: the value at its middle. The first sample after
        // the middle lies next to the range's first sample.
        while (after < n && data[after].time <= mid)
            ++after;
        while (after > 0 && data[after - 1].time > mid)
            --after;
    }
    if (after == 0)
        return data[0].value;
    if (after == n)
        return data[n - 1].value;
    Measurement const& a = data[after - 1];
    if (held)
        return a.value;
    Measurement const& b = data[after];
    // In doubles: the differences of extreme times do not fit in 64 bits.
    return a.value + (double(mid) - double(a.time)) * (b.value - a.value) / (double(b.time) - double(a.time));
}

template <class Search>
double methodlessValue(QVector<Measurement> const& samples, qint64 from, qint64 to, bool held, Search search)
{
    int const n = samples.size();
    if (n == 0)
        return std::numeric_limits<double>::quiet_NaN();
    int const afterFrom = search.upperFirst(from);
    int const atOrAfterTo = search.lowerSecond(to);
    return methodlessFromIndices(samples.constData(), n, from, to, afterFrom, atOrAfterTo, held);
}

// Every window of a row through one of the templates above, the searches walking on from the
// previous window's.
template <class Value>
void cellValues(QVector<Measurement> const& samples, qint64 const* bounds, int cells, double* values,
    InterpolationMethod::SearchHints& hints, Value value)
{
    for (int i = 0; i < cells; ++i)
        values[i] = value(samples, bounds[i], bounds[i + 1], HintedSearch{samples, hints});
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
    return noValue(samples, from, FullSearch{samples});
}

double NoInterpolationMethod::getValue(
    QVector<Measurement> const& samples, qint64 from, qint64, SearchHints& hints) const
{
    return noValue(samples, from, HintedSearch{samples, hints});
}

QString AveragingInterpolationMethod::getName() const
{
    return QStringLiteral("averaging");
}

double AveragingInterpolationMethod::getValue(QVector<Measurement> const& samples, qint64 from, qint64 to) const
{
    return averagingValue(samples, from, to, FullSearch{samples});
}

double AveragingInterpolationMethod::getValue(
    QVector<Measurement> const& samples, qint64 from, qint64 to, SearchHints& hints) const
{
    return averagingValue(samples, from, to, HintedSearch{samples, hints});
}

QString MarksInterpolationMethod::getName() const
{
    return QStringLiteral("marks");
}

double MarksInterpolationMethod::getValue(QVector<Measurement> const& samples, qint64 from, qint64 to) const
{
    return marksValue(samples, from, to, FullSearch{samples});
}

double MarksInterpolationMethod::getValue(
    QVector<Measurement> const& samples, qint64 from, qint64 to, SearchHints& hints) const
{
    return marksValue(samples, from, to, HintedSearch{samples, hints});
}

void InterpolationMethod::getCellValues(
    QVector<Measurement> const& samples, qint64 const* bounds, int cells, double* values) const
{
    SearchHints hints;
    getCellValues(samples, bounds, cells, values, hints);
}

void NoInterpolationMethod::getCellValues(
    QVector<Measurement> const& samples, qint64 const* bounds, int cells, double* values, SearchHints& hints) const
{
    cellValues(samples, bounds, cells, values, hints,
        [](QVector<Measurement> const& samples, qint64 from, [[maybe_unused]] qint64 to, HintedSearch search) {
            return noValue(samples, from, search);
        });
}

void AveragingInterpolationMethod::getCellValues(
    QVector<Measurement> const& samples, qint64 const* bounds, int cells, double* values, SearchHints& hints) const
{
    cellValues(samples, bounds, cells, values, hints,
        [](QVector<Measurement> const& samples, qint64 from, [[maybe_unused]] qint64 to, HintedSearch search) {
            return averagingValue(samples, from, to, search);
        });
}

void MarksInterpolationMethod::getCellValues(
    QVector<Measurement> const& samples, qint64 const* bounds, int cells, double* values, SearchHints& hints) const
{
    int const n = samples.size();
    if (cells <= 0)
        return;
    if (n == 0) {
        std::fill(values, values + cells, 0.0);
        return;
    }
    // Two indices walk along the row: the first sample after the window's start and the first at
    // or after its end. The next window starts where this one ends, so its first index starts
    // from the second one: every sample before that lies before its start.
    Measurement const* const data = samples.constData();
    int afterFrom = searchNear(samples, bounds[0], true, hints.first);
    int atOrAfterTo = searchNear(samples, bounds[1], false, hints.second);
    for (int i = 0;;) {
        qint64 const from = bounds[i];
        qint64 const to = bounds[i + 1];
        values[i] = marksFromIndices(data, n, from, to, afterFrom, atOrAfterTo);
        if (++i == cells)
            break;
        qint64 const next = bounds[i + 1];
        afterFrom = atOrAfterTo;
        while (afterFrom < n && data[afterFrom].time <= to)
            ++afterFrom;
        atOrAfterTo = afterFrom;
        while (atOrAfterTo > 0 && data[atOrAfterTo - 1].time >= next)
            --atOrAfterTo;
        while (atOrAfterTo < n && data[atOrAfterTo].time < next)
            ++atOrAfterTo;
    }
    // A next part starts where this one ended.
    hints.first = atOrAfterTo;
    hints.second = atOrAfterTo;
}

MethodlessReading const MethodlessReading::s_linear{BETWEEN_LINEAR};
MethodlessReading const MethodlessReading::s_held{BETWEEN_HELD};

InterpolationMethod const* MethodlessReading::get(Between between)
{
    return between == BETWEEN_HELD ? &s_held : &s_linear;
}

QString MethodlessReading::getName() const
{
    return QString();
}

double MethodlessReading::getValue(QVector<Measurement> const& samples, qint64 from, qint64 to) const
{
    return methodlessValue(samples, from, to, between == BETWEEN_HELD, FullSearch{samples});
}

double MethodlessReading::getValue(
    QVector<Measurement> const& samples, qint64 from, qint64 to, SearchHints& hints) const
{
    return methodlessValue(samples, from, to, between == BETWEEN_HELD, HintedSearch{samples, hints});
}

void MethodlessReading::getCellValues(
    QVector<Measurement> const& samples, qint64 const* bounds, int cells, double* values, SearchHints& hints) const
{
    int const n = samples.size();
    if (cells <= 0)
        return;
    if (n == 0) {
        std::fill(values, values + cells, std::numeric_limits<double>::quiet_NaN());
        return;
    }
    // Two indices walk along the row: the first sample after the window's start and the first at
    // or after its end; each window's start is the previous one's end, so they move a step or two.
    bool const held = between == BETWEEN_HELD;
    Measurement const* const data = samples.constData();
    int afterFrom = searchNear(samples, bounds[0], true, hints.first);
    int atOrAfterTo = searchNear(samples, bounds[1], false, hints.second);
    for (int i = 0;;) {
        values[i] = methodlessFromIndices(data, n, bounds[i], bounds[i + 1], afterFrom, atOrAfterTo, held);
        if (++i == cells)
            break;
        qint64 const from = bounds[i];
        qint64 const to = bounds[i + 1];
        while (afterFrom < n && data[afterFrom].time <= from)
            ++afterFrom;
        while (afterFrom > 0 && data[afterFrom - 1].time > from)
            --afterFrom;
        while (atOrAfterTo < n && data[atOrAfterTo].time < to)
            ++atOrAfterTo;
        while (atOrAfterTo > 0 && data[atOrAfterTo - 1].time >= to)
            --atOrAfterTo;
    }
    // A next part starts where this one ended.
    hints.first = atOrAfterTo;
    hints.second = atOrAfterTo;
}

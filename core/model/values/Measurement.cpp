#include "model/values/Measurement.h"

namespace {

// Where a search for t on samples from first to last starts: t's place between the two times,
// as an index from 0 to n - 1. Needs n > 0.
int guessIndex(int n, qint64 firstTime, qint64 lastTime, qint64 t)
{
    double const first = double(firstTime);
    double const last = double(lastTime);
    if (!(last > first) || !(double(t) > first))
        return 0;
    if (!(double(t) < last))
        return n - 1;
    return qBound(0, int(double(n - 1) * ((double(t) - first) / (last - first))), n - 1);
}

// The first index whose time is at least t (strict false) or greater than t (strict true).
// Interpolation search: guess the index from t's place between the first and the last time,
// then gallop from the guess towards the answer (1, 2, 4, ... samples) and bisect the last
// step. Evenly sampled series need one or two probes; any series needs O(log n).
int firstIndexFrom(QVector<Measurement> const& samples, qint64 t, bool strict)
{
    int const n = samples.size();
    if (n == 0)
        return 0;
    Measurement const* const data = samples.constData();
    // "past(i)": sample i lies at or after the answer.
    auto const past = [data, t, strict](int i) { return strict ? data[i].time > t : data[i].time >= t; };
    if (!past(n - 1))
        return n;
    if (past(0))
        return 0;
    // Here first <= t <= last and first < last (sample 0 is before the answer, sample n-1 at or after it).
    int guess = guessIndex(n, data[0].time, data[n - 1].time, t);
    // Invariant for the bisection: lo is before the answer, hi at or after it.
    int lo = 0;
    int hi = n - 1;
    if (past(guess)) {
        hi = guess;
        int step = 1;
        while (hi - step > lo && past(hi - step)) {
            hi -= step;
            step *= 2;
        }
        lo = qMax(lo, hi - step);
    } else {
        lo = guess;
        int step = 1;
        while (lo + step < hi && !past(lo + step)) {
            lo += step;
            step *= 2;
        }
        hi = qMin(hi, lo + step);
    }
    while (hi - lo > 1) {
        int const mid = lo + (hi - lo) / 2;
        if (past(mid))
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

} // namespace

QVector<Measurement>::const_iterator lowerBound(QVector<Measurement> const& samples, qint64 t)
{
    return samples.constBegin() + lowerBoundIndex(samples, t);
}

QVector<Measurement>::const_iterator upperBound(QVector<Measurement> const& samples, qint64 t)
{
    return samples.constBegin() + upperBoundIndex(samples, t);
}

int lowerBoundIndex(QVector<Measurement> const& samples, qint64 t)
{
    return firstIndexFrom(samples, t, false);
}

int upperBoundIndex(QVector<Measurement> const& samples, qint64 t)
{
    return firstIndexFrom(samples, t, true);
}

void prefetchAround(QVector<Measurement> const& samples, qint64 t)
{
    int const n = samples.size();
    if (n == 0)
        return;
    Measurement const* const data = samples.constData();
    int const guess = guessIndex(n, data[0].time, data[n - 1].time, t);
    // The guess and its neighbours, which the search and the interpolation read next; they can
    // straddle two cache lines.
    __builtin_prefetch(data + qMax(0, guess - 1));
    __builtin_prefetch(data + qMin(n - 1, guess + 1));
}

/*
 * Checks the memory layout and ordering of Measurement, then the searches by time over a series.
 * The searches run on fixed tables, on unevenly spaced series and at the limits of qint64, and the
 * larger runs compare them with std::lower_bound and std::upper_bound. The series searched here
 * are in ascending time order, which the standard algorithms need for a meaningful answer.
 */
#include "model/values/Measurement.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

TEST(Measurement, IsSixteenBytesTimeThenValue)
{
    // Each byte of the time is different, so a shifted or swapped field cannot match by chance.
    Measurement const m(0x0102030405060708LL, 1.5);
    QByteArray bytes(sizeof(Measurement), '\0');
    std::memcpy(bytes.data(), &m, sizeof(Measurement));
    qint64 time = 0;
    double value = 0;
    std::memcpy(&time, bytes.constData(), 8);
    std::memcpy(&value, bytes.constData() + 8, 8);
    EXPECT_EQ(time, 0x0102030405060708LL);
    EXPECT_EQ(value, 1.5);
}

TEST(Measurement, OrdersByTimeThenValue)
{
    struct Case
    {
        Measurement a, b;
        bool less;
    };
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // The time decides first, so a NaN value does not matter in the last row. At equal times a
    // comparison with NaN is false both ways, so neither sample is less.
    Case const cases[] = {
        {{1, 9}, {2, 0}, true},
        {{2, 0}, {1, 9}, false},
        {{1, 1}, {1, 2}, true},
        {{1, 2}, {1, 1}, false},
        {{1, 1}, {1, 1}, false},
        {{1, nan}, {1, 1}, false},
        {{1, 1}, {1, nan}, false},
        {{0, nan}, {1, 0}, true},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.a < c.b, c.less) << c.a.time << " " << c.a.value << " / " << c.b.time << " " << c.b.value;
}

TEST(Measurement, SortsStably)
{
    // std::sort does not keep the order of equal elements. The result is still unique because the
    // two samples at time 1 differ in value, so 2 goes before 5.
    QVector<Measurement> v{{3, 1}, {1, 5}, {1, 2}, {0, 7}};
    std::sort(v.begin(), v.end());
    QVector<Measurement> const expected{{0, 7}, {1, 2}, {1, 5}, {3, 1}};
    EXPECT_EQ(v, expected);
}

namespace {

// Keeps the times in the order given, so callers that search the result must pass them ascending.
QVector<Measurement> series(std::initializer_list<qint64> times)
{
    QVector<Measurement> samples;
    for (qint64 t : times)
        samples.append(Measurement(t, double(t)));
    return samples;
}

// Index of the first sample at or after t, or the size if there is none: times 0, 10, 10, 10, 20
// with t = 10 give 1.
int referenceLower(QVector<Measurement> const& samples, qint64 t)
{
    return int(std::lower_bound(samples.cbegin(), samples.cend(), t, [](Measurement const& m, qint64 value) {
        return m.time < value;
    }) - samples.cbegin());
}

// Index of the first sample later than t: the same series with t = 10 gives 4. The comparator
// takes the value first because std::upper_bound calls it that way round.
int referenceUpper(QVector<Measurement> const& samples, qint64 t)
{
    return int(std::upper_bound(samples.cbegin(), samples.cend(), t, [](qint64 value, Measurement const& m) {
        return value < m.time;
    }) - samples.cbegin());
}

} // namespace

TEST(MeasurementSearch, TableOfBounds)
{
    struct Case
    {
        QVector<Measurement> samples;
        qint64 t;
        int lower;
        int upper;
    };
    // Upper minus lower is the number of samples exactly at t, so the two are equal when no sample
    // has that time.
    Case const cases[] = {
        {{}, 5, 0, 0},
        {series({10}), 5, 0, 0},
        {series({10}), 10, 0, 1},
        {series({10}), 11, 1, 1},
        {series({0, 1, 2, 3}), -1, 0, 0},
        {series({0, 1, 2, 3}), 0, 0, 1},
        {series({0, 1, 2, 3}), 2, 2, 3},
        {series({0, 1, 2, 3}), 3, 3, 4},
        {series({0, 1, 2, 3}), 4, 4, 4},
        {series({0, 10, 10, 10, 20}), 10, 1, 4},
        {series({0, 10, 10, 10, 20}), 5, 1, 1},
        {series({10, 10, 10}), 10, 0, 3},
        {series({0, 1, 2, 1000000}), 999999, 3, 3},
        {series({0, 999997, 999998, 999999, 1000000}), 3, 1, 1},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(lowerBoundIndex(c.samples, c.t), c.lower) << "t " << c.t << " n " << c.samples.size();
        EXPECT_EQ(upperBoundIndex(c.samples, c.t), c.upper) << "t " << c.t << " n " << c.samples.size();
        EXPECT_EQ(lowerBound(c.samples, c.t) - c.samples.cbegin(), c.lower);
        EXPECT_EQ(upperBound(c.samples, c.t) - c.samples.cbegin(), c.upper);
    }
}

// The galloping fallback must give exactly the answers of a plain binary search, also on
// series where the interpolation guess is far off (bursts, duplicates, huge gaps).
TEST(MeasurementSearch, MatchesBinarySearchOnAwkwardSeries)
{
    std::vector<QVector<Measurement>> all;
    // A straight line from the first to the last time puts t = 50 near index 0, but its lower
    // bound is 50, just past the first burst.
    QVector<Measurement> bursts;
    for (int burst = 0; burst < 20; ++burst)
        for (int i = 0; i < 50; ++i)
            bursts.append(Measurement(qint64(burst) * 1000000 + i, 0));
    all.push_back(bursts);
    QVector<Measurement> squares;
    // The times are cubes, so the gaps keep growing: time 1000000 is at index 100 of 500, though
    // it is under one percent of the time range.
    for (qint64 i = 0; i < 500; ++i)
        squares.append(Measurement(i * i * i, 0));
    all.push_back(squares);
    QVector<Measurement> duplicates;
    for (int i = 0; i < 300; ++i)
        duplicates.append(Measurement(i / 7, 0));
    all.push_back(duplicates);
    all.push_back(series({-5, -5, 0, 7, 7, 7, 9, 1000000000000LL}));
    for (auto const& samples : all) {
        // Starting before the first sample and ending after the last covers the answers 0 and
        // size.
        qint64 const lo = samples.constFirst().time - 2;
        qint64 const hi = samples.constLast().time + 2;
        // Limits a long series to about 3000 probes. The minimum of 1 keeps the loop moving on
        // short ranges: the duplicates span 46, and 46 / 3000 is 0.
        qint64 const step = qMax<qint64>(1, (hi - lo) / 3000);
        for (qint64 t = lo; t <= hi; t += step) {
            ASSERT_EQ(lowerBoundIndex(samples, t), referenceLower(samples, t)) << t;
            ASSERT_EQ(upperBoundIndex(samples, t), referenceUpper(samples, t)) << t;
        }
        // The coarse steps can jump over sample times, and the bounds change only there, so each
        // sample's time is probed along with its two neighbours.
        for (Measurement const& m : samples) {
            for (qint64 t : {m.time - 1, m.time, m.time + 1}) {
                ASSERT_EQ(lowerBoundIndex(samples, t), referenceLower(samples, t)) << t;
                ASSERT_EQ(upperBoundIndex(samples, t), referenceUpper(samples, t)) << t;
            }
        }
    }
}

TEST(MeasurementSearch, ExtremeTimesDoNotOverflow)
{
    qint64 const big = std::numeric_limits<qint64>::max();
    qint64 const small = std::numeric_limits<qint64>::min();
    // The span from the first to the last time does not fit in a qint64, so a plain signed
    // subtraction of the two would overflow.
    QVector<Measurement> const samples = series({small, -1, 0, 1, big});
    // The prefetch hint shares the searches' first guess: it must stay as well defined at every
    // time, on empty series and on series of one time only, and change nothing.
    QVector<Measurement> const empty;
    QVector<Measurement> const sameTime = series({7, 7, 7});
    for (qint64 t : {small, small + 1, qint64(-2), qint64(-1), qint64(0), qint64(1), qint64(2), big - 1, big}) {
        EXPECT_EQ(lowerBoundIndex(samples, t), referenceLower(samples, t)) << t;
        EXPECT_EQ(upperBoundIndex(samples, t), referenceUpper(samples, t)) << t;
        for (QVector<Measurement> const* each : {&samples, &empty, &sameTime})
            prefetchAround(*each, t);
    }
    EXPECT_EQ(samples, series({small, -1, 0, 1, big}));
    EXPECT_EQ(sameTime, series({7, 7, 7}));
}

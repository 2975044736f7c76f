#include "model/views/SmoothingDataView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The running window sum is recomputed from scratch this often, so rounding
// cannot build up.
constexpr qint64 RESUM_INTERVAL = 1024;
// The most grid points sampled in one source request; a longer stretch is
// split.
constexpr qint64 MAX_STRETCH = qint64(1) << 22;

} // namespace

SmoothingDataView::SmoothingDataView(JyxReference<DataView> const& source, qint64 window, int sampleCount)
    : TransformingDataView(source)
    , window(std::max(window, MIN_WINDOW))
    , sampleCount(std::clamp(sampleCount, MIN_SAMPLE_COUNT, MAX_SAMPLE_COUNT))
{
}

SmoothingDataView::~SmoothingDataView() = default;

double SmoothingDataView::getMinY(double from, double to, bool skipNaN)
{
    return source->getMinY(from, to, skipNaN);
}

double SmoothingDataView::getMinY(bool skipNaN)
{
    return source->getMinY(skipNaN);
}

double SmoothingDataView::getAvgY(double from, double to)
{
    return source->getAvgY(from, to);
}

double SmoothingDataView::getMaxY(double from, double to, bool skipNaN)
{
    return source->getMaxY(from, to, skipNaN);
}

double SmoothingDataView::getMaxY(bool skipNaN)
{
    return source->getMaxY(skipNaN);
}

double SmoothingDataView::getValue(double from, double to)
{
    return DataView::getValue(from, to);
}

QVector<double> SmoothingDataView::getValues(QVector<double> xs)
{
    return computeAtSourceXs(xs, [this](QVector<double> const& sourceXs) {
        QVector<double> result;
        if (!smooth(sourceXs, result))
            result = source->getValues(sourceXs);
        return result;
    });
}

QVector<double> SmoothingDataView::transformValues(QVector<double> xs, QVector<double> values)
{
    if (xs.isEmpty() || xs.size() != values.size())
        return values;
    QVector<double> result;
    return smooth(xs, result) ? result : values;
}

bool SmoothingDataView::smooth(QVector<double> const& xs, QVector<double>& result)
{
    int const n = xs.size();
    result = QVector<double>(n, NaN);
    if (n == 0)
        return true;

    // The window in x units (seconds for a view over run time).
    double width = getXForTime(window);
    double const origin = getXForTime(0);
    if (std::isfinite(origin))
        width -= origin;
    if (!std::isfinite(width) || !(width > 0))
        return false;

    // The requested x that are numbers, in ascending order.
    QVector<int> order;
    ascendingOrder(xs, order);
    int finiteCount = 0;
    while (finiteCount < n && std::isfinite(xs[order[finiteCount]]))
        ++finiteCount;
    if (finiteCount == 0)
        return true;
    double const firstX = xs[order[0]];
    double const lastX = xs[order[finiteCount - 1]];

    int const N = sampleCount;
    int const half = N / 2;
    double const step = width / N;
    double const start = firstX - width;
    // A step lost in the rounding of x cannot make a grid.
    double const magnitude = std::max(std::fabs(start), std::fabs(lastX + width));
    if (!(step > magnitude * 1e-12))
        return false;
    auto gridX = [start, step](qint64 i) { return start + double(i) * step; };

    // For every requested x: m, the last averaged point at or before it (averaged
    // point p stands at grid x p and is the mean of the grid values p + half - N
    // ... p + half - 1).
    QVector<qint64> lastPoint(finiteCount);
    for (int j = 0; j < finiteCount; ++j) {
        double const x = xs[order[j]];
        qint64 k = qint64(std::floor((x - start) / step)) + 1;
        while (k > 1 && gridX(k - 1) > x)
            --k;
        while (!(gridX(k) > x))
            ++k;
        lastPoint[j] = k - 1;
    }

    // Lay the grid only where requested x need it: around each x the N + 1 grid
    // values behind its two neighbouring averaged points; stretches closer than a
    // window are joined.
    int j = 0;
    while (j < finiteCount) {
        // The first averaged point is N - half: before it there is no full window.
        if (lastPoint[j] < N - half) {
            ++j;
            continue;
        }
        qint64 const low = lastPoint[j] + half - N;
        qint64 high = lastPoint[j] + half;
        int end = j + 1;
        while (end < finiteCount && lastPoint[end] + half - N <= high + N && high - low < MAX_STRETCH) {
            high = std::max(high, lastPoint[end] + half);
            ++end;
        }

        int const count = int(high - low + 1);
        QVector<double> grid(count);
        for (int i = 0; i < count; ++i)
            grid[i] = gridX(low + i);
        QVector<double> gridValues = source->getValues(grid);
        if (gridValues.size() != count)
            gridValues.resize(count);

        // The averaged points of this stretch, by a running sum over the values
        // that are numbers.
        qint64 const firstPoint = low + N - half;
        qint64 const lastPointOfStretch = high - half + 1;
        QVector<double> averaged(int(lastPointOfStretch - firstPoint + 1));
        double sum = 0.0;
        int present = 0;
        auto windowStart = [&](qint64 p) { return int(p + half - N - low); };
        auto resum = [&](qint64 p) {
            sum = 0.0;
            present = 0;
            for (int i = windowStart(p); i < windowStart(p) + N; ++i) {
                if (std::isfinite(gridValues[i])) {
                    sum += gridValues[i];
                    ++present;
                }
            }
        };
        resum(firstPoint);
        for (qint64 p = firstPoint;; ++p) {
            averaged[int(p - firstPoint)] = present > 0 ? sum / present : NaN;
            if (p == lastPointOfStretch)
                break;
            if ((p + 1 - firstPoint) % RESUM_INTERVAL == 0) {
                resum(p + 1);
                continue;
            }
            double const leaving = gridValues[windowStart(p)];
            double const entering = gridValues[windowStart(p) + N];
            if (std::isfinite(leaving)) {
                sum -= leaving;
                --present;
            }
            if (std::isfinite(entering)) {
                sum += entering;
                ++present;
            }
        }

        // Straight-line interpolation between the averaged points around each
        // requested x.
        for (; j < end; ++j) {
            qint64 const m = lastPoint[j];
            double const x = xs[order[j]];
            double const a = averaged[int(m - firstPoint)];
            double const b = averaged[int(m + 1 - firstPoint)];
            double const xa = gridX(m);
            double const xb = gridX(m + 1);
            result[order[j]] = a + (x - xa) * (b - a) / (xb - xa);
        }
    }
    return true;
}

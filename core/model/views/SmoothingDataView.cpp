#include "model/views/SmoothingDataView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The running window sum is recomputed from scratch this often, so rounding
// cannot build up.
constexpr qint64 RESUM_INTERVAL = 1024;
// The most grid points sampled in one source request; a longer stretch is
// split.
constexpr qint64 MAX_STRETCH = qint64(1) << 22;
// Grid points asked of a source that answers each x locally, per request: small enough that
// the buffers of a request stay well below what the allocator hands back to the system.
constexpr qint64 PIECE = 1024;

// The source's values at the grid points low ... high (grid point i at start + i * step), as
// one request of all of them. A source that answers each x from its neighbours alone is asked
// piece by piece instead, each piece with the neighbouring grid points on both sides, so that
// it answers every point as the whole request would while only a few pieces are held.
class GridValues
{
public:
    GridValues(DataView& source, double start, double step, qint64 low, qint64 high)
        : m_source(source)
        , m_start(start)
        , m_step(step)
        , m_low(low)
        , m_high(high)
        , m_inPieces(source.answersEachXLocally())
        , m_first(low)
        , m_end(low)
    {
        if (m_inPieces)
            m_values.reserve(size_t(2 * PIECE + 2));
    }

    // Makes the values up to index `last` available; those below `keep` may go.
    void require(qint64 last, qint64 keep)
    {
        while (m_end <= last)
            fetch(keep);
    }
    double at(qint64 i) const { return m_values[size_t(i - m_first)]; }

private:
    double x(qint64 i) const { return m_start + double(i) * m_step; }

    void fetch(qint64 keep)
    {
        qint64 const next = m_end;
        qint64 const last = m_inPieces ? std::min(m_high, next + PIECE - 1) : m_high;
        qint64 const askFrom = next > m_low ? next - 1 : next;
        qint64 const askTo = last < m_high ? last + 1 : last;
        m_xs.resize(int(askTo - askFrom + 1));
        for (qint64 i = askFrom; i <= askTo; ++i)
            m_xs[int(i - askFrom)] = x(i);
        QVector<double> values = m_source.getValues(m_xs);
        if (values.size() != m_xs.size())
            values.resize(m_xs.size());
        if (keep > m_first) {
            qint64 const drop = std::min(keep, m_end) - m_first;
            m_values.erase(m_values.begin(), m_values.begin() + drop);
            m_first += drop;
        }
        double const* const answers = values.constData() + (next - askFrom);
        m_values.insert(m_values.end(), answers, answers + (last - next + 1));
        m_end = last + 1;
    }

    DataView& m_source;
    double m_start;
    double m_step;
    qint64 m_low;
    qint64 m_high;
    bool m_inPieces;
    // Values of the grid points m_first ... m_end - 1.
    qint64 m_first;
    qint64 m_end;
    std::vector<double> m_values;
    QVector<double> m_xs;
};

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
        GridValues grid(*source, start, step, low, high);

        // The averaged points of this stretch, by a running sum over the values
        // that are numbers; each requested x is answered as soon as the averaged
        // point after it is known.
        qint64 const firstPoint = low + N - half;
        qint64 const lastPointOfStretch = high - half + 1;
        double sum = 0.0;
        int present = 0;
        // Averaged point p is the mean of the grid values windowStart(p) ... windowStart(p) + N - 1.
        auto windowStart = [&](qint64 p) { return p + half - N; };
        auto resum = [&](qint64 p) {
            grid.require(windowStart(p) + N - 1, windowStart(p));
            sum = 0.0;
            present = 0;
            for (qint64 i = windowStart(p); i < windowStart(p) + N; ++i) {
                double const value = grid.at(i);
                if (std::isfinite(value)) {
                    sum += value;
                    ++present;
                }
            }
        };
        resum(firstPoint);
        // The mean is only worked out for the averaged points next to a requested x:
        // the sum and count of the point before are kept for it.
        auto mean = [](double total, int count) { return count > 0 ? total / count : NaN; };
        double previousSum = 0.0;
        int previousPresent = 0;
        for (qint64 p = firstPoint;; ++p) {
            // Straight-line interpolation between the averaged points around each
            // requested x.
            if (j < end && lastPoint[j] == p - 1) {
                double const previous = mean(previousSum, previousPresent);
                double const averaged = mean(sum, present);
                double const xa = gridX(p - 1);
                double const xb = gridX(p);
                for (; j < end && lastPoint[j] == p - 1; ++j) {
                    double const x = xs[order[j]];
                    result[order[j]] = previous + (x - xa) * (averaged - previous) / (xb - xa);
                }
            }
            if (j == end || p == lastPointOfStretch)
                break;
            previousSum = sum;
            previousPresent = present;
            if ((p + 1 - firstPoint) % RESUM_INTERVAL == 0) {
                resum(p + 1);
                continue;
            }
            grid.require(windowStart(p) + N, windowStart(p));
            double const leaving = grid.at(windowStart(p));
            double const entering = grid.at(windowStart(p) + N);
            if (std::isfinite(leaving)) {
                sum -= leaving;
                --present;
            }
            if (std::isfinite(entering)) {
                sum += entering;
                ++present;
            }
        }
        j = end;
    }
    return true;
}

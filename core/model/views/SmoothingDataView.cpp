#include "model/views/SmoothingDataView.h"

#include "model/values/Data.h"
#include "model/views/ConversionDataView.h"
#include "model/views/DataDataView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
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
// Averaged points worked out together: LANES stretches of RESUM_INTERVAL points.
constexpr int LANES = 4;
constexpr int GROUP = LANES * int(RESUM_INTERVAL);

// Buffers that a smoothing keeps for its thread between calls, so that a redraw allocates
// nothing and the allocator has no memory to hand back and fault in again. A smoothing whose
// source smooths as well asks for more while the thread's buffers are in use: it gets buffers
// of its own.
struct Scratch
{
    std::vector<double> values;
    std::vector<double> sums;
    std::vector<int> presents;
    bool busy = false;
};

class ScratchLease
{
public:
    ScratchLease()
    {
        thread_local Scratch threadScratch;
        if (threadScratch.busy) {
            m_own.reset(new Scratch);
            m_scratch = m_own.get();
        } else {
            m_scratch = &threadScratch;
        }
        m_scratch->busy = true;
        m_scratch->values.clear();
        m_scratch->sums.resize(static_cast<size_t>(GROUP));
        m_scratch->presents.resize(static_cast<size_t>(GROUP));
    }
    ~ScratchLease() { m_scratch->busy = false; }
    ScratchLease(ScratchLease const&) = delete;
    ScratchLease& operator=(ScratchLease const&) = delete;

    Scratch& operator*() const { return *m_scratch; }

private:
    Scratch* m_scratch = nullptr;
    std::unique_ptr<Scratch> m_own;
};

// The source's values at the grid points low ... high (grid point i at start + i * step), as
// one request of all of them. A source that answers each x from its neighbours alone is asked
// piece by piece instead, each piece with the neighbouring grid points on both sides, so that
// it answers every point as the whole request would while only a few pieces are held.
class GridValues
{
public:
    GridValues(DataView& source, double start, double step, qint64 low, qint64 high, std::vector<double>& values)
        : m_source(source)
        , m_start(start)
        , m_step(step)
        , m_low(low)
        , m_high(high)
        , m_inPieces(source.answersEachXLocally())
        , m_first(low)
        , m_end(low)
        , m_values(values)
    {
        m_values.clear();
        // A recorded series walks the grid itself, without a request per piece; so does one seen
        // in another unit, its values converted as they come.
        DataView* recorded = &source;
        if (auto* conversion = dynamic_cast<ConversionDataView*>(&source)) {
            m_conversion = conversion;
            recorded = conversion->getOriginalDataView().data();
        }
        if (auto const* series = dynamic_cast<DataDataView const*>(recorded)) {
            m_walk.emplace(*series, start, step, low, high);
            if (!m_walk->isValid())
                m_walk.reset();
            else
                m_inPieces = true;
        }
        if (m_inPieces)
            m_values.reserve(size_t(GROUP + SmoothingDataView::MAX_SAMPLE_COUNT + 2 * PIECE + 2));
    }

    // Makes the values up to index `last` available; those below `keep` may go.
    void require(qint64 last, qint64 keep)
    {
        while (m_end <= last)
            fetch(keep);
    }
    double at(qint64 i) const { return m_values[size_t(i - m_first)]; }
    // The values from index i on, up to end() - 1.
    double const* from(qint64 i) const { return m_values.data() + (i - m_first); }
    qint64 end() const { return m_end; }

private:
    double x(qint64 i) const { return m_start + double(i) * m_step; }

    void fetch(qint64 keep)
    {
        qint64 const next = m_end;
        qint64 const last = m_inPieces ? std::min(m_high, next + PIECE - 1) : m_high;
        if (keep > m_first) {
            qint64 const drop = std::min(keep, m_end) - m_first;
            m_values.erase(m_values.begin(), m_values.begin() + drop);
            m_first += drop;
        }
        if (m_walk) {
            size_t const size = m_values.size();
            m_values.resize(size + size_t(last - next + 1));
            m_walk->values(next, last, m_values.data() + size);
            if (m_conversion)
                m_conversion->convertValues(m_values.data() + size, last - next + 1);
            m_end = last + 1;
            return;
        }
        qint64 const askFrom = next > m_low ? next - 1 : next;
        qint64 const askTo = last < m_high ? last + 1 : last;
        m_xs.resize(int(askTo - askFrom + 1));
        for (qint64 i = askFrom; i <= askTo; ++i)
            m_xs[int(i - askFrom)] = x(i);
        QVector<double> values = m_source.getValues(m_xs);
        if (values.size() != m_xs.size())
            values.resize(m_xs.size());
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
    std::vector<double>& m_values;
    QVector<double> m_xs;
    std::optional<DataDataView::GridWalk> m_walk;
    ConversionDataView* m_conversion = nullptr;
};

// The sum and count of the grid values that are numbers among g[0] ... g[N - 1], in order.
inline void freshSum(double const* g, int N, double& sum, int& present)
{
    sum = 0.0;
    present = 0;
    for (int i = 0; i < N; ++i) {
        if (std::isfinite(g[i])) {
            sum += g[i];
            ++present;
        }
    }
}

// One step of a window: the value at its start leaves, the one after its end enters. A value
// that is not a number counts as 0, which leaves the sum as it was: the sum starts as +0 and
// only ever adds numbers, so it is never -0, and adding or subtracting +0 changes no bit.
inline void step(double leaving, double entering, double& sum, int& present)
{
    bool const leaves = std::isfinite(leaving);
    bool const enters = std::isfinite(entering);
    sum -= leaves ? leaving : 0.0;
    sum += enters ? entering : 0.0;
    present += int(enters) - int(leaves);
}

// The window sums and counts of `count` (at most GROUP) consecutive averaged points, the first of
// them a point where the sum starts afresh; `first` is the grid index of its window's start. The
// sum starts afresh every RESUM_INTERVAL points, so the stretches between are independent and
// are worked out side by side, without waiting for one another's additions.
void groupSums(GridValues& grid, qint64 first, int count, int N, double* sums, int* presents)
{
    grid.require(first + count + N - 2, first);
    double const* const g = grid.from(first);
    constexpr int R = int(RESUM_INTERVAL);
    if (count == GROUP) {
        double sum[LANES];
        int present[LANES];
        for (int b = 0; b < LANES; ++b) {
            freshSum(g + b * R, N, sum[b], present[b]);
            sums[b * R] = sum[b];
            presents[b * R] = present[b];
        }
        for (int k = 1; k < R; ++k) {
            for (int b = 0; b < LANES; ++b) {
                int const at = b * R + k;
                step(g[at - 1], g[at - 1 + N], sum[b], present[b]);
                sums[at] = sum[b];
                presents[at] = present[b];
            }
        }
        return;
    }
    for (int start = 0; start < count; start += R) {
        double sum;
        int present;
        freshSum(g + start, N, sum, present);
        sums[start] = sum;
        presents[start] = present;
        int const stop = std::min(count, start + R);
        for (int at = start + 1; at < stop; ++at) {
            step(g[at - 1], g[at - 1 + N], sum, present);
            sums[at] = sum;
            presents[at] = present;
        }
    }
}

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
    ScratchLease const scratch;
    std::vector<double>& sums = (*scratch).sums;
    std::vector<int>& presents = (*scratch).presents;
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
        GridValues grid(*source, start, step, low, high, (*scratch).values);

        // The averaged points of this stretch, by a running sum over the values
        // that are numbers; each requested x is answered as soon as the averaged
        // point after it is known.
        qint64 const firstPoint = low + N - half;
        // Averaged point p is the mean of the grid values p + half - N ... p + half - 1. The
        // points are worked out a group at a time, up to the one after the last requested x.
        qint64 const lastNeeded = lastPoint[end - 1] + 1;
        auto mean = [](double sum, int present) { return present > 0 ? sum / present : NaN; };
        // The point before the group, for a requested x just before the group's first point.
        double carriedSum = 0.0;
        int carriedPresent = 0;
        for (qint64 p0 = firstPoint; j < end; p0 += GROUP) {
            qint64 const count = std::min<qint64>(GROUP, lastNeeded - p0 + 1);
            groupSums(grid, p0 + half - N, int(count), N, sums.data(), presents.data());
            auto sumAt = [&](qint64 p) { return p >= p0 ? sums[size_t(p - p0)] : carriedSum; };
            auto presentAt = [&](qint64 p) { return p >= p0 ? presents[size_t(p - p0)] : carriedPresent; };
            // Straight-line interpolation between the averaged points around each requested x:
            // the last one at or before it and the one after.
            while (j < end && lastPoint[j] + 1 < p0 + count) {
                qint64 const p = lastPoint[j] + 1;
                double const previous = mean(sumAt(p - 1), presentAt(p - 1));
                double const averaged = mean(sumAt(p), presentAt(p));
                double const xa = gridX(p - 1);
                double const xb = gridX(p);
                for (; j < end && lastPoint[j] + 1 == p; ++j) {
                    double const x = xs[order[j]];
                    result[order[j]] = previous + (x - xa) * (averaged - previous) / (xb - xa);
                }
            }
            carriedSum = sumAt(p0 + count - 1);
            carriedPresent = presentAt(p0 + count - 1);
        }
        j = end;
    }
    return true;
}

#include "model/views/SmoothingDataView.h"

#include "model/values/Data.h"
#include "model/views/ConversionDataView.h"
#include "model/views/DataDataView.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <utility>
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
// The most elements a thread's buffers keep between calls.
constexpr size_t KEPT_SCRATCH = size_t(1) << 20;
// Averaged points worked out together: LANES stretches of RESUM_INTERVAL points.
constexpr int LANES = 4;
constexpr int GROUP = LANES * int(RESUM_INTERVAL);

// Buffers that a smoothing keeps for its thread between calls, so that a redraw allocates
// nothing and the allocator has no memory to hand back and fault in again. A smoothing whose
// source smooths as well works while the thread's first buffers are in use: it takes the next.
struct Scratch
{
    std::vector<double> values;
    std::vector<double> sums;
    std::vector<int> presents;
    // The xs read ahead and not answered yet, with their last averaged points.
    std::vector<double> pendingXs;
    std::vector<qint64> pendingPoints;
};

class ScratchLease
{
public:
    ScratchLease()
    {
        if (t_depth == t_pool.size())
            t_pool.emplace_back(new Scratch);
        m_scratch = t_pool[t_depth++].get();
        m_scratch->values.clear();
        m_scratch->pendingXs.clear();
        m_scratch->pendingPoints.clear();
        m_scratch->sums.resize(static_cast<size_t>(GROUP));
        m_scratch->presents.resize(static_cast<size_t>(GROUP));
    }
    ~ScratchLease()
    {
        // What a rare huge request needed is not kept for the thread's life.
        Scratch& scratch = *m_scratch;
        if (scratch.values.capacity() > KEPT_SCRATCH)
            std::vector<double>().swap(scratch.values);
        if (scratch.pendingXs.capacity() > KEPT_SCRATCH) {
            std::vector<double>().swap(scratch.pendingXs);
            std::vector<qint64>().swap(scratch.pendingPoints);
        }
        --t_depth;
    }
    ScratchLease(ScratchLease const&) = delete;
    ScratchLease& operator=(ScratchLease const&) = delete;

    Scratch& operator*() const { return *m_scratch; }

private:
    // One set of buffers per smoothing at work on this thread, the outermost first.
    static thread_local std::vector<std::unique_ptr<Scratch>> t_pool;
    static thread_local size_t t_depth;
    Scratch* m_scratch = nullptr;
};

thread_local std::vector<std::unique_ptr<Scratch>> ScratchLease::t_pool;
thread_local size_t ScratchLease::t_depth = 0;

// The xs a smoothing pass answers, ascending and numbers, handed out a batch at a time.
class XFeed
{
public:
    virtual ~XFeed() = default;
    // Up to `max` of the next xs into out; how many (0 once all are out).
    virtual int read(double* out, int max) = 0;
};

// xs[order[j]] (xs[j] without an order) for j = 0 ... count - 1.
class ListFeed : public XFeed
{
public:
    ListFeed(double const* xs, int const* order, qint64 count)
        : m_xs(xs)
        , m_order(order)
        , m_count(count)
    {
    }
    int read(double* out, int max) override
    {
        int const n = int(std::min<qint64>(max, m_count - m_next));
        for (int k = 0; k < n; ++k, ++m_next)
            out[k] = m_xs[m_order ? m_order[m_next] : m_next];
        return n;
    }

private:
    double const* m_xs;
    int const* m_order;
    qint64 m_count;
    qint64 m_next = 0;
};

// The grid points start + i * step for i = first ... last.
class GridFeed : public XFeed
{
public:
    GridFeed(double start, double step, qint64 first, qint64 last)
        : m_start(start)
        , m_step(step)
        , m_next(first)
        , m_last(last)
    {
    }
    int read(double* out, int max) override
    {
        int const n = int(std::clamp<qint64>(m_last - m_next + 1, 0, max));
        for (int k = 0; k < n; ++k, ++m_next)
            out[k] = m_start + double(m_next) * m_step;
        return n;
    }

private:
    double m_start;
    double m_step;
    qint64 m_next;
    qint64 m_last;
};

// The xs of DataView::evenXs: `count` of them from `from`, the step added cumulatively.
class EvenFeed : public XFeed
{
public:
    EvenFeed(double from, double step, qint64 count)
        : m_x(from)
        , m_step(step)
        , m_left(count)
    {
    }
    int read(double* out, int max) override
    {
        int const n = int(std::min<qint64>(max, m_left));
        for (int k = 0; k < n; ++k) {
            out[k] = m_x;
            m_x += m_step;
        }
        m_left -= n;
        return n;
    }

private:
    double m_x;
    double m_step;
    qint64 m_left;
};

class SmoothingPass;

// What passes on other threads read of a smoothing's sources, read on the calling thread before
// they start: the model's objects belong to that thread, and a series may load its samples when
// first asked. Only a recorded series, or a smoothing of one, either possibly in another unit.
struct SourceSnapshot
{
    struct Series
    {
        DataDataView const* view;
        QVector<Measurement> samples;
        InterpolationMethod const* method;
    };
    struct Conversion
    {
        ConversionDataView const* view;
        Unit const* from;
    };
    std::vector<Series> series;
    std::vector<Conversion> conversions;
    // The smoothings under the one read for.
    std::vector<SmoothingDataView const*> smoothings;

    // Reads what passes over `source` need; false where the source is of another kind.
    bool read(DataView& source)
    {
        DataView* underlying = &source;
        if (auto* conversion = dynamic_cast<ConversionDataView*>(&source)) {
            underlying = conversion->getOriginalDataView().data();
            conversions.push_back({conversion, underlying->getYUnit()});
        }
        if (auto const* view = dynamic_cast<DataDataView const*>(underlying)) {
            Series entry{view, {}, nullptr};
            if (!view->readWalkSource(entry.samples, entry.method))
                return false;
            series.push_back(std::move(entry));
            return true;
        }
        auto* smoothing = dynamic_cast<SmoothingDataView*>(underlying);
        if (!smoothing || typeid(*smoothing) != typeid(SmoothingDataView))
            return false;
        smoothings.push_back(smoothing);
        return read(*smoothing->getOriginalDataView());
    }

    Series const* of(DataDataView const* view) const
    {
        for (Series const& entry : series) {
            if (entry.view == view)
                return &entry;
        }
        return nullptr;
    }
    Conversion const* of(ConversionDataView const* view) const
    {
        for (Conversion const& entry : conversions) {
            if (entry.view == view)
                return &entry;
        }
        return nullptr;
    }
};

// The snapshot the passes of this thread read instead of the model, while one is set.
thread_local SourceSnapshot const* t_snapshot = nullptr;

class SnapshotScope
{
public:
    explicit SnapshotScope(SourceSnapshot const* snapshot)
        : m_previous(std::exchange(t_snapshot, snapshot))
    {
    }
    ~SnapshotScope() { t_snapshot = m_previous; }
    SnapshotScope(SnapshotScope const&) = delete;
    SnapshotScope& operator=(SnapshotScope const&) = delete;

private:
    SourceSnapshot const* m_previous;
};

// The source's values at the grid points low ... high (grid point i at start + i * step), as
// one request of all of them. A source that answers each x from its neighbours alone is asked
// piece by piece instead, each piece with the neighbouring grid points on both sides, so that
// it answers every point as the whole request would while only a few pieces are held.
//
// The end of the stretch (high) may be unknown at first: it is raised as it becomes known
// (setHigh), and until it is final only the points before the end known so far are handed out,
// since the last point's value depends on its being the last. A source asked for whole stretches,
// and a smoothing under this one, are only asked once the end is final (needsFinalHigh).
class GridValues
{
public:
    GridValues(DataView& source, double start, double step, qint64 low, qint64 high, std::vector<double>& values);
    ~GridValues();

    bool needsFinalHigh() const { return !m_inPieces || m_smoothing; }
    void setHigh(qint64 high, bool final)
    {
        m_high = high;
        m_final = final;
        if (m_walk)
            m_walk->extendTo(high);
    }

    // Makes the values up to index `last` available; those below `keep` may go. A pass that skipped
    // xs (SmoothingPass::skip) may ask from beyond the values fetched so far: the grid points
    // between are not worked out.
    void require(qint64 last, qint64 keep)
    {
        if (keep > m_end)
            jumpTo(keep);
        while (m_end <= last)
            fetch(keep);
    }
    double at(qint64 i) const { return m_values[size_t(i - m_first)]; }
    // The values from index i on, up to end() - 1.
    double const* from(qint64 i) const { return m_values.data() + (i - m_first); }
    qint64 end() const { return m_end; }

private:
    double x(qint64 i) const { return m_start + double(i) * m_step; }
    void fetch(qint64 keep);
    void jumpTo(qint64 index);
    // The pass of the smoothing below, made when first needed; false when none can be laid.
    bool startSmoothingPass();
    void convert(double* values, qint64 count) const;

    DataView& m_source;
    double m_start;
    double m_step;
    qint64 m_low;
    qint64 m_high;
    bool m_final = true;
    bool m_inPieces;
    // Values of the grid points m_first ... m_end - 1.
    qint64 m_first;
    qint64 m_end;
    std::vector<double>& m_values;
    QVector<double> m_xs;
    std::optional<DataDataView::GridWalk> m_walk;
    ConversionDataView* m_conversion = nullptr;
    // The source unit of the conversion, read before where the pass runs on another thread.
    Unit const* m_convertedFrom = nullptr;
    // A smoothing under this one, worked out along the grid instead of for the whole stretch at
    // once, once the stretch's end is final.
    SmoothingDataView* m_smoothing = nullptr;
    std::unique_ptr<GridFeed> m_smoothingFeed;
    std::unique_ptr<SmoothingPass> m_smoothingPass;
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

// The smoothed values at ascending xs, worked out along them: each averaged point is the mean of
// the window of grid values before it, and each x is answered between the averaged points around it.
// The grid is laid only where xs need it: around each x the N + 1 grid values behind its two
// neighbouring averaged points; stretches closer than a window are joined. The xs are read a little
// ahead, as far as the stretch they are in must be known, so that a long row of xs costs no list of
// them.
class SmoothingPass
{
public:
    SmoothingPass(DataView& source, SmoothingDataView::Grid const& grid, XFeed& feed)
        : m_source(source)
        , m_start(grid.start)
        , m_step(grid.step)
        , m_inverseStep(1.0 / grid.step)
        , m_N(grid.sampleCount)
        , m_half(grid.sampleCount / 2)
        , m_feed(feed)
        , m_xs((*m_scratch).pendingXs)
        , m_points((*m_scratch).pendingPoints)
    {
    }

    // The answers for the next `count` xs, in their order.
    void take(qint64 count, double* out) { advance(count, out); }

    // Passes over the next `count` xs without answering them: what comes after is answered as if
    // they had been, while the averaged points only they needed are not worked out, nor the grid
    // values behind them (where the source is asked piece by piece, as GridValues::jumpTo says).
    // Passes that each skip to another part of the xs answer the parts side by side.
    void skip(qint64 count) { advance(count, nullptr); }

private:
    // take, or skip without `out`.
    void advance(qint64 count, double* out)
    {
        qint64 done = 0;
        while (done < count) {
            if (m_head == m_xs.size() && !readMore()) {
                if (out)
                    std::fill(out + done, out + count, NaN); // more asked than fed
                return;
            }
            if (!m_open) {
                // The first averaged point is N - half: before it there is no full window.
                if (m_points[m_head] < m_N - m_half) {
                    if (out)
                        out[done] = NaN;
                    ++done;
                    ++m_head;
                } else {
                    openStretch();
                }
                continue;
            }
            if (m_count > 0 && m_head < m_members && m_points[m_head] + 1 < m_p0 + m_count) {
                qint64 const p = m_points[m_head] + 1;
                if (!out) {
                    for (; done < count && m_head < m_members && m_points[m_head] + 1 == p; ++m_head)
                        ++done;
                    continue;
                }
                if (!m_computed)
                    computeGroup();
                // Straight-line interpolation between the averaged points around each x: the last
                // one at or before it and the one after.
                double const previous = mean(sumAt(p - 1), presentAt(p - 1));
                double const averaged = mean(sumAt(p), presentAt(p));
                double const xa = gridX(p - 1);
                double const xb = gridX(p);
                for (; done < count && m_head < m_members && m_points[m_head] + 1 == p; ++m_head)
                    out[done++] = previous + (m_xs[m_head] - xa) * (averaged - previous) / (xb - xa);
                continue;
            }
            nextGroup(out != nullptr);
        }
    }

    // Averaged points worked out together, and the xs read in one go.
    static constexpr int BATCH = 1024;

    static double mean(double sum, int present) { return present > 0 ? sum / present : NaN; }
    double gridX(qint64 i) const { return m_start + double(i) * m_step; }
    double sumAt(qint64 p) const { return p >= m_p0 ? m_sums[size_t(p - m_p0)] : m_carriedSum; }
    int presentAt(qint64 p) const { return p >= m_p0 ? m_presents[size_t(p - m_p0)] : m_carriedPresent; }

    // m, the last averaged point at or before x (averaged point p stands at grid x p and is the
    // mean of the grid values p + half - N ... p + half - 1).
    qint64 lastPointOf(double x) const
    {
        // The first guess comes from a multiplication where x is two or more grid points in (a
        // division and a floor cost more than all the rest): as the grid's xs only grow with their
        // index, the searches below settle on the same point from any guess there.
        double const guess = (x - m_start) * m_inverseStep;
        qint64 k = guess >= 2.0 && guess < 1e15 ? qint64(guess) + 1 : qint64(std::floor((x - m_start) / m_step)) + 1;
        while (k > 1 && gridX(k - 1) > x)
            --k;
        while (!(gridX(k) > x))
            ++k;
        return k - 1;
    }

    // Reads the next batch of xs; false when none are left.
    bool readMore()
    {
        if (m_fedAll)
            return false;
        if (m_head > 0 && m_head >= m_xs.size() / 2) {
            m_xs.erase(m_xs.begin(), m_xs.begin() + std::ptrdiff_t(m_head));
            m_points.erase(m_points.begin(), m_points.begin() + std::ptrdiff_t(m_head));
            m_members = m_members > m_head ? m_members - m_head : 0;
            m_head = 0;
        }
        size_t const size = m_xs.size();
        m_xs.resize(size + BATCH);
        int const read = m_feed.read(m_xs.data() + size, BATCH);
        m_xs.resize(size + size_t(read));
        m_points.resize(m_xs.size());
        for (size_t i = size; i < m_xs.size(); ++i)
            m_points[i] = lastPointOf(m_xs[i]);
        if (read == 0)
            m_fedAll = true;
        return read > 0;
    }

    void openStretch()
    {
        qint64 const point = m_points[m_head];
        m_low = point + m_half - m_N;
        m_high = point + m_half;
        m_members = m_head + 1;
        m_closed = false;
        m_firstPoint = point;
        m_count = 0;
        m_grid.emplace(m_source, m_start, m_step, m_low, m_high, (*m_scratch).values);
        m_open = true;
    }

    // Takes in the following xs while they belong to the stretch, until the stretch is closed or
    // reaches averaged point `point` (or, for a grid asked for whole stretches, is closed).
    void extendStretch(qint64 point)
    {
        bool const whole = m_grid->needsFinalHigh();
        while (!m_closed && (whole || m_points[m_members - 1] < point)) {
            if (m_members == m_xs.size() && !readMore()) {
                m_closed = true;
                break;
            }
            qint64 const next = m_points[m_members];
            if (next + m_half - m_N <= m_high + m_N && m_high - m_low < MAX_STRETCH) {
                m_high = std::max(m_high, next + m_half);
                ++m_members;
            } else {
                m_closed = true;
            }
        }
    }

    // The next group of averaged points of the stretch (closes the stretch when its xs are all
    // answered). The group's points up to the one after the stretch's last x are worked out; while
    // xs are skipped, only when an x is answered in it (computeGroup).
    void nextGroup(bool answering)
    {
        qint64 p0 = m_firstPoint;
        if (m_count > 0) {
            // The point before the group, for an x just before the group's first point.
            m_carried = m_computed;
            if (m_computed) {
                m_carriedSum = m_sums[size_t(m_count - 1)];
                m_carriedPresent = m_presents[size_t(m_count - 1)];
            }
            p0 = m_p0 + GROUP;
        }
        // A full group needs the stretch known up to its last point.
        extendStretch(p0 + GROUP - 1);
        if (m_closed && m_head == m_members) {
            m_open = false;
            m_grid.reset();
            m_count = 0;
            return;
        }
        qint64 const lastNeeded = m_points[m_members - 1] + 1;
        qint64 const count = m_closed ? std::min<qint64>(GROUP, lastNeeded - p0 + 1) : GROUP;
        m_grid->setHigh(m_high, m_closed);
        m_p0 = p0;
        m_count = int(count);
        m_computed = false;
        if (answering)
            computeGroup();
    }

    void computeGroup()
    {
        if (m_p0 != m_firstPoint && !m_carried) {
            // The group before was skipped: it is worked out for its last point (every group but
            // a stretch's last is full).
            groupSums(*m_grid, m_p0 - GROUP + m_half - m_N, GROUP, m_N, m_sums, m_presents);
            m_carriedSum = m_sums[size_t(GROUP - 1)];
            m_carriedPresent = m_presents[size_t(GROUP - 1)];
            m_carried = true;
        }
        groupSums(*m_grid, m_p0 + m_half - m_N, m_count, m_N, m_sums, m_presents);
        m_computed = true;
    }

    DataView& m_source;
    double m_start;
    double m_step;
    double m_inverseStep;
    int m_N;
    int m_half;
    XFeed& m_feed;
    bool m_fedAll = false;
    ScratchLease const m_scratch;
    double* const m_sums = (*m_scratch).sums.data();
    int* const m_presents = (*m_scratch).presents.data();
    // The xs read and not answered yet (from m_head on) and their last averaged points.
    std::vector<double>& m_xs;
    std::vector<qint64>& m_points;
    size_t m_head = 0;
    // The stretch being answered: the grid points m_low ... m_high around the xs before
    // m_members; closed once the xs after are known not to belong to it.
    bool m_open = false;
    bool m_closed = false;
    qint64 m_low = 0;
    qint64 m_high = 0;
    size_t m_members = 0;
    qint64 m_firstPoint = 0;
    std::optional<GridValues> m_grid;
    // The group worked out last: averaged points m_p0 ... m_p0 + m_count - 1 (none yet when 0),
    // and the point before it.
    qint64 m_p0 = 0;
    int m_count = 0;
    // Whether the group's sums, and those of the point before it, are worked out (not while xs
    // are skipped).
    bool m_computed = false;
    bool m_carried = false;
    double m_carriedSum = 0.0;
    int m_carriedPresent = 0;
};

GridValues::GridValues(DataView& source, double start, double step, qint64 low, qint64 high, std::vector<double>& values)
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
    // A recorded series walks the grid itself, without a request per piece; so does a smoothing of
    // one; and either seen in another unit, its values converted as they come.
    DataView* underlying = &source;
    if (auto* conversion = dynamic_cast<ConversionDataView*>(&source)) {
        m_conversion = conversion;
        underlying = conversion->getOriginalDataView().data();
        if (t_snapshot) {
            SourceSnapshot::Conversion const* snapshot = t_snapshot->of(conversion);
            if (!snapshot)
                throw std::logic_error("a smoothing pass off its thread met a conversion not read before");
            m_convertedFrom = snapshot->from;
        }
    }
    if (auto const* series = dynamic_cast<DataDataView const*>(underlying)) {
        if (t_snapshot) {
            SourceSnapshot::Series const* snapshot = t_snapshot->of(series);
            if (!snapshot)
                throw std::logic_error("a smoothing pass off its thread met a series not read before");
            m_walk.emplace(snapshot->samples, snapshot->method, start, step, low, high);
        } else {
            m_walk.emplace(*series, start, step, low, high);
        }
        if (!m_walk->isValid())
            m_walk.reset();
        else
            m_inPieces = true;
    } else if (auto* smoothing = dynamic_cast<SmoothingDataView*>(underlying);
               smoothing && typeid(*smoothing) == typeid(SmoothingDataView)) {
        m_smoothing = smoothing;
        m_inPieces = true;
    }
    if (m_inPieces)
        m_values.reserve(size_t(GROUP + SmoothingDataView::MAX_SAMPLE_COUNT + 2 * PIECE + 2));
}

GridValues::~GridValues() = default;

bool GridValues::startSmoothingPass()
{
    if (m_smoothingPass)
        return true;
    if (!m_smoothing)
        return false;
    // The smoothing below answers the stretch's grid points as one request of them would.
    SmoothingDataView::Grid grid;
    if (m_smoothing->layGrid(x(m_low), x(m_high), grid)) {
        m_smoothingFeed.reset(new GridFeed(m_start, m_step, m_low, m_high));
        m_smoothingPass.reset(new SmoothingPass(*m_smoothing->getOriginalDataView(), grid, *m_smoothingFeed));
        return true;
    }
    // Its source's values then, as it answers the whole request.
    m_smoothing = nullptr;
    m_inPieces = m_source.answersEachXLocally();
    return false;
}

void GridValues::jumpTo(qint64 index)
{
    // Only sources answered piece by piece give each grid point what the whole request would
    // wherever the request starts; skipping passes are only made over such sources.
    bool const smoothing = startSmoothingPass();
    if (!m_inPieces)
        throw std::logic_error("a smoothing pass skipped over a source asked for whole stretches");
    if (smoothing)
        m_smoothingPass->skip(index - m_end);
    m_values.clear();
    m_first = index;
    m_end = index;
}

void GridValues::convert(double* values, qint64 count) const
{
    if (!m_conversion)
        return;
    if (t_snapshot)
        m_conversion->convertValues(values, count, m_convertedFrom);
    else
        m_conversion->convertValues(values, count);
}

void GridValues::fetch(qint64 keep)
{
    qint64 const next = m_end;
    startSmoothingPass();
    // The last point's value depends on its being the last: it waits until the end is final.
    qint64 const limit = m_final ? m_high : m_high - 1;
    qint64 const last = m_inPieces ? std::min(limit, next + PIECE - 1) : limit;
    if (keep > m_first) {
        qint64 const drop = std::min(keep, m_end) - m_first;
        m_values.erase(m_values.begin(), m_values.begin() + drop);
        m_first += drop;
    }
    if (m_walk || m_smoothingPass) {
        size_t const size = m_values.size();
        m_values.resize(size + size_t(last - next + 1));
        if (m_walk)
            m_walk->values(next, last, m_values.data() + size);
        else
            m_smoothingPass->take(last - next + 1, m_values.data() + size);
        convert(m_values.data() + size, last - next + 1);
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

double SmoothingDataView::windowWidth() const
{
    // The window in x units (seconds for a view over run time).
    double width = getXForTime(window);
    double const origin = getXForTime(0);
    if (std::isfinite(origin))
        width -= origin;
    return width;
}

bool SmoothingDataView::layGrid(double firstX, double lastX, Grid& grid) const
{
    double const width = windowWidth();
    if (!std::isfinite(width) || !(width > 0))
        return false;
    grid.sampleCount = sampleCount;
    grid.step = width / sampleCount;
    grid.start = firstX - width;
    // A step lost in the rounding of x cannot make a grid.
    double const magnitude = std::max(std::fabs(grid.start), std::fabs(lastX + width));
    return grid.step > magnitude * 1e-12;
}

QVector<double> SmoothingDataView::getValues(double from, double to, int n)
{
    return getValuesInParts(from, to, n, 1, PartRunner());
}

QVector<double> SmoothingDataView::getValuesInParts(double from, double to, int n, int parts, PartRunner const& run,
                                                    int minPartGridPoints)
{
    double const step = (to - from) / n;
    if (n < 2 || !std::isfinite(from) || !std::isfinite(step) || !(step >= 0))
        return DataView::getValues(from, to, n);
    // The last of the xs, as evenXs adds up to it.
    double lastX = from;
    for (int i = 1; i < n; ++i)
        lastX += step;
    Grid grid;
    if (!std::isfinite(lastX) || !layGrid(from, lastX, grid))
        return DataView::getValues(from, to, n);
    QVector<double> result(n);
    double* const out = result.data();
    SourceSnapshot snapshot;
    if (parts >= 2 && run && snapshot.read(*source)) {
        // The grid points worked out: this smoothing's and those of the smoothings under it.
        double points = (lastX - grid.start) / grid.step;
        for (SmoothingDataView const* smoothing : snapshot.smoothings) {
            Grid below;
            if (smoothing->layGrid(grid.start, lastX, below))
                points += (lastX - below.start) / below.step;
        }
        parts = int(std::min<double>({double(parts), double(n), points / std::max(minPartGridPoints, 1)}));
    } else {
        parts = 1;
    }
    if (parts < 2) {
        EvenFeed feed(from, step, n);
        SmoothingPass(*source, grid, feed).take(n, out);
        return result;
    }
    // Each part's pass reads every x before its own, to lay the stretches and groups as one pass
    // does, and works out only what its own xs need.
    run(parts, [&](int part) {
        SnapshotScope const scope(&snapshot);
        qint64 const begin = qint64(n) * part / parts;
        qint64 const end = qint64(n) * (part + 1) / parts;
        EvenFeed feed(from, step, n);
        SmoothingPass pass(*source, grid, feed);
        pass.skip(begin);
        pass.take(end - begin, out + begin);
    });
    return result;
}

bool SmoothingDataView::smooth(QVector<double> const& xs, QVector<double>& result)
{
    int const n = xs.size();
    result = QVector<double>(n, NaN);
    if (n == 0)
        return true;
    double const width = windowWidth();
    if (!std::isfinite(width) || !(width > 0))
        return false;

    // The requested x that are numbers, in ascending order (an order only when they are not
    // already).
    auto const less = [](double x, double y) { return !std::isnan(x) && (std::isnan(y) || x < y); };
    QVector<int> order;
    if (!std::is_sorted(xs.begin(), xs.end(), less))
        ascendingOrder(xs, order);
    auto const sortedAt = [&](int j) { return order.isEmpty() ? xs[j] : xs[order[j]]; };
    int finiteCount = 0;
    while (finiteCount < n && std::isfinite(sortedAt(finiteCount)))
        ++finiteCount;
    if (finiteCount == 0)
        return true;
    Grid grid;
    if (!layGrid(sortedAt(0), sortedAt(finiteCount - 1), grid))
        return false;

    ListFeed feed(xs.constData(), order.isEmpty() ? nullptr : order.constData(), finiteCount);
    SmoothingPass pass(*source, grid, feed);
    if (order.isEmpty()) {
        pass.take(finiteCount, result.data());
        return true;
    }
    double answers[1024];
    for (int j = 0; j < finiteCount; j += 1024) {
        int const count = std::min(1024, finiteCount - j);
        pass.take(count, answers);
        for (int k = 0; k < count; ++k)
            result[order[j + k]] = answers[k];
    }
    return true;
}

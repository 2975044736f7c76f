// GPS split timing: positions read from the run's latitude and longitude series, the times at
// which the run passes a point, the pass times of a layout's split points, the search for a
// plausible start/finish point, the rebuilding of laps from those times and the magnet split
// delay.

#include "model/entities/Lap.h"
#include "model/entities/LastSample.h"
#include "model/entities/Run.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/Store.h"
#include "model/storage/StoreTransaction.h"
#include "model/values/Data.h"
#include "model/values/Location2D.h"

#include <QMap>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Scan step and look-back of the time search.
constexpr qint64 RESOLUTION = TD_ONE_SECOND / 10;
constexpr qint64 LOOKBACK_TIME = TD_ONE_SECOND / 2;
// Farther than this from the point, the time search jumps FAR_SKIP ahead.
constexpr double FAR_DISTANCE = 10000.0;
constexpr qint64 FAR_SKIP = 10 * TD_ONE_SECOND;
// Candidate step and scan step of the start/finish search.
constexpr qint64 DELTA_START_T = 5 * TD_ONE_SECOND;
constexpr qint64 DELTA_T = TD_ONE_SECOND / 10;
static_assert(DELTA_START_T % DELTA_T == 0, "candidates lie on the scan grid");

constexpr double LARGEST = std::numeric_limits<double>::max();

// Layouts of kart and speedway type have tighter thresholds; types 4 and 5, unknown ones and no
// layout are treated like cars.
bool isTightLayout(JyxReference<TrackLayout> const& layout)
{
    if (!layout)
        return false;
    int const type = layout->getType();
    return type == TrackLayout::KART || type == TrackLayout::SPEEDWAY;
}

// a mod n in [0, n) also for negative a.
int modulo(int a, int n)
{
    int const r = a % n;
    return r < 0 ? r + n : r;
}

// Seconds to nanoseconds, truncated; TD_INVALID for NaN, infinities and values out of range.
qint64 toNanoseconds(double seconds)
{
    double const ns = seconds * double(TD_ONE_SECOND);
    if (!std::isfinite(ns) || ns >= double(std::numeric_limits<qint64>::max())
        || ns <= double(std::numeric_limits<qint64>::min()))
        return TD_INVALID;
    return static_cast<qint64>(ns);
}

// The crossing time to the nearest millisecond (halves away from zero).
qint64 toWholeMilliseconds(qint64 time)
{
    qint64 const half = TD_ONE_MSECOND / 2;
    return time >= 0 ? (time + half) / TD_ONE_MSECOND * TD_ONE_MSECOND
                     : -((-time + half) / TD_ONE_MSECOND * TD_ONE_MSECOND);
}

// Bounding boxes of positions sampled on an even time grid, as a binary tree, for finding the
// first sample at or after an index that lies outside (or inside) a circle around a point
// without looking at every sample. NaN positions never match.
class PositionIndex
{
public:
    explicit PositionIndex(QVector<Location2D> const& positions)
        : m_positions(positions)
    {
        m_size = 1;
        while (m_size < positions.size())
            m_size *= 2;
        m_boxes.fill(Box(), 2 * m_size);
        for (int i = 0; i < positions.size(); ++i) {
            Location2D const& p = positions.at(i);
            if (!std::isnan(p.latitude) && !std::isnan(p.longitude))
                m_boxes[m_size + i] = Box(p);
        }
        for (int node = m_size - 1; node >= 1; --node)
            m_boxes[node] = Box::unite(m_boxes.at(2 * node), m_boxes.at(2 * node + 1));
    }

    // The first index >= from whose distance to the centre is above the radius; -1 when none.
    int firstFartherThan(Location2D const& centre, double radius, int from) const
    {
        return find(
            1, 0, m_size, from, [&](Box const& box) { return box.maxDistanceBound(centre) > radius; },
            [&](Location2D const& p) { return p.distanceTo(centre) > radius; });
    }

    // The first index >= from whose distance to the centre is below the radius; -1 when none.
    int firstNearerThan(Location2D const& centre, double radius, int from) const
    {
        return find(
            1, 0, m_size, from, [&](Box const& box) { return box.minDistanceBound(centre) < radius; },
            [&](Location2D const& p) { return p.distanceTo(centre) < radius; });
    }

private:
    // Bounds of Location2D::distanceTo between a point and any point of the box (same flat
    // projection; the cosine of the mean latitude bounded over the box).
    struct Box
    {
        bool empty = true;
        double minLat = 0.0, maxLat = 0.0, minLon = 0.0, maxLon = 0.0;

        Box() = default;
        explicit Box(Location2D const& p)
            : empty(false)
            , minLat(p.latitude)
            , maxLat(p.latitude)
            , minLon(p.longitude)
            , maxLon(p.longitude)
        {
        }
        static Box unite(Box const& a, Box const& b)
        {
            if (a.empty)
                return b;
            if (b.empty)
                return a;
            Box box;
            box.empty = false;
            box.minLat = std::min(a.minLat, b.minLat);
            box.maxLat = std::max(a.maxLat, b.maxLat);
            box.minLon = std::min(a.minLon, b.minLon);
            box.maxLon = std::max(a.maxLon, b.maxLon);
            return box;
        }
        // The range of cos(mean latitude) between the centre and a point of the box.
        void cosineRange(Location2D const& c, double& low, double& high) const
        {
            double const a = (c.latitude + minLat) * 0.5 * M_PI / 180.0;
            double const b = (c.latitude + maxLat) * 0.5 * M_PI / 180.0;
            double const ca = std::cos(a);
            double const cb = std::cos(b);
            low = std::min(ca, cb);
            high = (a <= 0.0 && b >= 0.0) ? 1.0 : std::max(ca, cb);
        }
        double maxDistanceBound(Location2D const& c) const
        {
            if (empty)
                return -1.0;
            double low = 0.0, high = 0.0;
            cosineRange(c, low, high);
            double const dLat = std::max(std::abs(c.latitude - minLat), std::abs(c.latitude - maxLat));
            double const dLon = std::max(std::abs(c.longitude - minLon), std::abs(c.longitude - maxLon));
            double const y = Location2D::METRES_PER_DEGREE * dLat;
            double const x = Location2D::METRES_PER_DEGREE * dLon * std::abs(high);
            return std::sqrt(x * x + y * y) * (1.0 + 1e-9) + 1e-6;
        }
        double minDistanceBound(Location2D const& c) const
        {
            if (empty)
                return LARGEST;
            double low = 0.0, high = 0.0;
            cosineRange(c, low, high);
            double const dLat = std::max({0.0, minLat - c.latitude, c.latitude - maxLat});
            double const dLon = std::max({0.0, minLon - c.longitude, c.longitude - maxLon});
            double const y = Location2D::METRES_PER_DEGREE * dLat;
            double const x = Location2D::METRES_PER_DEGREE * dLon * std::max(0.0, low);
            return std::max(0.0, std::sqrt(x * x + y * y) * (1.0 - 1e-9) - 1e-6);
        }
    };

    template <class BoxMayMatch, class PointMatches>
    int find(
        int node, int begin, int end, int from, BoxMayMatch const& boxMayMatch, PointMatches const& pointMatches) const
    {
        if (end <= from || begin >= m_positions.size())
            return -1;
        Box const& box = m_boxes.at(node);
        if (box.empty || !boxMayMatch(box))
            return -1;
        if (end - begin == 1)
            return pointMatches(m_positions.at(begin)) ? begin : -1;
        int const middle = (begin + end) / 2;
        int const left = find(2 * node, begin, middle, from, boxMayMatch, pointMatches);
        if (left >= 0)
            return left;
        return find(2 * node + 1, middle, end, from, boxMayMatch, pointMatches);
    }

    QVector<Location2D> m_positions;
    QVector<Box> m_boxes;
    int m_size = 1;
};

} // namespace

// Location cache ------------------------------------------------------------------------------

void Run::beginFetchingLocations()
{
    ChannelSet const channels = getChannelsWithData();
    JyxReference<Channel> const latitude = channels.getFirstChannelWithType(Channel::TYPE_LATITUDE);
    JyxReference<Channel> const longitude = channels.getFirstChannelWithType(Channel::TYPE_LONGITUDE);
    if (latitude)
        m_fetchedLatitude = getData(latitude, false);
    if (longitude)
        m_fetchedLongitude = getData(longitude, false);
}

void Run::endFetchingLocations()
{
    m_fetchedLatitude = JyxReference<Data>::null;
    m_fetchedLongitude = JyxReference<Data>::null;
}

Location2D Run::getLocationAt(qint64 time, qint64 window)
{
    bool const ownFetch = !m_fetchedLatitude;
    if (ownFetch)
        beginFetchingLocations();
    qint64 const from = time - window;
    qint64 const to = time + window;
    Location2D const location(m_fetchedLatitude ? m_fetchedLatitude->getValue(from, to) : 0.0,
        m_fetchedLongitude ? m_fetchedLongitude->getValue(from, to) : 0.0);
    if (ownFetch)
        endFetchingLocations();
    return location;
}

// Thresholds ----------------------------------------------------------------------------------

double Run::getMaximumTrackLocationError(bool wide)
{
    bool const tight = isTightLayout(getTrackLayout());
    if (wide)
        return tight ? 20.0 : 40.0;
    return tight ? 10.0 : 20.0;
}

double Run::getMinimumSplitSeparation(bool wide)
{
    return 1.5 * getMaximumTrackLocationError(wide);
}

double Run::getMinimumDistanceToPassPoint()
{
    JyxReference<TrackLayout> const layout = getTrackLayout();
    return layout && layout->getType() == TrackLayout::CAR ? 5.0 : 1.0;
}

// Passes --------------------------------------------------------------------------------------

qint64 Run::getTimeAt(Location2D const& point, qint64 start, int skip)
{
    qint64 const runTime = getRunTime();
    // No arithmetic on "no time", and none that could overflow.
    if (start == TD_INVALID || start > runTime)
        return TD_INVALID;
    beginFetchingLocations();
    qint64 const end = start > runTime - TD_MAX_RUN_TIME_SEARCH_WITHOUT_HIT
        ? runTime
        : std::min(start + TD_MAX_RUN_TIME_SEARCH_WITHOUT_HIT, runTime);
    double const near = getMaximumTrackLocationError(false);
    double const leave = getMinimumSplitSeparation(false);
    double const pass = getMinimumDistanceToPassPoint();

    qint64 t = start;
    double bestDistance = LARGEST;
    qint64 bestTime = TD_INVALID;
    Location2D bestPosition;
    int passes = 0;
    bool waiting = false;
    qint64 lastPassTime = TD_INVALID;

    while (t <= end) {
        Location2D const position = getLocationAt(t, TD_ONE_MSECOND);
        double const d = position.distanceTo(point);
        if (d > FAR_DISTANCE) {
            t += FAR_SKIP + RESOLUTION;
            continue;
        }
        if (waiting) {
            if (d <= leave || t - lastPassTime <= MINIMUM_GPS_SPLIT_TIMEOUT) {
                t += RESOLUTION;
                continue;
            }
            waiting = false;
        }
        if (d < bestDistance && d < near) {
            bestDistance = d;
            bestTime = t;
            bestPosition = position;
        }
        if (!std::isfinite(d)) {
            t += RESOLUTION;
            continue;
        }
        if (bestTime != TD_INVALID && d > pass + bestDistance) {
            if (passes >= skip) {
                // The foot of the point on the segment from the sample LOOKBACK_TIME before the
                // closest one to the closest one.
                qint64 const t1 = bestTime;
                qint64 const t0 = std::max(t1 - LOOKBACK_TIME, start);
                Location2D const a = getLocationAt(t0, TD_ONE_MSECOND);
                endFetchingLocations();
                double const da = a.distanceTo(point);
                double const db = bestPosition.distanceTo(point);
                double const c = a.distanceTo(bestPosition);
                if (c == 0.0 || !std::isfinite(c) || !std::isfinite(da))
                    return (t0 + t1) / 2;
                double const offset = (c * c + da * da - db * db) * double(t1 - t0) / (2.0 * c * c);
                // Not clamped to the segment, but never beyond what a time can hold.
                if (!(std::abs(offset) < 1e18))
                    return (t0 + t1) / 2;
                return t0 + static_cast<qint64>(offset);
            }
            ++passes;
            waiting = true;
            lastPassTime = t;
            bestTime = TD_INVALID;
            bestDistance = LARGEST;
        }
        t += RESOLUTION;
    }
    endFetchingLocations();
    return TD_INVALID;
}

QList<qint64> Run::getLocationHitTimes(Location2D const& point)
{
    return getGPSSplitTimes({point});
}

QList<qint64> Run::getGPSSplitTimes(LocationList const& points)
{
    int const n = points.size();
    QList<qint64> result;
    if (n == 0)
        return result;

    // Every pass of every point, more than a second after the previous pass of that point.
    QVector<QPair<qint64, int>> passes;
    for (int j = 0; j < n; ++j) {
        qint64 from = 0;
        int skip = 0;
        for (;;) {
            qint64 const t = getTimeAt(points.at(j), from, skip);
            if (t == TD_INVALID)
                break;
            if (t < from + TD_ONE_SECOND) {
                ++skip;
                continue;
            }
            passes.append(qMakePair(t, j));
            from = t;
            skip = 1;
        }
    }
    std::sort(passes.begin(), passes.end());
    if (passes.isEmpty())
        return result;

    // Typical lengths of the sectors that start at a point that was missed at least once.
    QMap<int, double> typicalLength;
    if (timeDistanceConversionPossible()) {
        QSet<int> gapStarts;
        for (int k = 1; k < passes.size(); ++k) {
            int const previous = passes.at(k - 1).second;
            int const stop = modulo(passes.at(k).second - 1, n);
            for (int p = previous; p != stop; p = modulo(p + 1, n))
                gapStarts.insert(p);
        }
        QMap<int, QPair<double, int>> totals;
        for (int k = 1; k < passes.size() && !gapStarts.isEmpty(); ++k) {
            int const p = passes.at(k - 1).second;
            if (!gapStarts.contains(p) || passes.at(k).second != modulo(p + 1, n)
                || passes.at(k - 1).first >= passes.at(k).first)
                continue;
            double const d0 = timeToDistance(double(passes.at(k - 1).first) / double(TD_ONE_SECOND));
            double const d1 = timeToDistance(double(passes.at(k).first) / double(TD_ONE_SECOND));
            if (d0 < d1) {
                QPair<double, int>& total = totals[p];
                total.first += d1 - d0;
                total.second += 1;
            }
        }
        for (auto it = totals.constBegin(); it != totals.constEnd(); ++it) {
            if (it.value().second > 0)
                typicalLength.insert(it.key(), it.value().first / it.value().second);
        }
    }

    // One entry per crossing; missed crossings are estimated.
    int const first = passes.first().second;
    result.append(0);
    for (int k = 0; k < modulo(first - 1, n); ++k)
        result.append(0);
    qint64 last = 0;
    int missed = 0;
    int expected = first;
    for (QPair<qint64, int> const& pass : qAsConst(passes)) {
        qint64 const time = pass.first;
        int const i = pass.second;
        if (i != 0 && i == modulo(expected - 1, n))
            continue; // a second pass of the point just passed
        int const skipped = modulo(i - expected, n);
        for (int remaining = skipped; expected != i; --remaining) {
            qint64 estimate = last + (time - last) / (remaining + 1);
            double const length = typicalLength.value(modulo(expected - 1, n), 0.0);
            if (length > 0.0) {
                double const from = timeToDistance(double(last) / double(TD_ONE_SECOND));
                qint64 const byDistance = toNanoseconds(distanceToTime(length + from));
                if (byDistance != TD_INVALID && byDistance > last && time > byDistance)
                    estimate = byDistance;
            }
            result.append(estimate);
            last = estimate;
            expected = modulo(expected + 1, n);
        }
        result.append(time);
        missed += skipped;
        last = time;
        expected = modulo(i + 1, n);
    }
    if (missed < result.size() / n)
        return result;
    return QList<qint64>();
}

// Start/finish search -------------------------------------------------------------------------

Location2D Run::findPlausibleStartFinishPoint(bool wide)
{
    qint64 const end = std::min(getRunTime(), TD_MAX_RUN_TIME_SEARCH_WITHOUT_HIT);
    qint64 const firstCandidate = wide ? end / 5 : end / 4;
    if (firstCandidate >= end)
        return Location2D();
    double const pass = getMinimumDistanceToPassPoint();
    double const back = getMaximumTrackLocationError(wide);

    // Every candidate and every sample compared with it lie on one grid of DELTA_T steps from
    // the first candidate: read the positions once, and index them so that neither a vehicle
    // that stands still nor one that never comes back makes the search quadratic.
    beginFetchingLocations();
    QVector<Location2D> positions;
    positions.reserve(int((end - firstCandidate) / DELTA_T + 1));
    for (qint64 t = firstCandidate; t < end; t += DELTA_T)
        positions.append(getLocationAt(t, TD_ONE_MSECOND));
    endFetchingLocations();

    PositionIndex const index(positions);
    int const candidateStep = int(DELTA_START_T / DELTA_T);
    for (int m0 = 0; m0 < positions.size(); m0 += candidateStep) {
        Location2D const& candidate = positions.at(m0);
        // The first sample farther than the pass distance; from there on (itself included) the
        // first one back within the error threshold.
        int const left = index.firstFartherThan(candidate, pass, m0 + 1);
        if (left < 0)
            continue;
        if (index.firstNearerThan(candidate, back, left) >= 0)
            return candidate;
    }
    return Location2D();
}

// Laps from GPS timing -------------------------------------------------------------------------

bool Run::recalculateLapsWithGPSTiming()
{
    JyxReference<TrackLayout> const layout = getTrackLayout();
    if (!layout || layout->getStartFinishReceiver() != TrackReceiver::GPS
        || layout->getSplitReceiver() != TrackReceiver::GPS)
        return false;
    SplitSource const previous = getSplitSource();
    SplitSource source = previous;
    source.type = TrackReceiver::GPS;
    source.info.splitPoints = layout->getSplitPoints();
    source.info.splitReceiver = layout->getSplitReceiver();
    source.info.startFinishReceiver = layout->getStartFinishReceiver();

    // Timing that fails leaves the run as it was: its split source and its laps.
    int const n = source.info.splitPoints.size();
    QList<qint64> times;
    if (n > 0) {
        times = getGPSSplitTimes(source.info.splitPoints);
        if (times.isEmpty())
            return false;
    }
    // The new source and the laps built from it are kept together, or neither.
    return inStoreTransaction(getStore(), "recalculateLapsWithGPSTiming", [&] {
        setSplitSource(source);
        try {
            return rebuildLapsFromSplitTimes(n, times);
        } catch (...) {
            setSplitSource(previous);
            throw;
        }
    });
}

bool Run::recalculateSplitTimes()
{
    SplitSource const source = getSplitSource();
    if (source.info.startFinishReceiver != TrackReceiver::GPS)
        return true;
    int const n = source.info.splitPoints.size();
    QList<qint64> times;
    if (n > 0) {
        times = getGPSSplitTimes(source.info.splitPoints);
        if (times.isEmpty())
            return false;
    }
    return rebuildLapsFromSplitTimes(n, times);
}

bool Run::rebuildLapsFromSplitTimes(int n, QList<qint64> const& crossings)
{
    // Laps are cut at whole milliseconds, the resolution lap and sector times are shown in: a
    // lap's time is then the difference of its two start/finish crossings however many split
    // points lie between them, and its sectors add up to it exactly. Cut at the interpolated
    // nanosecond, each sector would be rounded on its own and an added split point could move
    // the lap time by a millisecond.
    QList<qint64> times;
    times.reserve(crossings.size());
    for (qint64 crossing : crossings)
        times.append(toWholeMilliseconds(crossing));

    // The new laps are made before the old ones go, and a failure on the way takes the new ones
    // away and brings the old ones back, so the run never ends up with part of its laps.
    LapList const oldLaps = getLaps();
    LapList removed;
    auto build = [&] {
        JyxReference<Lap> lap = newLap();
        if (!lap)
            throw StoreException(QStringLiteral("Couldn't create new lap on empty run"));
        lap->setLapType(Lap::OUT_LAP);
        if (n == 0) {
            // No split points: the whole run is one lap.
            lap->addSplitTime(getRunTime());
            lap->setIsFullLap(true);
            return;
        }
        // The out lap runs to the first start/finish crossing, every lap between two crossings
        // is a full lap, and what follows the last crossing, up to the last sample, is the in
        // lap; a run that ends at a crossing has none. So every sample stays in a lap, as when
        // the logger cut the laps.
        int const last = times.size() - 1;
        qint64 const rest = std::max<qint64>(0, lastSampleTime(*this) - times.at(last));
        bool inLap = false;
        auto makeInLap = [&inLap](JyxReference<Lap> const& in) {
            in->setLapType(Lap::IN_LAP);
            in->setHidden(true);
            in->setIsFullLap(false);
            inLap = true;
        };
        lap->setHidden(true);
        lap->setIsFullLap(false);
        if (last < n)
            makeInLap(lap); // no start/finish crossing at all
        for (int i = 1; i <= last; ++i) {
            lap->addSplitTime(times.at(i) - times.at(i - 1));
            if (i % n != 0 || (i == last && rest == 0))
                continue;
            JyxReference<Lap> const next = newLap();
            if (!next) {
                // No more laps to be had: the rest of the run goes into the last one.
                lap->appendSplitTime(times.at(last) + rest - times.at(i));
                return;
            }
            lap = next;
            if (i + n <= last) {
                lap->setLapType(Lap::NORMAL_LAP);
                lap->setHidden(false);
                lap->setIsFullLap(true);
            } else {
                makeInLap(lap);
            }
        }
        if (inLap && rest > 0)
            lap->addSplitTime(rest);
    };

    return inStoreTransaction(getStore(), "recalculateSplitTimes", [&] {
        try {
            build();
            for (JyxReference<Lap> const& lap : oldLaps) {
                lap->remove();
                removed.append(lap);
            }
        } catch (...) {
            // Every lap that is not an old one goes, also one whose creation reported the
            // failure; the old ones come back.
            for (JyxReference<Lap> const& lap : getLaps()) {
                if (!oldLaps.contains(lap))
                    lap->setRemoved(true);
            }
            for (JyxReference<Lap> const& lap : qAsConst(removed))
                lap->setRemoved(false);
            throw;
        }
        return true;
    });
}

// Magnet split delay --------------------------------------------------------------------------

void Run::changeSplitDelay(int from, int to)
{
    int const d = to - from;
    for (int k = 0; k < std::abs(d); ++k) {
        JyxReference<Lap> const lap = getFirstLap();
        if (!lap)
            break;
        if (d > 0)
            lap->mergeSectorRight(0);
        else
            lap->addMissedSplit(0, 0);
    }
    SplitSource source = getSplitSource();
    source.info.magnetDelay = to;
    setSplitSource(source);
}

void Run::moveSplitsForward()
{
    SplitSource const source = getSplitSource();
    int const count = source.info.magnetCount;
    if (count <= 0)
        return;
    changeSplitDelay(source.info.magnetDelay, modulo(source.info.magnetDelay + 1, count));
}

void Run::moveSplitsBackward()
{
    SplitSource const source = getSplitSource();
    int const count = source.info.magnetCount;
    if (count <= 0)
        return;
    changeSplitDelay(source.info.magnetDelay, modulo(count + source.info.magnetDelay - 1, count));
}

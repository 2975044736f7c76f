// Repairs of a run's split lists: a split line the timer missed is put back (with its time from
// the distance the other laps needed to reach it, where the run knows its distance), and a
// sector is merged with its neighbour. Both repairs move every later split entry of the run by
// one place, across lap boundaries.

#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"

#include <QCoreApplication>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Distances further apart than this share of the smaller one belong to different groups.
constexpr double GROUP_GAP = 0.01;
// A missed split is not placed closer than this to either end of its sector.
constexpr qint64 SECTOR_MARGIN = TD_ONE_SECOND;

QString splitsModifiedTag()
{
    return QCoreApplication::translate("QObject", "splits modified");
}

QString extraLapTag()
{
    return QCoreApplication::translate("QObject", "Extra Lap");
}

// The run's sector count: that of its visible laps, or of all laps when no visible lap has one.
int sectorCount(JyxReference<Run> const& run)
{
    if (!run)
        return 0;
    int const visible = run->getSplitCount(false);
    return visible != 0 ? visible : run->getSplitCount(true);
}

void padTo(QList<qint64>& list, int count)
{
    while (list.size() < count)
        list.append(0);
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

} // namespace

void pullSplit(JyxReference<Lap> const& lap, int sector)
{
    if (!lap)
        return;
    JyxReference<Run> const run = lap->getRun();
    if (!run)
        return;
    int const n = sectorCount(run);
    if (n <= 0 || sector < 0)
        return;

    // Walk the entries backwards from the run's last one, each taking the value of the entry
    // after it, until the target absorbs the value after it. Nothing is written unless the
    // target is met.
    QList<JyxReference<Lap>> visited;
    QMap<JyxReference<Lap>, QList<qint64>> lists;
    qint64 carry = 0;
    bool found = false;
    for (JyxReference<Lap> current = run->getLastLap(); current && !found; current = current->getPreviousLap()) {
        QList<qint64> list = current->getSplitTimes();
        padTo(list, n);
        for (int k = n - 1; k >= 0; --k) {
            if (current == lap && k == sector) {
                list[k] += carry;
                found = true;
                break;
            }
            std::swap(list[k], carry);
        }
        visited.append(current);
        lists.insert(current, list);
    }
    if (!found)
        return;
    for (JyxReference<Lap> const& each : qAsConst(visited))
        each->setSplitTimes(lists.value(each));

    // Trailing zeros go; a lap left without entries goes too, handing its in or out lap role to
    // its neighbour.
    for (JyxReference<Lap> const& each : run->getLaps()) {
        QList<qint64> list = each->getSplitTimes();
        int const before = list.size();
        while (!list.isEmpty() && list.last() == 0)
            list.removeLast();
        if (list.isEmpty()) {
            if (each->getLapType() == Lap::IN_LAP) {
                if (JyxReference<Lap> const previous = each->getPreviousLap()) {
                    previous->setLapType(Lap::IN_LAP);
                    previous->setHidden(true);
                }
            } else if (each->getLapType() == Lap::OUT_LAP) {
                if (JyxReference<Lap> const next = each->getNextLap()) {
                    next->setLapType(Lap::OUT_LAP);
                    next->setHidden(true);
                }
            }
            each->remove();
        } else if (list.size() != before) {
            each->setSplitTimes(list);
        }
    }
    if (run->getLaps().isEmpty())
        run->remove();
}

// Lap -----------------------------------------------------------------------------------------

void Lap::addMissedSplit(int sector, qint64 time)
{
    JyxReference<Run> const run = getRun();
    if (sector < 0 || !run)
        return;
    int const n = sectorCount(run);
    int const visibleCount = run->getSplitCount(false);
    setHidden(true);
    addTag(splitsModifiedTag());

    QList<qint64> list = getSplitTimes();
    while (list.size() <= sector || list.size() < visibleCount)
        list.append(0);
    qint64 carry = list.at(sector) - time;
    list[sector] = time;
    setSplitTimes(list);

    JyxReference<Lap> current(this);
    int j = sector + 1;
    if (j >= list.size()) {
        // The split closed this lap: the rest of the old sector opens the next one.
        JyxReference<Lap> next = getNextLap();
        if (!next) {
            next = run->newLap();
            if (!next)
                return;
            next->setLapType(IN_LAP);
            next->setIsFullLap(false);
            next->setHidden(true);
            setLapType(NORMAL_LAP);
            setIsFullLap(true);
        }
        current = next;
        j = 0;
    }

    // Each later entry takes the value before it, lap after lap.
    JyxReference<Lap> last = current;
    while (current) {
        QList<qint64> entries = current->getSplitTimes();
        padTo(entries, n);
        for (; j < n; ++j)
            std::swap(entries[j], carry);
        current->setSplitTimes(entries);
        last = current;
        current = current->getNextLap();
        j = 0;
    }

    if (carry == 0) {
        QList<qint64> entries = last->getSplitTimes();
        int const before = entries.size();
        while (!entries.isEmpty() && entries.last() == 0)
            entries.removeLast();
        if (entries.size() != before)
            last->setSplitTimes(entries);
        return;
    }
    // What is shifted out of the run's last entry becomes a lap of its own.
    if (JyxReference<Lap> const extra = run->newLap()) {
        extra->setHidden(true);
        extra->setLapType(IN_LAP);
        extra->addTag(extraLapTag());
        extra->setIsFullLap(false);
        extra->appendSplitTime(carry);
        last->setLapType(NORMAL_LAP);
    } else if (JyxReference<Lap> const final = run->getLastLap()) {
        final->appendSplitTime(carry);
    }
}

void Lap::mergeSectorRight(int sector)
{
    if (sector < 0 || sector >= getSplitTimes().size())
        return;
    pullSplit(JyxReference<Lap>(this), sector);
    setHidden(true);
    addTag(splitsModifiedTag());
}

void Lap::mergeSectorLeft(int sector)
{
    if (sector < 0 || sector >= getSplitTimes().size())
        return;
    if (sector >= 1) {
        pullSplit(JyxReference<Lap>(this), sector - 1);
    } else {
        JyxReference<Lap> const previous = getPreviousLap();
        if (!previous)
            return;
        pullSplit(previous, previous->getSplitTimes().size() - 1);
    }
    setHidden(true);
    addTag(splitsModifiedTag());
}

// Run -----------------------------------------------------------------------------------------

QPair<int, qint64> Run::findMissedSplitTime(JyxReference<Lap> const& lap, int sector)
{
    QPair<int, qint64> const none(0, 0);
    if (!lap || sector < 0)
        return none;
    QList<qint64> const splits = lap->getSplitTimes();
    if (sector >= splits.size())
        return none;
    if (splits.at(sector) == 0)
        return qMakePair(sector, qint64(0));
    if (!timeDistanceConversionPossible())
        return none;

    // How far the other visible laps had driven by the end of this sector; laps without such a
    // sector have nothing to say.
    QList<double> distances;
    for (JyxReference<Lap> const& other : getLaps()) {
        if (other == lap || other->isHidden() || other->getSplitTimes().size() <= sector)
            continue;
        double const d = other->getDistanceThroughSectorNumber(sector);
        if (!std::isnan(d))
            distances.append(d);
    }
    if (distances.isEmpty())
        return none;

    // The group of close distances that holds the first lap's gives the typical distance.
    double const reference = distances.first();
    QList<double> sorted = distances;
    std::sort(sorted.begin(), sorted.end());
    double target = 0.0;
    int groupStart = 0;
    for (int k = 0; k < sorted.size(); ++k) {
        double const v = sorted.at(k);
        bool const endsHere = k + 1 == sorted.size()
            || (v != 0.0 ? std::abs(v - sorted.at(k + 1)) / v > GROUP_GAP : sorted.at(k + 1) != 0.0);
        if (!endsHere)
            continue;
        bool holdsReference = false;
        double sum = 0.0;
        for (int m = groupStart; m <= k; ++m) {
            sum += sorted.at(m);
            holdsReference = holdsReference || sorted.at(m) == reference;
        }
        if (holdsReference) {
            target = sum / (k - groupStart + 1);
            break;
        }
        groupStart = k + 1;
    }

    // When this lap reached that distance, from its start.
    qint64 const lapStart = getLapStartInRun(lap);
    if (lapStart == TD_INVALID)
        return none;
    double const startDistance = timeToDistance(double(lapStart) / double(TD_ONE_SECOND));
    qint64 const reached = toNanoseconds(distanceToTime(target + startDistance));
    if (reached == TD_INVALID)
        return none;
    qint64 const into = reached - lapStart;

    qint64 begin = 0;
    int k = 0;
    while (k < splits.size() && begin + splits.at(k) <= into) {
        begin += splits.at(k);
        ++k;
    }
    if (k == splits.size())
        return none;
    qint64 const offset = into - begin;
    if (offset < SECTOR_MARGIN || std::abs(splits.at(k) - offset) < SECTOR_MARGIN)
        return none;
    return qMakePair(k, offset);
}

void Run::addMissedSplit(JyxReference<Lap> const& lap, int sector)
{
    if (!lap || sector < 0)
        return;
    QList<qint64> const splits = lap->getSplitTimes();
    if (sector >= splits.size())
        return;
    QPair<int, qint64> const found = findMissedSplitTime(lap, sector);
    if (found.first != 0 || found.second != 0) {
        lap->addMissedSplit(found.first, found.second);
        return;
    }

    // Halfway along the sector's distance, else halfway in time.
    qint64 const duration = splits.at(sector);
    qint64 half = 0;
    qint64 const lapStart = getLapStartInRun(lap);
    if (lapStart != TD_INVALID && timeDistanceConversionPossible()) {
        qint64 start = lapStart;
        for (int k = 0; k < sector; ++k)
            start += splits.at(k);
        qint64 const end = start + duration;
        double const middle = (timeToDistance(double(start) / double(TD_ONE_SECOND))
                                  + timeToDistance(double(end) / double(TD_ONE_SECOND)))
            * 0.5;
        qint64 const reached = toNanoseconds(distanceToTime(middle));
        if (reached != TD_INVALID)
            half = reached - start;
        if (half <= 0 || half >= duration)
            half = 0;
    }
    if (half == 0)
        half = duration / 2;
    lap->addMissedSplit(sector, half);
}

void Run::mergeSectorLeft(JyxReference<Lap> const& lap, int sector)
{
    if (lap)
        lap->mergeSectorLeft(sector);
}

void Run::mergeSectorRight(JyxReference<Lap> const& lap, int sector)
{
    if (lap)
        lap->mergeSectorRight(sector);
}

/*
 * Derives a lap's times, position and neighbours from its split times and its place in the run's
 * lap list, and ranks laps to find the best. These values are computed anew on each call: the lap
 * time is the sum of the splits, and the start time adds up the laps listed before it. Changes to
 * splits are made on a copy of the list and stored through setSplitTimes. A lap without a run gets
 * null, invalid, zero or empty answers where the run is needed.
 */
#include "model/entities/Lap.h"

#include "model/entities/Run.h"
#include "model/entities/SortPredicates.h"
#include "model/foundation/TimeConstants.h"

#include <QCoreApplication>
#include <QSet>
#include <algorithm>

Lap::Fields Lap::toField(QVariant const& value)
{
    // A value that holds no field falls back to GENERAL.
    if (!value.isValid() || !value.canConvert<Lap::Fields>())
        return GENERAL;
    return value.value<Lap::Fields>();
}

QString Lap::getTypeName(Type type)
{
    switch (type) {
    case IN_LAP:
        return QCoreApplication::translate("Lap", "In Lap");
    case OUT_LAP:
        return QCoreApplication::translate("Lap", "Out Lap");
    default:
        return QCoreApplication::translate("Lap", "Lap");
    }
}

QDateTime Lap::getStartTime()
{
    JyxReference<Run> const run = getRun();
    if (!run)
        return QDateTime();
    // Nanoseconds are summed first and divided once, so fractions of a millisecond are not lost
    // per lap: two earlier laps of 60.0006 s give 120,001 ms, not 120,000. A lap missing from the
    // run's list gets an invalid time.
    qint64 sum = 0;
    for (JyxReference<Lap> const& lap : run->getLaps()) {
        if (lap.data() == this)
            return run->getStartTime().addMSecs(sum / TD_ONE_MSECOND);
        sum += lap->getLapTime();
    }
    return QDateTime();
}

qint64 Lap::getLapStartInRun()
{
    JyxReference<Run> const run = getRun();
    return run ? run->getLapStartInRun(JyxReference<Lap>(this)) : TD_INVALID;
}

qint64 Lap::getLapEndInRun()
{
    JyxReference<Run> const run = getRun();
    return run ? run->getLapEndInRun(JyxReference<Lap>(this)) : TD_INVALID;
}

qint64 Lap::getLapTime()
{
    qint64 sum = 0;
    for (qint64 split : getSplitTimes())
        sum += split;
    return sum;
}

// Gives the end of each split measured from the lap's start, in seconds or in distance. Splits of
// 30, 31 and 29 s give 30, 61 and 90; the last point is the end of the lap.
QList<double> Lap::getSplitPoints(bool inTime)
{
    QList<double> result;
    QList<qint64> const splits = getSplitTimes();
    if (splits.isEmpty())
        return result;
    if (inTime) {
        qint64 cumulative = 0;
        for (qint64 split : splits) {
            cumulative += split;
            result.append(static_cast<double>(cumulative) / 1e9);
        }
        return result;
    }
    JyxReference<Run> const run = getRun();
    if (!run)
        return result;
    qint64 const start = getLapStartInRun();
    // timeToDistance is asked with times counted from the start of the run, so the lap's start is
    // added to each time and the distance at that start is subtracted again.
    double const base = run->timeToDistance(static_cast<double>(start) / 1e9);
    qint64 cumulative = 0;
    for (qint64 split : splits) {
        cumulative += split;
        result.append(run->timeToDistance(static_cast<double>(start + cumulative) / 1e9) - base);
    }
    return result;
}

// Adds a further split, whereas appendSplitTime lengthens the last one: with splits 30 and 31,
// adding 2 gives 30, 31, 2 here and 30, 33 there.
void Lap::addSplitTime(qint64 time)
{
    QList<qint64> splits = getSplitTimes();
    splits.append(time);
    setSplitTimes(splits);
}

void Lap::appendSplitTime(qint64 time)
{
    QList<qint64> splits = getSplitTimes();
    if (splits.isEmpty())
        splits.append(time);
    else
        splits.last() += time;
    setSplitTimes(splits);
}

QStringList Lap::getSortedTags()
{
    QStringList tags = getTags().values();
    std::sort(tags.begin(), tags.end(), stringsLessThanByCaseInsensitiveLocaleAware);
    return tags;
}

QColor Lap::getSemiTransparentColor()
{
    QColor color = getColor();
    // Integer division: an opaque 255 becomes 63.
    color.setAlpha(color.alpha() / 4);
    return color;
}

void Lap::unsetColor()
{
    // An invalid colour stands for no colour.
    setColor(QColor());
}

JyxReference<Lap> Lap::getNextLap()
{
    JyxReference<Run> const run = getRun();
    if (!run)
        return JyxReference<Lap>::null;
    LapList const laps = run->getLaps();
    for (int i = 0; i < laps.size(); ++i) {
        // Laps are matched by object identity, not by equal content. The last lap has no next one.
        if (laps.at(i).data() == this)
            return i + 1 < laps.size() ? laps.at(i + 1) : JyxReference<Lap>::null;
    }
    return JyxReference<Lap>::null;
}

JyxReference<Lap> Lap::getPreviousLap()
{
    JyxReference<Run> const run = getRun();
    if (!run)
        return JyxReference<Lap>::null;
    LapList const laps = run->getLaps();
    for (int i = 0; i < laps.size(); ++i) {
        if (laps.at(i).data() == this)
            return i > 0 ? laps.at(i - 1) : JyxReference<Lap>::null;
    }
    return JyxReference<Lap>::null;
}

int Lap::getLapNumberInRun()
{
    JyxReference<Run> const run = getRun();
    if (!run)
        return 0;
    LapList const laps = run->getLaps();
    // Numbering starts at 1 after the leading out laps: out lap, lap, lap are numbered 0, 1, 2,
    // and with two leading out laps the first of them gets -1. Out laps later in the run count
    // like other laps.
    int leadingOutLaps = 0;
    while (leadingOutLaps < laps.size() && laps.at(leadingOutLaps)->getLapType() == OUT_LAP)
        ++leadingOutLaps;
    int index = -1;
    for (int i = 0; i < laps.size(); ++i) {
        if (laps.at(i).data() == this) {
            index = i;
            break;
        }
    }
    return index - leadingOutLaps + 1;
}

JyxReference<Channel> Lap::getDistanceChannel()
{
    JyxReference<Run> const run = getRun();
    return run ? run->getDistanceChannel() : JyxReference<Channel>::null;
}

JyxReference<Channel> Lap::getTimeChannel()
{
    JyxReference<Run> const run = getRun();
    return run ? run->getTimeChannel() : JyxReference<Channel>::null;
}

void Lap::resetSplitTimes()
{
    setSplitTimes(QList<qint64>());
}

void Lap::resetSplitTimes(qint64 time)
{
    resetSplitTimes();
    addSplitTime(time);
}

QList<qint64> Lap::getPreRoundedSplitTimes(qint64 resolution)
{
    return preRoundedSplitTimes(getSplitTimes(), resolution);
}

qint64 Lap::getPreRoundedLapTime(qint64 resolution)
{
    return preRoundedLapTime(getSplitTimes(), resolution);
}

// Sums the splits, or returns -1 when one is negative or the sum would exceed the bound. No splits
// give 0.
qint64 Lap::lapTimeWithin(QList<qint64> const& splits, qint64 bound)
{
    qint64 sum = 0;
    for (qint64 const split : splits) {
        // Comparing with the remaining room avoids an overflowing addition: with a bound of 100
        // and 60 summed, a split of 50 exceeds the 40 left.
        if (split < 0 || split > bound - sum)
            return -1;
        sum += split;
    }
    return sum;
}

QList<qint64> Lap::preRoundedSplitTimes(QList<qint64> splits, qint64 resolution)
{
    // Zero means no rounding, and would otherwise be a division by zero below.
    if (resolution == 0)
        return splits;
    qint64 const half = resolution / 2;
    // Rounds to the nearest multiple, halves upwards: at resolution 1,000 a split of 1,234,567
    // becomes 1,235,067 and then, less the remainder 67, 1,235,000.
    for (qint64& split : splits)
        split = (split + half) - ((split + half) % resolution);
    return splits;
}

// Sums the rounded splits so that the lap time agrees with them: two splits of 1,400 at resolution
// 1,000 give 2,000, although their exact sum would round to 3,000.
qint64 Lap::preRoundedLapTime(QList<qint64> const& splits, qint64 resolution)
{
    qint64 sum = 0;
    for (qint64 split : preRoundedSplitTimes(splits, resolution))
        sum += split;
    if (sum > 0)
        return sum;
    // Short splits can all round to 0, as 400 does at resolution 1,000; the exact sum is then
    // returned instead of a zero lap time.
    sum = 0;
    for (qint64 split : splits)
        sum += split;
    return sum;
}

// Lists and sets ------------------------------------------------------------------------------

RunList LapList::getDistinctRuns() const
{
    // The list keeps the order in which runs first appear; the set only tells which were seen.
    RunList runs;
    QSet<JyxReference<Run>> visited;
    for (JyxReference<Lap> const& lap : *this) {
        if (!lap)
            continue;
        JyxReference<Run> const run = lap->getRun();
        if (!run || visited.contains(run))
            continue;
        visited.insert(run);
        runs.append(run);
    }
    return runs;
}

ChannelSet LapList::getChannelsWithData() const
{
    ChannelSet result;
    for (JyxReference<Run> const& run : getDistinctRuns())
        result.unite(run->getChannelsWithData());
    return result;
}

bool LapList::differentSplitCounts() const
{
    // An empty list has no common split count and is reported as different.
    if (isEmpty())
        return true;
    int const first = this->first()->getSplitTimes().size();
    for (JyxReference<Lap> const& lap : *this) {
        if (lap->getSplitTimes().size() != first)
            return true;
    }
    return false;
}

RunSet LapList::getRuns() const
{
    RunSet result;
    for (JyxReference<Lap> const& lap : *this) {
        if (lap)
            result.insert(lap->getRun());
    }
    return result;
}

namespace {
// Listed from worst to best, because the ranks are compared by value.
enum BestLapRank { NO_TIME, PIT_LAP, REAL_LAP };

BestLapRank bestLapRank(BestLapKey const& lap)
{
    if (lap.time <= 0)
        return NO_TIME;
    return lap.type == Lap::NORMAL_LAP ? REAL_LAP : PIT_LAP;
}
} // namespace

// Rank decides before time: a normal lap of 95 s beats an in lap of 90 s. Equal times are not
// better, nor is a lap without a time better than another such lap.
bool isBetterBestLap(BestLapKey const& candidate, BestLapKey const& best)
{
    BestLapRank const candidateRank = bestLapRank(candidate);
    BestLapRank const rank = bestLapRank(best);
    if (candidateRank != rank)
        return candidateRank > rank;
    return candidateRank != NO_TIME && candidate.time < best.time;
}

bool isBetterBestLap(JyxReference<Lap> const& candidate, JyxReference<Lap> const& best)
{
    if (!candidate)
        return false;
    if (!best)
        return true;
    return isBetterBestLap(BestLapKey{candidate->getLapType(), candidate->getLapTime()},
                           BestLapKey{best->getLapType(), best->getLapTime()});
}

JyxReference<Lap> LapList::getBestLap() const
{
    // Starting from null lets the first non-null lap in, even one without a time; among equals the
    // earlier lap stays.
    JyxReference<Lap> best;
    for (JyxReference<Lap> const& lap : *this) {
        if (isBetterBestLap(lap, best))
            best = lap;
    }
    return best;
}

ChannelSet LapSet::getChannelsWithData() const
{
    return LapList(values()).getChannelsWithData();
}

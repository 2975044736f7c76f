// A lap's view of its run's data: channel views cut to the lap, lap-relative conversions between
// time and distance, the distance through a sector and the lap's GPS trace.

#include "model/channels/Channel.h"
#include "model/views/DataView.h"
#include "model/entities/Lap.h"
#include "model/views/LapDataView.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"

#include <cmath>
#include <limits>

namespace {
// Returned by the conversions below when the lap has no run or no place in it, so callers must
// test with std::isnan.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

// The run builds the view of the whole channel in this lap's colour, and the LapDataView puts the
// lap's limits on it. A lap without a run, a null channel or a run without a view of the channel
// gives null.
JyxReference<DataView> Lap::getDataView(
    JyxReference<Channel> const& channel, bool withSplitSegments, bool smoothed, bool withDisplayBounds)
{
    JyxReference<Run> const run = getRun();
    if (!run || !channel)
        return JyxReference<DataView>::null;
    JyxReference<DataView> const view
        = run->getDataView(channel, getColor(), withSplitSegments, smoothed, withDisplayBounds);
    if (!view)
        return JyxReference<DataView>::null;
    return JyxReference<DataView>(new LapDataView(JyxReference<Lap>(this), view, channel->isResetEachLap()));
}

bool Lap::timeDistanceConversionPossible()
{
    JyxReference<Run> const run = getRun();
    if (!run || !run->timeDistanceConversionPossible())
        return false;
    // Recorded distance is not enough: if it stays the same through the whole lap, one distance
    // would stand for every time in it.
    JyxReference<DataView> const distance = getDataView(run->getDistanceChannel(), false, true, true);
    if (!distance)
        return false;
    // A NaN difference counts as not 0.
    return !(std::abs(distance->getMaxY(false) - distance->getMinY(false)) == 0.0);
}

double Lap::timeToDistance(double x)
{
    JyxReference<Run> const run = getRun();
    if (!run)
        return NaN;
    JyxReference<DataView> const distance = getDataView(run->getDistanceChannel(), false, true, true);
    return distance ? distance->getValue(x, x) : NaN;
}

// Goes through the run's own conversions, unlike timeToDistance, which reads the lap's view. For a
// lap starting at 60 s, where the run has covered 1500 m, d = 200 looks up the time at 1700 m and
// takes 60 s off it.
double Lap::distanceToTime(double d)
{
    JyxReference<Run> const run = getRun();
    if (!run)
        return NaN;
    qint64 const start = getLapStartInRun();
    if (start == TD_INVALID)
        return NaN;
    double const s0 = double(start) / 1e9;
    return run->distanceToTime(run->timeToDistance(s0) + d) - s0;
}

double Lap::getDistanceThroughSectorNumber(int sector)
{
    JyxReference<Run> const run = getRun();
    if (!run)
        return NaN;
    qint64 const start = run->getLapStartInRun(JyxReference<Lap>(this));
    if (start == TD_INVALID)
        return NaN;
    // The sectors are added as whole nanoseconds and turned into seconds once, so no rounding
    // error builds up. With a start of 60 s and splits of 20, 25 and 30 s, sector 1 gives the
    // distance at 105 s less that at 60 s.
    QList<qint64> const splits = getSplitTimes();
    qint64 through = 0;
    for (int i = 0; i <= sector && i < splits.size(); ++i)
        through += splits.at(i);
    double const s = double(start) / 1e9;
    return run->timeToDistance(s + double(through) / 1e9) - run->timeToDistance(s);
}

LocationList Lap::getShape()
{
    JyxReference<Run> const run = getRun();
    return run ? run->getShape(JyxReference<Lap>(this)) : LocationList();
}

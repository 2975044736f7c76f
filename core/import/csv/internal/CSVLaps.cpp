/*
 * Turns lap times given in seconds into checked nanosecond durations, and deals such durations out
 * to laps as rows close them. listedLaps and keyedLapDurations both convert with listedTime and
 * finish with checkDurations. RowLaps adds durations up without checks of its own, so it must be
 * given a list that has passed them.
 */
#include "import/csv/internal/CSVLaps.h"

#include "import/csv/GenericCSVParser.h"
#include "import/framework/ImportTexts.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"

#include <cmath>

namespace CSVParse {

namespace {

// A seconds value of the metadata as nanoseconds, rounded to the nearest (66.1 s, held as
// 66.09999999999999, is the time it spells); the formatting error when it does not fit.
qint64 listedTime(double seconds)
{
    // Tested before rounding, since llround has no defined result for a value outside its range;
    // 9.0e18 lies a little below the largest qint64.
    if (!std::isfinite(seconds) || std::fabs(seconds) * double(TD_ONE_SECOND) >= 9.0e18)
        GenericCSVParser::throwFormattingProblem();
    return std::llround(seconds * double(TD_ONE_SECOND));
}

// Durations that are not negative and add up to a session's time at most.
void checkDurations(QList<qint64> const& durations)
{
    for (qint64 const duration : durations) {
        // Refused before the sum is taken, as a negative duration could hide laps that are too
        // long.
        if (duration < 0)
            GenericCSVParser::throwFormattingProblem();
    }
    if (Lap::lapTimeWithin(durations, TD_MAX_SESSION_TIME) < 0)
        throwLapsTooLong();
}

} // namespace

ListedLaps listedLaps(QList<double> const& durations, QList<double> const& ends)
{
    ListedLaps laps;
    if (ends.isEmpty()) {
        for (double const seconds : durations)
            laps.durations.append(listedTime(seconds));
    } else {
        qint64 previous = 0;
        for (double const seconds : ends) {
            qint64 const end = listedTime(seconds);
            // An end equal to the previous one is kept and gives a lap of no length. Ends at 60,
            // 50 and 130 s give laps of 60 and 70 s, with one end left out.
            if (end < previous) {
                ++laps.endsLeftOut;
                continue;
            }
            laps.ends.append(end);
            laps.durations.append(end - previous);
            previous = end;
        }
    }
    checkDurations(laps.durations);
    return laps;
}

QList<qint64> keyedLapDurations(QList<double> const& lastKeys)
{
    QList<qint64> durations;
    for (double const seconds : lastKeys)
        durations.append(listedTime(seconds));
    checkDurations(durations);
    return durations;
}

void throwLapsTooLong()
{
    throw DataException(
        tr("The laps of this file add up to more than a week, longer than a session lasts. I cannot read that file."),
        0);
}

void throwRowsTooLong()
{
    throw DataException(
        tr("The rows of this file run past a week, longer than a session lasts. I cannot read that file."), 0);
}

// One lap exists from the start even when no durations are listed, so count() is at least 1;
// close() and laterSplitTimes() rely on that.
RowLaps::RowLaps(QList<qint64> const& durations, int limit)
    : m_durations(durations)
    , m_limit(limit)
    , m_sums(1, durations.isEmpty() ? 0 : durations.first())
    , m_timed(1, durations.isEmpty() ? 0 : 1)
{
}

// With durations 10, 20, 30 and a limit of 2, the first close returns 10 and makes the sums 10 and
// 20. The second returns 20, makes no new lap and adds 30 to the last, leaving 10 and 50 with
// three laps opened.
qint64 RowLaps::close()
{
    int const closed = m_opened - 1;
    qint64 const duration = closed < m_durations.size() ? m_durations.at(closed) : -1;
    if (count() < m_limit) {
        m_sums.push_back(0);
        m_timed.push_back(0);
    }
    // m_opened counts from one, so before it is raised it is also the index of the lap now
    // opening.
    if (m_opened < m_durations.size()) {
        // Within a session's time, as the durations were checked to add up to it.
        m_sums.back() += m_durations.at(m_opened);
        m_timed.back() = 1;
    }
    ++m_opened;
    return duration;
}

QList<QList<qint64>> RowLaps::laterSplitTimes() const
{
    QList<QList<qint64>> splitTimes;
    splitTimes.reserve(count() - 1);
    // A lap without a time still gets an empty list, so that the positions keep matching the laps.
    for (size_t i = 1; i < m_sums.size(); ++i)
        splitTimes.append(m_timed[i] ? QList<qint64>{m_sums[i]} : QList<qint64>());
    return splitTimes;
}

} // namespace CSVParse

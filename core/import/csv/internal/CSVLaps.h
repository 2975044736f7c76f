#pragma once
// The laps of a text export as GenericCSVParser's parse makes them: the laps its metadata list
// (ListedLaps), held to what a session holds, and the laps its rows close (RowLaps), worked out as
// the rows are read and made together afterwards.

#include <QList>
#include <QtGlobal>

#include <vector>

namespace CSVParse {

// The laps the metadata of a file list, in nanoseconds.
struct ListedLaps
{
    // The duration of every lap, in lap order.
    QList<qint64> durations;
    // The run times at which the laps end, when the file lists them: none before the run's start
    // or before the one before it.
    QList<qint64> ends;
    // How many of the ends the file lists were left out.
    int endsLeftOut = 0;
};

// The laps of the listed run times of lap ends when there are any, and else of the listed
// durations. An end before the run's start or before the end kept before it is left out (markers
// out of order): a lap ends no earlier than it starts. The durations are then the spans between
// the ends kept, from the run's start on. Throws the
// formatting-problem DataException for a time that is no number, does not fit or gives a negative
// duration, and throwLapsTooLong when the laps add up to more than a session holds
// (TD_MAX_SESSION_TIME).
ListedLaps listedLaps(QList<double> const& durations, QList<double> const& ends);

// The durations of laps, each the last value of a time column before it falls back (and at its
// end), with listedLaps' checks.
QList<qint64> keyedLapDurations(QList<double> const& lastKeys);

// Refusals of a file whose laps add up to more than a session holds, and of one whose rows run
// past that time.
[[noreturn]] void throwLapsTooLong();
[[noreturn]] void throwRowsTooLong();

// The laps the rows of a run close. The first lap is open from the start; each close opens the
// next, which gets the next listed duration. A run holds up to `limit` laps: the laps closed past
// it are joined to the last one, which adds up their listed durations.
class RowLaps
{
public:
    RowLaps(QList<qint64> const& durations, int limit);

    // Closes the lap open and opens the next. Returns the listed duration of the lap closed, -1
    // when the list gives it none.
    qint64 close();
    // The laps made, up to the limit.
    int count() const { return int(m_sums.size()); }
    // The laps opened, the ones joined to the last included.
    int opened() const { return m_opened; }
    // The split times of the laps after the first, in order: each lap's listed time, none for a
    // lap without one.
    QList<QList<qint64>> laterSplitTimes() const;

private:
    QList<qint64> m_durations;
    int m_limit;
    int m_opened = 1;
    // Per lap made its time (the sum of the listed durations joined in it) and whether it has one.
    std::vector<qint64> m_sums;
    std::vector<unsigned char> m_timed;
};

} // namespace CSVParse

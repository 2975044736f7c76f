#pragma once
// LapSeriesJoin: the samples that the lap records of a version-1 package carry, joined lap by lap
// to their runs' series and stored once per series when the records are all read.
//
// A record's series joins its run's series where the lap before it ends (readRecordSeries). The
// series joined so far are held here, each in one buffer in the store's encoding (room for the
// header, then the samples as they lie in memory), the samples of every lap read straight into it
// after those of the laps before: a lap's samples never rewrite what came before them, so the work
// grows with the samples, not with the laps times the samples. Repeated times are dropped as the
// samples are read (of equal times the least value stays, as a stored series keeps it), and a
// series given out of time order is put in order in its buffer whenever its samples have doubled
// since it last was, so a series of one time over and over holds one sample however many the
// file gives, and a series is never copied. store() hands each buffer to its series' row as the
// stored encoding, one write a series.
//
// Memory: a buffer grows by doubling, each new room asked of the memory before it is taken, as is
// the store's copy of a series before it is stored (requireMemoryFor: the readers' message when
// it does not fit; below MEMORY_CHECK_BYTES nothing is asked). `progress` is called between
// pieces of samples and between the series stored; it may throw (a cancel). Whatever throws, what
// was joined and not stored is dropped with the join.
//
// GUI thread only, as the store it writes to.

#include "model/entities/Run.h"
#include "model/foundation/JyxExportableObject.h"
#include "model/values/Measurement.h"

#include <QByteArray>
#include <QDataStream>
#include <QHash>
#include <QPair>

#include <functional>
#include <memory>
#include <vector>

class LapSeriesJoin
{
public:
    // Below this many bytes a buffer's room or a series' copy is not asked about: asking reads the
    // system's figures, and a file of thousands of laps of a few samples each would read them for
    // every lap.
    static constexpr qint64 MEMORY_CHECK_BYTES = 1 << 20;

    explicit LapSeriesJoin(std::function<void()> progress = {});
    ~LapSeriesJoin();
    LapSeriesJoin(LapSeriesJoin const&) = delete;
    LapSeriesJoin& operator=(LapSeriesJoin const&) = delete;

    // Reads the series block of a version-1 lap record (a count of series, then per series a
    // channel id and its samples: a 32-bit count, then time and value of each, big-endian, times
    // from the lap's start) and joins each series to the run's series of its channel (made when the
    // run has none), the lap starting `lapStart` ns into the run. Where it joins (B) and what it
    // adds to the values of a channel that starts again each lap (O) are taken from the run's
    // series as it is before the series: empty, B is the lap's start and O 0; otherwise B is the
    // time of its last sample (the latest time, its least value), moved to the lap's start when
    // that lies more than a second later, and O that sample's value. Each sample (t, x) joins as
    // (t + B, x + O) for such a channel, else (t + B, x). False when a channel is not in the
    // package: nothing more is read. A series whose count the bytes left cannot hold, a short one,
    // or a time that B moves past the range ends the record with DataException.
    bool readRecordSeries(
        QDataStream& stream, ExportablePackage& package, JyxReference<Run> const& run, qint64 lapStart);
    // Stores every series joined, in the order they were first met, each with one write; the join
    // then holds nothing. A series that got no sample keeps its row empty.
    void store();

private:
    struct Series;

    // The series of the run's channel: the one joined so far, or one started from the run's
    // stored series (made when the run has none).
    Series& seriesOf(JyxReference<Run> const& run, JyxReference<Channel> const& channel);
    // Reads the samples of one series of a record into it.
    void join(QDataStream& stream, Series& series, qint64 lapStart);
    void progress() const;

    std::function<void()> m_progress;
    // In the order first met.
    std::vector<std::unique_ptr<Series>> m_series;
    QHash<QPair<Run*, Channel*>, Series*> m_byChannel;
};

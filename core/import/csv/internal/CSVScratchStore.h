#pragma once
// How GenericCSVParser's parse writes its run into the scratch store: all its writes in one
// transaction (ScratchTransaction), the store closed unless the parse hands it over
// (StoreCloser), and each series encoded as the SQLite store keeps it, ready to be bound as it
// lies (EncodedSeries).

#include "model/foundation/JyxReference.h"
#include "model/platform/LargeBuffers.h"
#include "model/storage/Store.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <limits>

namespace CSVParse {

// The run's time as Run::getRunTime gives it for a run of plain series, from the latest end of a
// series (its largest x in seconds, back in nanoseconds), without reading the series back.
qint64 runTimeOfSeries(qint64 latestEnd);

// Holds the building of the run as one transaction of the scratch store: its many small writes
// (channels, laps, split times, series) commit once, instead of each writing its pages of the
// file (64 KB each in a scratch file) on its own. Rolled back unless committed.
class ScratchTransaction
{
public:
    explicit ScratchTransaction(JyxReference<Store> store);
    ~ScratchTransaction();
    void commit();

private:
    static constexpr char const* NAME = "parseTextExport";
    JyxReference<Store> m_store;
    long long m_id;
};

// Closes the scratch store unless the parse hands it over.
class StoreCloser
{
public:
    explicit StoreCloser(JyxReference<Store> store);
    ~StoreCloser();
    void release() { m_store = JyxReference<Store>(); }

private:
    JyxReference<Store> m_store;
};

// One series as an SQLite store keeps it: the header, then (time, value) of every row that gives
// the channel a value, and whether the times rise strictly, the last time.
struct EncodedSeries
{
    QByteArray bytes;
    bool rising = true;
    qint64 last = std::numeric_limits<qint64>::min();
};

// Room in `series` for `count` values, its buffer growing as needed and otherwise reused. Taken
// on the parsing thread, so that the memory goes back with the rest of its heap.
void makeRoom(EncodedSeries& series, int count);

// Encodes the `count` values of `column` from `firstRow` on, each with its row's time, into
// `series`, which has room for them (makeRoom). Rows without a value of the channel hold the
// columns' mark of a missing value (SampleColumns). A `stop` found set ends it early, the series
// left unfinished (for a parse that is cancelled).
void encodeSeries(EncodedSeries& series, double const* column, LargeArray<qint64> const& rowTimes, size_t firstRow,
    size_t rowCount, int count, std::atomic<bool> const* stop = nullptr);

} // namespace CSVParse

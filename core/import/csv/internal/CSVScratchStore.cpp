/*
 * Guards the scratch store while a run is written and encodes the series that go into it. Both
 * guards undo their work on destruction unless commit() or release() has emptied their store
 * reference first. For a series, makeRoom has to come before encodeSeries with the same count; the
 * last time that encoding leaves behind is the kind of end runTimeOfSeries works from.
 */
#include "import/csv/internal/CSVScratchStore.h"
#include "import/csv/internal/SampleColumns.h"

#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Measurement.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteData.h"

#include <QDateTime>
#include <QString>

#include <cstring>
#include <utility>

namespace CSVParse {

namespace {
// The rows encoded between two looks at the stop.
constexpr size_t STOP_CHECK_ROWS = size_t(1) << 16;
} // namespace

qint64 runTimeOfSeries(qint64 latestEnd)
{
    // Dividing and multiplying back is not idle: it repeats the rounding of a time held as seconds
    // in a double, which can differ slightly from latestEnd.
    double const nanoseconds = double(latestEnd) / double(TD_ONE_SECOND) * double(TD_ONE_SECOND);
    // Rounding may lift a late end to TD_INVALID; the result is held just below it, so it stays a
    // valid time.
    if (!(nanoseconds < double(TD_INVALID)))
        return TD_INVALID - 1;
    return static_cast<qint64>(nanoseconds);
}

ScratchTransaction::ScratchTransaction(JyxReference<Store> store)
    : m_store(std::move(store))
    , m_id(QDateTime::currentMSecsSinceEpoch())
{
    // commit and rollback must pass the same name and id. If this call throws, the destructor does
    // not run and nothing is rolled back.
    m_store->beginTransaction(QString::fromLatin1(NAME), m_id);
}

ScratchTransaction::~ScratchTransaction()
{
    // A statement stopped on request (a cancelled write of a long series) has rolled back the
    // whole transaction: nothing is left to roll back.
    auto const* const sqlite = dynamic_cast<SqliteStore const*>(m_store.data());
    if (sqlite && !sqlite->isInTransaction())
        return;
    if (m_store) {
        try {
            m_store->rollback(QString::fromLatin1(NAME), m_id);
        } catch (Exception const&) {
            // The parse's own exception is the one the caller needs.
        }
    }
}

void ScratchTransaction::commit()
{
    m_store->commit(QString::fromLatin1(NAME), m_id);
    // Let go only once the commit has succeeded: if it throws, the destructor still rolls back.
    m_store = JyxReference<Store>();
}

StoreCloser::StoreCloser(JyxReference<Store> store)
    : m_store(std::move(store))
{
}

// Locals are destroyed in reverse order, so a closer declared before the transaction closes the
// store after the rollback.
StoreCloser::~StoreCloser()
{
    if (m_store) {
        try {
            m_store->close();
        } catch (Exception const&) {
            // The parse's own exception is the one the caller needs.
        }
    }
}

void makeRoom(EncodedSeries& series, int count)
{
    int const bytes = SqliteData::MEASUREMENTS_HEADER_BYTES + count * int(sizeof(Measurement));
    if (series.bytes.capacity() < bytes) {
        // The old buffer is let go first, so that reserve copies nothing and the two need not
        // exist side by side.
        series.bytes = QByteArray();
        series.bytes.reserve(bytes);
        adviseHugePages(series.bytes.constData(), size_t(bytes));
    }
}

void encodeSeries(EncodedSeries& series, double const* column, LargeArray<qint64> const& rowTimes, size_t firstRow,
    size_t rowCount, int count, std::atomic<bool> const* stop)
{
    int const header = SqliteData::MEASUREMENTS_HEADER_BYTES;
    int const bytes = header + count * int(sizeof(Measurement));
    series.bytes.resize(bytes);
    char* out = series.bytes.data() + header;
    char const* const end = series.bytes.constData() + bytes;
    bool rising = true;
    qint64 previous = std::numeric_limits<qint64>::min();
    // The bound on out ends the loop after count values, so the copy never runs past the buffer.
    for (size_t r = firstRow; r < rowCount && out < end; ++r) {
        // The mask works because STOP_CHECK_ROWS is a power of two: the stop is looked at in rows
        // 0, 65,536 and so on that the loop reaches.
        if ((r & (STOP_CHECK_ROWS - 1)) == 0 && stop && stop->load(std::memory_order_relaxed))
            return;
        if (!SampleColumns::has(column[r]))
            continue;
        Measurement const sample(rowTimes[r], column[r]);
        // Equal times also count as not rising: 5, 7, 7 gives false.
        rising = rising && sample.time > previous;
        previous = sample.time;
        std::memcpy(out, &sample, sizeof sample);
        out += sizeof sample;
    }
    // A stopped encoding returns before this, so both fields keep their earlier values.
    series.rising = rising;
    series.last = previous;
}

} // namespace CSVParse

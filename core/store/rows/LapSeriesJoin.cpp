#include "store/rows/LapSeriesJoin.h"

#include "model/channels/Channel.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/platform/AvailableMemory.h"
#include "model/values/Data.h"
#include "store/rows/RowRecords.h"
#include "store/rows/SqliteData.h"

#include <QDateTime>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

QString const RECORD_NAME = QStringLiteral("lap");

constexpr int SAMPLE_SIZE = 16;
// The samples read and converted at a time: small enough to stay in the processor's cache between
// the read and the conversion, and progress is told after each.
constexpr int PIECE = 16384;
constexpr int HEADER = SqliteData::MEASUREMENTS_HEADER_BYTES;
// Room after the samples for moving them onto their alignment to order them.
constexpr int ALIGNMENT = int(alignof(Measurement));
// The most samples a buffer has room for (its bytes are counted in an int).
constexpr int MAX_ROOM = (std::numeric_limits<int>::max() - HEADER - ALIGNMENT) / SAMPLE_SIZE;
// A series out of time order is put in order, and rid of its repeated times, whenever the samples
// kept have doubled since it last was, and not before this many.
constexpr int ORDER_EVERY_AT_LEAST = 1 << 16;

[[noreturn]] void throwDamaged()
{
    throw DataException(QStringLiteral("The %1 record is damaged or incomplete.").arg(RECORD_NAME));
}

// Of two values of one time, whether `a` is the one a stored series keeps: the least, a NaN after
// every number (MeasurementOrder.h).
bool keptBefore(double a, double b)
{
    return !std::isnan(a) && (std::isnan(b) || a < b);
}

} // namespace

struct LapSeriesJoin::Series
{
    // Held, so that the run and channel the series is found under stay theirs.
    JyxReference<Run> run;
    JyxReference<Channel> channel;
    JyxReference<Data> data;
    bool resets = false;
    // HEADER bytes of room, then `kept` samples, then room for `room` samples in all and ALIGNMENT.
    QByteArray buffer;
    int kept = 0;
    int room = 0;
    // Whether the samples kept are in strictly ascending time.
    bool ordered = true;
    int orderAt = ORDER_EVERY_AT_LEAST;
    // The latest time kept, with the least value given for it (meaningful when kept > 0).
    Measurement last;

    char* samples() { return buffer.data() + HEADER; }

    // Room for `needed` samples: the buffer at least doubles, its new room asked of the memory.
    void ensureRoom(qint64 needed)
    {
        if (needed <= room)
            return;
        if (needed > MAX_ROOM)
            throwDamaged();
        int const grown = int(std::max<qint64>(needed, std::min<qint64>(2 * qint64(room), MAX_ROOM)));
        qint64 const bytes = HEADER + qint64(grown) * SAMPLE_SIZE + ALIGNMENT;
        if (bytes >= MEMORY_CHECK_BYTES)
            requireMemoryFor(bytes);
        buffer.reserve(int(bytes));
        buffer.resize(int(bytes));
        room = grown;
    }

    // Puts the samples kept in order without repeated times, in the buffer.
    void order()
    {
        char* const bytes = samples();
        char* const aligned = bytes + (ALIGNMENT - int(quintptr(bytes) % ALIGNMENT)) % ALIGNMENT;
        kept = SqliteRows::orderInPlace(bytes, aligned, kept);
        ordered = true;
        orderAt = std::max(ORDER_EVERY_AT_LEAST, 2 * kept);
    }

    // Takes one sample after those kept (whose room is there).
    void add(qint64 time, double value)
    {
        if (kept > 0 && time == last.time) {
            bool const less = keptBefore(value, last.value);
            if (less)
                last.value = value;
            // In order, the last sample kept is that time's: it keeps the least value.
            if (ordered) {
                if (less)
                    qToUnaligned(value, samples() + qint64(kept - 1) * SAMPLE_SIZE + 8);
                return;
            }
        } else if (kept > 0 && time < last.time) {
            ordered = false;
        } else {
            last = Measurement(time, value);
        }
        char* const out = samples() + qint64(kept++) * SAMPLE_SIZE;
        qToUnaligned(time, out);
        qToUnaligned(value, out + 8);
    }
};

LapSeriesJoin::LapSeriesJoin(std::function<void()> progress)
    : m_progress(std::move(progress))
{
}

LapSeriesJoin::~LapSeriesJoin() = default;

void LapSeriesJoin::progress() const
{
    if (m_progress)
        m_progress();
}

LapSeriesJoin::Series& LapSeriesJoin::seriesOf(JyxReference<Run> const& run, JyxReference<Channel> const& channel)
{
    QPair<Run*, Channel*> const key(run.data(), channel.data());
    if (Series* const known = m_byChannel.value(key))
        return *known;
    auto series = std::make_unique<Series>();
    series->run = run;
    series->channel = channel;
    series->resets = channel->isResetEachLap();
    series->data = run->getData(channel, false);
    if (!series->data)
        series->data = run->newData(channel, false);
    if (!series->data->isEmpty()) {
        // The run's series so far: the laps' samples join it, and it is stored again with them.
        QVector<Measurement> const values = series->data->getRawValues();
        series->ensureRoom(values.size());
        if (!values.isEmpty())
            std::memcpy(series->samples(), values.constData(), std::size_t(values.size()) * SAMPLE_SIZE);
        series->kept = values.size();
        auto const later = [](Measurement const& a, Measurement const& b) { return a.time >= b.time; };
        series->ordered = std::adjacent_find(values.cbegin(), values.cend(), later) == values.cend();
        if (!series->ordered)
            series->order();
        if (series->kept > 0)
            series->last = qFromUnaligned<Measurement>(series->samples() + qint64(series->kept - 1) * SAMPLE_SIZE);
    }
    Series& made = *series;
    m_byChannel.insert(key, series.get());
    m_series.push_back(std::move(series));
    return made;
}

bool LapSeriesJoin::readRecordSeries(
    QDataStream& stream, ExportablePackage& package, JyxReference<Run> const& run, qint64 lapStart)
{
    using SqliteRows::readChecked;
    qint32 const channelCount = readChecked<qint32>(stream, RECORD_NAME);
    for (qint32 c = 0; c < channelCount; ++c) {
        qint32 const channelId = readChecked<qint32>(stream, RECORD_NAME);
        JyxReference<Channel> const channel(
            dynamic_cast<Channel*>(package.getExportable(channelId, ExportablePackage::CHANNEL).data()));
        if (!channel)
            return false;
        join(stream, seriesOf(run, channel), lapStart);
    }
    return true;
}

void LapSeriesJoin::join(QDataStream& stream, Series& series, qint64 lapStart)
{
    quint32 const count = SqliteRows::readChecked<quint32>(stream, RECORD_NAME);
    if (count == 0)
        return;
    qint64 const left = SqliteRows::bytesLeft(stream);
    if (left >= 0 && qint64(count) * SAMPLE_SIZE > left)
        SqliteRows::failShortRecord(stream, RECORD_NAME);

    // Where the lap's samples go, from the series as it is before them.
    qint64 base = lapStart;
    double offset = 0.0;
    if (series.kept > 0) {
        base = series.last.time;
        offset = series.last.value;
        // A gap of more than a second before the lap: the series starts again at the lap.
        if (base < lapStart - TD_ONE_SECOND)
            base = lapStart;
    }

    // Piece by piece: read just after the samples kept so far, then moved into the run's time
    // while the piece is still in the cache (the samples kept never pass the one being read).
    for (quint32 done = 0; done < count;) {
        int const n = int(std::min<quint32>(count - done, PIECE));
        series.ensureRoom(qint64(series.kept) + n);
        char* const piece = series.samples() + qint64(series.kept) * SAMPLE_SIZE;
        if (stream.readRawData(piece, n * SAMPLE_SIZE) != n * SAMPLE_SIZE)
            SqliteRows::failShortRecord(stream, RECORD_NAME);
        for (int i = 0; i < n; ++i) {
            char const* const in = piece + qint64(i) * SAMPLE_SIZE;
            qint64 time = qFromBigEndian<qint64>(in);
            quint64 const bits = qFromBigEndian<quint64>(in + 8);
            double value = 0.0;
            std::memcpy(&value, &bits, sizeof value);
            if (__builtin_add_overflow(base, time, &time))
                throwDamaged();
            if (series.resets)
                value += offset;
            series.add(time, value);
        }
        done += quint32(n);
        if (!series.ordered && series.kept >= series.orderAt)
            series.order();
        progress();
    }
}

void LapSeriesJoin::store()
{
    for (std::unique_ptr<Series> const& series : m_series) {
        progress();
        if (series->kept == 0)
            continue;
        if (!series->ordered)
            series->order();
        qint64 const bytes = qint64(series->kept) * SAMPLE_SIZE;
        if (bytes >= MEMORY_CHECK_BYTES)
            requireMemoryFor(bytes);
        series->buffer.resize(HEADER + int(bytes));
        if (JyxReference<SqliteData> const row{series->data}) {
            row->setEncodedValues(series->buffer, series->kept, nullptr, QDateTime::currentDateTime());
        } else {
            QVector<Measurement> values(series->kept);
            std::memcpy(values.data(), series->samples(), std::size_t(bytes));
            series->data->setRawValues(values);
        }
        series->buffer = QByteArray();
    }
    m_byChannel.clear();
    m_series.clear();
}

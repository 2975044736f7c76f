// Stored blobs and row-object lookups: a measurement series of 1,000,000 samples written and read
// as version 4 (against a plain copy of its 16 MB) and read as versions 1 to 3, a location list
// of 100,000 points, and 1,000,000 object lookups through the identity map and the
// recently-used cache. Bytes per second count the in-memory form (16 bytes per sample or
// point), so every codec compares directly with the plain copies.

#include "BenchSupport.h"

#include "model/foundation/JyxDataStream.h"
#include "model/platform/LargeBuffers.h"
#include "store/engine/SqliteStore.h"
#include "store/engine/SqliteStoreCaching.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

int const SAMPLES = bySize(1000000, 10000);
int const POINTS = bySize(100000, 1000);

QVector<Measurement> makeSeries()
{
    QVector<Measurement> series;
    series.reserve(SAMPLES);
    for (int i = 0; i < SAMPLES; ++i)
        series.append(Measurement(qint64(i) * 10000000, i * 0.25));
    return series;
}

// An older version of the series blob, written field by field as those versions were.
QByteArray makeOldBlob(int version, QVector<Measurement> const& series)
{
    QByteArray bytes;
    JyxDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << SqliteStore::MEASUREMENTS_MAGIC << qint32(version);
    if (version == 1) {
        stream << quint32(series.size());
        for (int i = series.size() - 1; i >= 0; --i)
            stream << series[i].time << series[i].value;
    } else if (version == 2) {
        stream << qint32(series.size());
        for (Measurement const& sample : series)
            stream << sample.time << sample.value;
    } else {
        stream << qint32(series.size());
        stream.writeRawData(reinterpret_cast<char const*>(series.constData()), series.size() * 16);
    }
    return bytes;
}

// The baselines: a plain copy of the series' 16 MB into one target reused by every iteration,
// and into a fresh target per iteration, allocated and advised as the codecs allocate theirs
// (the encoder writes a fresh blob, the decoder a fresh series).
void memcpy16MB(benchmark::State& state)
{
    QVector<Measurement> const series = makeSeries();
    std::vector<char> target(size_t(SAMPLES) * 16);
    for (auto _ : state) {
        std::memcpy(target.data(), series.constData(), target.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * qint64(target.size()));
}
BENCHMARK(memcpy16MB)->Unit(benchmark::kMillisecond);

void memcpy16MBFresh(benchmark::State& state)
{
    QVector<Measurement> const series = makeSeries();
    int const size = SAMPLES * 16;
    for (auto _ : state) {
        QByteArray target(size, Qt::Uninitialized);
        adviseHugePages(target.constData(), size_t(size));
        std::memcpy(target.data(), series.constData(), size_t(size));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * qint64(size));
}
BENCHMARK(memcpy16MBFresh)->Unit(benchmark::kMillisecond);

void encodeVersion4(benchmark::State& state)
{
    QVector<Measurement> const series = makeSeries();
    for (auto _ : state) {
        QVariant blob = SqliteStore::formatMeasurements(series);
        benchmark::DoNotOptimize(blob);
    }
    state.SetBytesProcessed(state.iterations() * qint64(SAMPLES) * 16);
}
BENCHMARK(encodeVersion4)->Unit(benchmark::kMillisecond);

void decodeVersion(benchmark::State& state)
{
    int const version = int(state.range(0));
    QVariant const blob
        = version == 4 ? SqliteStore::formatMeasurements(makeSeries()) : QVariant(makeOldBlob(version, makeSeries()));
    for (auto _ : state) {
        QVector<Measurement> series = SqliteStore::parseMeasurements(blob);
        benchmark::DoNotOptimize(series.constData());
    }
    state.SetBytesProcessed(state.iterations() * qint64(SAMPLES) * 16);
}
BENCHMARK(decodeVersion)->Arg(4)->Arg(3)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

LocationList makePoints()
{
    LocationList points;
    points.reserve(POINTS);
    for (int i = 0; i < POINTS; ++i)
        points.append(Location2D(48.0 + i * 1e-6, 11.0 - i * 1e-6));
    return points;
}

void encodeLocationList(benchmark::State& state)
{
    LocationList const points = makePoints();
    for (auto _ : state) {
        QVariant blob = SqliteStore::formatLocationList(points);
        benchmark::DoNotOptimize(blob);
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
    state.SetBytesProcessed(state.iterations() * qint64(POINTS) * qint64(sizeof(Location2D)));
}
BENCHMARK(encodeLocationList)->Unit(benchmark::kMillisecond);

void decodeLocationList(benchmark::State& state)
{
    QVariant const blob = SqliteStore::formatLocationList(makePoints());
    for (auto _ : state) {
        LocationList points = SqliteStore::parseLocationList(blob);
        benchmark::DoNotOptimize(points.constData());
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
    state.SetBytesProcessed(state.iterations() * qint64(POINTS) * qint64(sizeof(Location2D)));
}
BENCHMARK(decodeLocationList)->Unit(benchmark::kMillisecond);

// A row object as the row classes build them, without columns.
class BenchRow : public virtual JyxMonitorableObject, public SqliteStore::Caching
{
public:
    static constexpr Store::ObjectType s_objectType = Store::RUN;
    BenchRow(JyxReference<SqliteStore> const& store, int id)
        : Caching(store)
        , m_id(id)
    {
    }
    ~BenchRow() override { getStore().forgetObject(s_objectType, m_id, this); }
    int getId() const { return m_id; }
    void monitoredObjectChanged(JyxReference<JyxMonitorableObject> const&) override { }

private:
    int const m_id;
};

class BenchStore : public SqliteStore
{
public:
    BenchStore()
        : SqliteStore(open())
    {
    }

private:
    static QSqlDatabase open()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QUuid::createUuid().toString());
        db.setDatabaseName(MEMORY_STORE_FILENAME);
        db.open();
        return db;
    }
};

// range(0): number of distinct ids cycled through; 256 stay in the cache (all hits), 100,000
// miss every time and evict an object per lookup.
void getObject(benchmark::State& state)
{
    int const distinct = int(state.range(0));
    JyxReference<BenchStore> store(new BenchStore);
    for (auto _ : state) {
        for (int i = 0; i < 1000000; ++i) {
            JyxReference<BenchRow> row = store->getObject<BenchRow>(i % distinct);
            benchmark::DoNotOptimize(row.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
    store->close();
}
BENCHMARK(getObject)->Arg(256)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The statistics line of the object cache is not wanted between the figures.
    qputenv("QT_LOGGING_RULES", "*.info=false");
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

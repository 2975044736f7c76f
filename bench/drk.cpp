// The AiM DRK parser on large generated logger files:
//
//   ./build/bench/drk --benchmark_filter=<name>    (one name per process)
//
// Each name in a process of its own: the first series stored in a process pay for the memory the
// in-memory store grows into, and a benchmark run after another in the same process reuses it
// (StoreOnly/60/60 run after ParseDrk/60/60 measured a fifth of its own time). The peak memory
// counters are the process's too.
//
// ParseDrk/<channels>/<minutes>: the registered parser's parseFile on a DRK file of that many
// channels at 100 Hz with a 10 Hz GPK companion, into its in-memory SQLite scratch store.
// StoreOnly/<channels>/<minutes>: the baseline: read the same DRK file whole and store the same
// series (time, raw value) in an in-memory SQLite scratch store with setRawValues, no decoding.
// Counters: rssGrowthMiB, the largest resident size reached minus the resident size before the
// runs; seriesMiB, the series' measurement bytes (samples × 16 B).

#include "BenchSupport.h"

#include "support_DrkImage.h"

#include "import/channels/AIMChannels.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "import/framework/ParserRegistry.h"
#include "import/framework/Parser.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>


namespace drk = pellwick::test::drk;

namespace {

constexpr int RATE = 100; // samples per second

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The resident size now.
double rssMiB()
{
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (QByteArray const& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0.0;
}

// Channel names: the first name of every AiM channel with a type, then unknown sensors.
QList<QByteArray> channelNames(int count)
{
    QList<QByteArray> names;
    for (AIMChannels::ChannelRow const& row : AIMChannels::channelRows()) {
        if (names.size() == count)
            break;
        int const id = int(row.id);
        if (row.type == Channel::TYPE_NONE || row.names.isEmpty() || id == 8 || (id >= 15 && id <= 17))
            continue;
        names.append(row.names.first().toUtf8());
    }
    for (int i = names.size(); i < count; ++i)
        names.append("Sensor " + QByteArray::number(i));
    return names;
}

// Writes the pair once per size; returns the DRK path.
QString makePair(int channels, int minutes)
{
    QString const base = folder().filePath(QString("s%1x%2").arg(channels).arg(minutes));
    QString const drkPath = base + ".drk";
    if (QFile::exists(drkPath))
        return drkPath;
    // Records first, then the sample arrays written channel by channel: little memory.
    int const samples = minutes * 60 * RATE;
    drk::Session session;
    QList<QByteArray> const names = channelNames(channels);
    for (int c = 0; c < channels; ++c) {
        drk::Channel channel;
        channel.name = names.at(c);
        channel.period = 5; // 10 ms
        channel.conversion = 92;
        channel.countGiven = true;
        channel.count = samples;
        session.channels.append(channel);
    }
    for (int lap = 0; lap < minutes; ++lap)
        session.laps.append(drk::Lap{60000, lap, 0, 0});
    QFile drkFile(drkPath);
    drkFile.open(QIODevice::WriteOnly);
    drkFile.write(drk::drkImage(session));
    for (int c = 0; c < channels; ++c) {
        QVector<qint16> values(samples);
        for (int k = 0; k < samples; ++k)
            values[k] = qint16((k * 7 + c * 131) % 2000);
        drkFile.write(drk::sampleArray(values));
    }
    drkFile.close();

    drk::Reference const reference{50.3356, 6.9475, 600.0};
    QList<drk::GpsPoint> points;
    for (int i = 0; i < minutes * 60 * 10; ++i) {
        double const angle = i * 0.001;
        points.append(drk::GpsPoint{50.3356 + 0.002 * std::sin(angle), 6.9475 + 0.003 * std::cos(angle), 600.0,
            quint32(i * 100), 20.0, 5.0, 0.0});
    }
    QFile gpkFile(base + ".gpk");
    gpkFile.open(QIODevice::WriteOnly);
    gpkFile.write(drk::gpkImage(reference, points));
    return drkPath;
}

Parser const* drkParser()
{
    for (Parser const* parser : getRegisteredParsers()) {
        if (parser->getType() == PARSER_TYPE_AIM_DRK)
            return parser;
    }
    return nullptr;
}

void ParseDrk(benchmark::State& state)
{
    int const channels = int(state.range(0));
    int const minutes = int(state.range(1));
    QString const path = makePair(channels, minutes);
    double const before = rssMiB();
    for (auto _ : state) {
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
        JyxReference<Store> const store = drkParser()->parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
        store->close();
    }
    state.counters["rssGrowthMiB"] = maxRssMiB() - before;
    state.counters["seriesMiB"] = double(channels) * minutes * 60 * RATE * 16 / (1024.0 * 1024.0);
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(ParseDrk)->Args({4, 30})->Args({60, 60})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void StoreOnly(benchmark::State& state)
{
    int const channels = int(state.range(0));
    int const minutes = int(state.range(1));
    QString const path = makePair(channels, minutes);
    double const before = rssMiB();
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QByteArray const bytes = file.readAll();
        int const samples = minutes * 60 * RATE;
        qint64 const arrays = bytes.size() - qint64(channels) * samples * 2;
        JyxReference<Store> const store = SqliteStore::getStore(true);
        JyxReference<Run> const run = store->newRun();
        for (int c = 0; c < channels; ++c) {
            qint16 const* raw = reinterpret_cast<qint16 const*>(bytes.constData() + arrays) + qint64(c) * samples;
            QVector<Measurement> series(samples);
            for (int k = 0; k < samples; ++k)
                series[k] = Measurement(qint64(k) * 10000000, double(raw[k]));
            run->newData(store->newChannel(), false)->setRawValues(series);
        }
        store->close();
    }
    state.counters["rssGrowthMiB"] = maxRssMiB() - before;
    state.counters["seriesMiB"] = double(channels) * minutes * 60 * RATE * 16 / (1024.0 * 1024.0);
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(StoreOnly)->Args({4, 30})->Args({60, 60})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    installLoggerChannelTables();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The telemetry parse of the iRacing simulator on a large file:
//
//   ./build/bench/ibt
//
// Ibt200MB: a generated file of 250 variables (the session time, 10 variables with channels,
// 239 kept as unmapped source channels) sampled at 60 Hz for 60 minutes (216,000 rows of 1004
// bytes, about 217 MB), parsed into its scratch store (on disk, as above 50 MiB), the store's
// creation included. ReadIbt200MB: a plain read of the same file in 1 MiB blocks, in the same
// run, for comparison. Counters: rssGrowthMiB, how much the largest resident size grew during the
// parses; samplesMiB, the size of all samples the parse offers (16 bytes each), those of the
// 239 unmapped variables made only when one is asked for; storedMiB, those of the mapped
// series in the scratch store. MapOneUnmapped: making the samples of one unmapped variable, as
// the import does when the user maps it. FillSamples: writing as many samples as the parse
// offers into new series without reading anything, what collecting every variable in memory
// would cost at least.
// The file is written to a temporary folder at the start and read from the page cache.

#include "BenchSupport.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/iracing/IRacingParser.h"

#include "model/values/Data.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>


#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

char const* const KNOWN[] = {"Speed", "RPM", "Throttle", "Brake", "Gear", "LatAccel", "LongAccel",
    "SteeringWheelAngle", "FuelLevel", "WaterTemp"};
char const* const KNOWN_UNITS[] = {"m/s", "revs/min", "%", "%", "", "m/s^2", "m/s^2", "rad", "l", "C"};

constexpr int VARIABLES = 250;
int const ROWS = bySize(60 * 60 * 60, 600);
constexpr int ROW_LENGTH = 8 + (VARIABLES - 1) * 4;

QString makeFile()
{
    QString const path = folder().filePath(QStringLiteral("session.ibt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray const info = "WeekendInfo:\n TrackDisplayName: Bench Park\n TrackID: 1\n";
    qint32 const infoOffset = 144;
    qint32 const variableOffset = infoOffset + info.size() + 1;
    qint32 const rowOffset = variableOffset + 144 * VARIABLES;
    QByteArray head(144, '\0');
    qToLittleEndian<qint32>(info.size() + 1, head.data() + 16);
    qToLittleEndian<qint32>(infoOffset, head.data() + 20);
    qToLittleEndian<qint32>(VARIABLES, head.data() + 24);
    qToLittleEndian<qint32>(variableOffset, head.data() + 28);
    qToLittleEndian<qint32>(ROW_LENGTH, head.data() + 36);
    qToLittleEndian<qint32>(rowOffset, head.data() + 52);
    qToLittleEndian<qint64>(1700000000, head.data() + 112);
    file.write(head);
    file.write(info + '\0');
    for (int v = 0; v < VARIABLES; ++v) {
        QByteArray header(144, '\0');
        QByteArray name;
        QByteArray unit;
        if (v == 0) {
            name = "SessionTime";
            unit = "s";
        } else if (v <= 10) {
            name = KNOWN[v - 1];
            unit = KNOWN_UNITS[v - 1];
        } else {
            name = "Var" + QByteArray::number(v);
        }
        qToLittleEndian<qint32>(v == 0 ? 5 : 4, header.data());
        qToLittleEndian<qint32>(v == 0 ? 0 : 8 + (v - 1) * 4, header.data() + 4);
        qToLittleEndian<qint32>(1, header.data() + 8);
        std::memcpy(header.data() + 16, name.constData(), size_t(name.size()));
        std::memcpy(header.data() + 112, unit.constData(), size_t(unit.size()));
        file.write(header);
    }
    QByteArray block;
    QByteArray row(ROW_LENGTH, '\0');
    for (int r = 0; r < ROWS; ++r) {
        qToLittleEndian<double>(r / 60.0, row.data());
        for (int v = 1; v < VARIABLES; ++v)
            qToLittleEndian<float>(float((r * 31 + v * 17) % 10000) / 10.0f, row.data() + 8 + (v - 1) * 4);
        block += row;
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    return path;
}

QString const& file200MB()
{
    static QString const path = makeFile();
    return path;
}

struct Counts
{
    qint64 offered = 0;
    qint64 stored = 0;
};

// Parses the file and counts its samples; the count, which reads the stored series back, is
// not timed.
Counts parseOnce(QString const& path, benchmark::State& state)
{
    IRacingParser const parser;
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const store = parser.parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
    state.PauseTiming();
    Counts counts;
    for (auto it = unmapped.begin(); it != unmapped.end(); ++it) {
        for (ParserSrcChannelInfo const& info : it.value().channels)
            counts.offered += info.sampleCount();
        for (JyxReference<Channel> const& channel : it.key()->getChannelsWithData())
            counts.stored += it.key()->getData(channel, false)->getRawValues().size();
    }
    counts.offered += counts.stored;
    state.ResumeTiming();
    unmapped.clear();
    store->close();
    return counts;
}

void Ibt200MB(benchmark::State& state)
{
    QString const& path = file200MB();
    readOnce(path);
    double const before = maxRssMiB();
    Counts counts;
    for (auto _ : state)
        counts = parseOnce(path, state);
    state.counters["rssGrowthMiB"] = maxRssMiB() - before;
    state.counters["samplesMiB"] = counts.offered * 16.0 / (1024.0 * 1024.0);
    state.counters["storedMiB"] = counts.stored * 16.0 / (1024.0 * 1024.0);
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(Ibt200MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(2, 1));

void MapOneUnmapped(benchmark::State& state)
{
    QString const& path = file200MB();
    readOnce(path);
    IRacingParser const parser;
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const store = parser.parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
    ParserSrcChannelInfo const info = unmapped.first().channels.first();
    for (auto _ : state)
        benchmark::DoNotOptimize(info.samples().constData());
    unmapped.clear();
    store->close();
}
BENCHMARK(MapOneUnmapped)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(3, 1));

void ReadIbt200MB(benchmark::State& state)
{
    QString const& path = file200MB();
    readOnce(path);
    for (auto _ : state)
        readOnce(path);
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(ReadIbt200MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(3, 1));

// The memory floor of the parse: as many samples as the parse keeps (one series per variable
// but the session time, one sample per row) written into freshly reserved series, nothing read.
// Where first touches of new memory are dear (a virtual machine whose host backs pages lazily)
// this, not the file read, bounds the parse from below.
void FillSamples(benchmark::State& state)
{
    qint64 samples = 0;
    for (auto _ : state) {
        std::vector<QVector<Measurement>> series(VARIABLES - 1);
        for (QVector<Measurement>& values : series)
            values.reserve(ROWS);
        for (int first = 0; first < ROWS; first += 1024) {
            int const last = std::min(ROWS, first + 1024);
            for (QVector<Measurement>& values : series) {
                for (int r = first; r < last; ++r)
                    values.append(Measurement(r, double(r)));
            }
        }
        samples = qint64(series.size()) * ROWS;
        benchmark::DoNotOptimize(series.data());
    }
    state.counters["samplesMiB"] = samples * 16.0 / (1024.0 * 1024.0);
}
BENCHMARK(FillSamples)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(2, 1));

// The parser logs one line per variable without a channel; the figures need none of them.
void quiet(QtMsgType, QMessageLogContext const&, QString const&)
{
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    installLoggerChannelTables();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

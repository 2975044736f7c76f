// The AiM CSV parse on large exports:
//
//   ./build/bench/csv
//
// AimCsv100MB: a generated 100 MB export of 150 columns (time running on through the session,
// beacon markers every 60 s, 10 channels of the AiM table and 138 columns no table knows,
// offered for manual mapping and read from the file only when asked for) parsed into the
// in-memory SQLite scratch store (its creation included), with WcL100MB, `wc -l` on the same
// file in the same run, for comparison (its own CPU time in the counter wcCpuMs, as the
// benchmark's CPU column counts this process only). The counters: rssGrowthMiB, how much the
// largest resident size grew during the parses, and samplesMiB, the size of the samples stored
// (16 bytes each).
//
// AimCsv100MBStoringOnly: the floor under AimCsv100MB, the same series stored the same way
// without reading any text: a scratch store with one run, each mapped series filled into a fresh
// buffer and stored with one write.
//
// AimCsv100MBUnmappedColumn: one unmapped column of the parsed file read when asked for, as when
// the user maps it.
//
// AimCsv20kRows80Columns: an export of 20,000 rows by 80 columns.
//
// The files are written to a temporary folder at the start and read from the page cache; one
// untimed parse of the small export comes first.

#include "BenchSupport.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/csv/AIMCSVParser.h"

#include "model/platform/LargeBuffers.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

char const* const KNOWN[] = {"RPM", "Speed", "Water Temp", "Throttle", "Gear", "Oil Pressure", "GPS_Latitude",
    "GPS_Longitude", "GPS_Heading", "Brake"};

// Writes an export of about `size` bytes (or `rows` rows) with `columns` columns, 20 rows a second.
QString makeExport(QString const& name, qint64 size, int rows, int columns)
{
    QString const path = folder().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray head = "Format,AiM CSV File,,,,\nSession,Bench,,,,\nRacer,Driver,,,,\n"
                      "Date,\"Saturday, April 25, 2026\",,,\nTime,2:58 PM,,,,\nSample Rate,20,,,,\n";
    head += "\"Beacon Markers\"";
    for (int lap = 1; lap <= 2000; ++lap)
        head += ",\"" + QByteArray::number(lap * 60) + "\"";
    head += "\n,,,,,\nTime,Distance";
    QByteArray units = "s,m";
    for (int c = 2; c < columns; ++c) {
        int const k = c - 2;
        head += ',';
        head += k < 10 ? QByteArray(KNOWN[k]) : "Channel " + QByteArray::number(k);
        units += k < 10 ? ",#" : ",V";
    }
    head += '\n' + units + "\n,,,,,\n";
    file.write(head);
    QByteArray block;
    qint64 written = head.size();
    for (int row = 0;; ++row) {
        if ((rows > 0 && row >= rows) || (rows <= 0 && written >= size))
            break;
        block += QByteArray::number(row * 0.05, 'f', 3);
        block += ',';
        block += QByteArray::number(row * 1.7, 'f', 1);
        for (int c = 2; c < columns; ++c) {
            block += ',';
            block += QByteArray::number((row * 31 + c * 17) % 10000 / 10.0, 'f', 1);
        }
        block += '\n';
        if (block.size() > (1 << 20)) {
            written += file.write(block);
            block.clear();
        }
    }
    file.write(block);
    return path;
}

QString const& export100MB()
{
    static QString const path = makeExport("aim100.csv", qint64(100) * 1000 * 1000, 0, 150);
    return path;
}

QString const& export20k()
{
    static QString const path = makeExport("aim20k.csv", 0, 20000, 80);
    return path;
}

// Parses the file and returns the number of samples stored. The count (which reads the stored
// series back) is taken with the timing paused.
qint64 parseOnce(QString const& path, benchmark::State* state = nullptr)
{
    AIMCSVParser const parser;
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const store = parser.parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
    if (state)
        state->PauseTiming();
    qint64 samples = 0;
    for (auto it = unmapped.begin(); it != unmapped.end(); ++it) {
        for (JyxReference<Channel> const& channel : it.key()->getChannelsWithData())
            samples += it.key()->getData(channel, false)->getRawValues().size();
    }
    if (state)
        state->ResumeTiming();
    store->close();
    return samples;
}

// One parse of a small export first, so that the timed parses do not carry what the process
// does once (the store engine's set-up), as a program that imports has done it at its start.
void warmUp()
{
    static bool const done = [] {
        parseOnce(export20k());
        return true;
    }();
    (void)done;
}

void AimCsv100MB(benchmark::State& state)
{
    QString const& path = export100MB();
    warmUp();
    readOnce(path);
    double const before = maxRssMiB();
    qint64 samples = 0;
    for (auto _ : state)
        samples = parseOnce(path, &state);
    state.counters["rssGrowthMiB"] = maxRssMiB() - before;
    state.counters["samplesMiB"] = samples * 16.0 / (1024.0 * 1024.0);
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(AimCsv100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The series one parse of the file stores, by channel type.
struct ParsedSeries
{
    QList<QPair<Channel::Type, QVector<Measurement>>> mapped;
};

ParsedSeries const& parsedSeries()
{
    static ParsedSeries const series = [] {
        ParsedSeries parsed;
        AIMCSVParser const parser;
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
        JyxReference<Store> const store
            = parser.parseFile(export100MB(), sources, {}, warnings, unmapped, nullptr, nullptr);
        for (auto it = unmapped.begin(); it != unmapped.end(); ++it) {
            for (JyxReference<Channel> const& channel : it.key()->getChannelsWithData())
                parsed.mapped.append({channel->getType(), it.key()->getData(channel, false)->getRawValues()});
        }
        store->close();
        return parsed;
    }();
    return series;
}

qint64 storeOnce(ParsedSeries const& parsed)
{
    JyxReference<Store> const store = SqliteStore::getStore(true);
    JyxReference<Run> const run = store->newRun();
    qint64 samples = 0;
    for (auto const& series : parsed.mapped) {
        JyxReference<Channel> channel = store->getChannelByType(series.first);
        if (!channel)
            channel = store->createChannel(series.first);
        QVector<Measurement> values;
        reserveLargeBuffer(values, series.second.size());
        for (Measurement const& sample : series.second)
            values.append(sample);
        run->newData(channel, false)->setRawValues(values);
    }
    for (JyxReference<Channel> const& channel : run->getChannelsWithData())
        samples += run->getData(channel, false)->getRawValues().size();
    store->close();
    return samples;
}

void AimCsv100MBStoringOnly(benchmark::State& state)
{
    ParsedSeries const& parsed = parsedSeries();
    qint64 samples = 0;
    for (auto _ : state)
        samples = storeOnce(parsed);
    state.counters["samplesMiB"] = samples * 16.0 / (1024.0 * 1024.0);
}
BENCHMARK(AimCsv100MBStoringOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void AimCsv100MBUnmappedColumn(benchmark::State& state)
{
    QString const& path = export100MB();
    readOnce(path);
    AIMCSVParser const parser;
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const store = parser.parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
    ParserSrcChannelInfo const info = unmapped.first().channels.value(QStringLiteral("Channel 70"));
    qint64 samples = 0;
    for (auto _ : state)
        samples = info.samples().size();
    state.counters["samplesMiB"] = samples * 16.0 / (1024.0 * 1024.0);
    store->close();
}
BENCHMARK(AimCsv100MBUnmappedColumn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// CPU time of this process's finished children so far, in ms.
double childCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

void WcL100MB(benchmark::State& state)
{
    QString const& path = export100MB();
    readOnce(path);
    QByteArray const command = "wc -l '" + path.toUtf8() + "' > /dev/null";
    double const before = childCpuMs();
    for (auto _ : state) {
        if (std::system(command.constData()) != 0)
            state.SkipWithError("wc failed");
    }
    state.counters["wcCpuMs"] = (childCpuMs() - before) / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(WcL100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void AimCsv20kRows80Columns(benchmark::State& state)
{
    QString const& path = export20k();
    warmUp();
    readOnce(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(parseOnce(path, &state));
}
BENCHMARK(AimCsv20kRows80Columns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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

// Session packages of one long run (50 channels of 360,000 samples each, about 290 MB):
//
//   ./build/bench/session_package
//
// ReadWhole: the file read into one new buffer of its size (the plain read plus the
// first touch of that much new memory, which the import's store cannot avoid either).
// ExportPackage: the whole-file writer on that run; PlainWrite: writing the same number of bytes
// to a file in 1 MB blocks. ImportPackage: the package parser reading that file into its scratch
// store (a temporary file, as for every package from 50 MiB on); ImportPackageInMemory: the same
// into a scratch store in memory, as smaller packages are read; PlainRead: reading the file in
// 1 MB blocks. The counter peakGrowthMiB is how much the
// largest resident size grew during the measured runs, against seriesMiB, the size of the
// samples themselves. Building the run is not timed.

#include "BenchSupport.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/package/JyxPackageWriter.h"
#include "import/package/JyxParser.h"

#include "model/channels/Channel.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>


#include <cmath>
#include <limits>

namespace {

constexpr int CHANNELS = 50;
int const SAMPLES = bySize(360000, 3600);
constexpr qint64 STEP = 10000000; // 100 Hz
double const SERIES_MIB = double(CHANNELS) * SAMPLES * 16 / (1024.0 * 1024.0);

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString packageFile()
{
    return folder().filePath("long.jyx");
}

// The run to export, built once and kept for the process.
JyxReference<Run> const& longRun()
{
    static JyxReference<SqliteStore> store;
    static JyxReference<Run> run = [] {
        installLoggerChannelTables();
        store = SqliteStore::getStore(true);
        JyxReference<Run> const made = store->newRun();
        made->setParserType(PARSER_TYPE_AIM_CSV);
        for (int c = 0; c < CHANNELS; ++c) {
            JyxReference<Channel> const channel = store->newChannel();
            channel->setType(Channel::TYPE_OTHER);
            channel->setDisplayName(QStringLiteral("Channel %1").arg(c));
            QVector<Measurement> values;
            values.reserve(SAMPLES);
            for (int i = 0; i < SAMPLES; ++i)
                values.append(Measurement(i * STEP, std::sin(i * 0.001 + c) * 100.0));
            made->newData(channel, false)->setRawValues(values);
        }
        made->newLap()->setSplitTimes({SAMPLES * STEP});
        return made;
    }();
    return run;
}

void ensurePackage()
{
    if (!QFile::exists(packageFile()))
        JyxPackageWriter::writeFile(packageFile(), {JyxReference<JyxExportableObject>(longRun())});
}

void ExportPackage(benchmark::State& state)
{
    longRun();
    double const before = maxRssMiB();
    for (auto _ : state)
        JyxPackageWriter::writeFile(packageFile(), {JyxReference<JyxExportableObject>(longRun())});
    state.counters["peakGrowthMiB"] = maxRssMiB() - before;
    state.counters["seriesMiB"] = SERIES_MIB;
    state.SetBytesProcessed(state.iterations() * QFileInfo(packageFile()).size());
}

void PlainWrite(benchmark::State& state)
{
    ensurePackage();
    qint64 const size = QFileInfo(packageFile()).size();
    QByteArray const block(1 << 20, 'x');
    QString const target = folder().filePath("plain.bin");
    for (auto _ : state) {
        QFile file(target);
        file.open(QIODevice::WriteOnly);
        for (qint64 left = size; left > 0; left -= block.size())
            file.write(block.constData(), std::min<qint64>(left, block.size()));
        file.close();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void importWith(benchmark::State& state, qint64 fileStoreThreshold)
{
    ensurePackage();
    double const before = maxRssMiB();
    for (auto _ : state) {
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
        JyxParser const parser(fileStoreThreshold);
        JyxReference<Store> const scratch
            = parser.parseFile(packageFile(), sources, {}, warnings, unmapped, nullptr, nullptr);
        scratch->close();
    }
    state.counters["peakGrowthMiB"] = maxRssMiB() - before;
    state.counters["seriesMiB"] = SERIES_MIB;
    state.SetBytesProcessed(state.iterations() * QFileInfo(packageFile()).size());
}

void ImportPackage(benchmark::State& state)
{
    importWith(state, JyxParser::DEFAULT_FILE_STORE_THRESHOLD);
}

void ImportPackageInMemory(benchmark::State& state)
{
    importWith(state, std::numeric_limits<qint64>::max());
}

void PlainRead(benchmark::State& state)
{
    ensurePackage();
    QByteArray block(1 << 20, '\0');
    for (auto _ : state) {
        QFile file(packageFile());
        file.open(QIODevice::ReadOnly);
        qint64 total = 0;
        while (qint64 const n = file.read(block.data(), block.size()))
            total += n > 0 ? n : 0;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(packageFile()).size());
}

// The file read whole into one new buffer: the plain read plus the first touch of as much new
// memory as the import's store must fill.
void ReadWhole(benchmark::State& state)
{
    ensurePackage();
    for (auto _ : state) {
        QFile file(packageFile());
        file.open(QIODevice::ReadOnly);
        QByteArray const bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(packageFile()).size());
}

} // namespace

// Import first: its memory growth is measured before the export's buffers have raised the peak.
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ImportPackage)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ImportPackageInMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ReadWhole)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PlainWrite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ExportPackage)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The import framework on large inputs:
//
//   ./build/bench/import
//
// Inflate500MB: inflating a 500 MB ".gz" (logger-like text, zlib level 6) into a file, with
// GzipDashDc500MB, `gzip -dc file > /dev/null` on the same file, for comparison; the counter
// rssGrowthMiB is how much the largest resident size grew during the inflations.
// Sha256Of500MB: the source checksum of the plain 500 MB file, with Sha256sum500MB, `sha256sum`
// on the same file.
// PostProcess60Minutes: the import driver's work on a parsed 60-minute run at 10 Hz (GPS trace
// with speed, heading and altitude, 60 laps): GPS clean-up, last lap, distance, the three GPS
// acceleration series, out laps, names and split source. Building the run is not timed.

#include "BenchSupport.h"

#include "import/framework/GzipInflater.h"
#include "import/framework/ImportDriver.h"
#include "import/framework/Parser.h"

#include "model/entities/Lap.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "support_SyntheticTrace.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cmath>
#include <cstdlib>

namespace {

// Measures decompression, checksumming and post-processing of imports. The four file benchmarks
// share one plain text file and its compressed twin, which makeFiles writes into the temporary
// folder the first time one of them runs, outside the timed loop. Two of them call the framework's
// own code, and the other two run a command-line tool on the same input through the shell.
// Post-processing needs neither file: sixtyMinuteRun builds a run in memory, PreparedParser hands
// it over in place of a parse, and ImportDriver works on it, with a fresh run for each iteration.
qint64 const PLAIN_SIZE = bySize(qint64(500) * 1000 * 1000, qint64(4) * 1000 * 1000);

// Created on first use and kept until the process exits, when QTemporaryDir removes the folder
// with all inputs and outputs in it.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString plainFile()
{
    return folder().filePath("logger.csv");
}

QString compressedFile()
{
    return folder().filePath("logger.csv.gz");
}

// Writes the plain file and its gzip twin once, streaming, in 1 MB steps.
void makeFiles()
{
    // The initialiser of a static local runs once per process, so later calls return at once and
    // reuse the files.
    static bool const made = [] {
        QFile plain(plainFile());
        QFile packed(compressedFile());
        if (!plain.open(QIODevice::WriteOnly) || !packed.open(QIODevice::WriteOnly))
            std::abort();
        z_stream stream{};
        // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its
        // own, which gzip needs to accept the file.
        deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        QByteArray out(1 << 20, '\0');
        // A fixed seed gives the same text in every run, so timings stay comparable.
        quint32 random = 12345;
        qint64 written = 0;
        qint64 row = 0;
        while (written < PLAIN_SIZE) {
            QByteArray block;
            block.reserve(1 << 20);
            // Stops 100 bytes short of the reserved MiB, so the last row, about 30 bytes, fits
            // without a reallocation.
            while (block.size() < (1 << 20) - 100) {
                random = random * 1664525u + 1013904223u;
                // The top 12 bits give 0 to 4095, so the second column runs from 80.00 to 120.95;
                // the top 8 bits give 9000 to 9255 in the last.
                block += QByteArray::number(double(row) / 100.0, 'f', 2) + ','
                    + QByteArray::number(80.0 + (random >> 20) / 100.0, 'f', 2) + ','
                    + QByteArray::number(std::sin(row / 50.0), 'f', 3) + ',' + QByteArray::number(9000 + (random >> 24))
                    + '\n';
                ++row;
            }
            // Cuts the last block, even inside a row, so the file has exactly PLAIN_SIZE bytes,
            // the figure the throughputs use. With 4,000,000 bytes, three full blocks leave about
            // 854,500 for the fourth.
            block.truncate(int(std::min<qint64>(block.size(), PLAIN_SIZE - written)));
            plain.write(block);
            written += block.size();
            stream.next_in = reinterpret_cast<Bytef*>(block.data());
            stream.avail_in = uInt(block.size());
            // Only the last block may finish the stream; that writes out what deflate still holds
            // and the gzip trailer.
            int const flush = written >= PLAIN_SIZE ? Z_FINISH : Z_NO_FLUSH;
            // A completely filled output buffer may mean that more output is waiting, so deflate
            // is called again until it leaves room.
            do {
                stream.next_out = reinterpret_cast<Bytef*>(out.data());
                stream.avail_out = uInt(out.size());
                deflate(&stream, flush);
                packed.write(out.constData(), out.size() - stream.avail_out);
            } while (stream.avail_out == 0);
        }
        deflateEnd(&stream);
        return true;
    }();
    (void)made;
}

void Inflate500MB(benchmark::State& state)
{
    makeFiles();
    // Read after the files are made, so their making is not counted as growth. A largest size
    // never falls, so growth below an earlier peak does not show.
    double const before = maxRssMiB();
    for (auto _ : state)
        GzipInflater::inflateFile(compressedFile(), folder().filePath("inflated.csv"), qint64(4) << 30);
    state.counters["rssGrowthMiB"] = maxRssMiB() - before;
    // Counts the inflated bytes, not the compressed ones, as the gzip benchmark does, so the two
    // rates compare directly.
    state.SetBytesProcessed(state.iterations() * PLAIN_SIZE);
    QFile::remove(folder().filePath("inflated.csv"));
}
BENCHMARK(Inflate500MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(3, 1));

void GzipDashDc500MB(benchmark::State& state)
{
    makeFiles();
    // The output is discarded, so unlike Inflate500MB this writes no file; starting the shell and
    // gzip is part of the time.
    QByteArray const command = "gzip -dc '" + compressedFile().toUtf8() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.constData()) != 0)
            state.SkipWithError("gzip failed");
    }
    state.SetBytesProcessed(state.iterations() * PLAIN_SIZE);
}
// Real time matters here: the work is done in a child process, whose CPU time this process's own
// would miss.
BENCHMARK(GzipDashDc500MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(3, 1));

void Sha256Of500MB(benchmark::State& state)
{
    makeFiles();
    QFile file(plainFile());
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    for (auto _ : state)
        benchmark::DoNotOptimize(Parser::computeChecksum({&file}));
    state.SetBytesProcessed(state.iterations() * PLAIN_SIZE);
}
BENCHMARK(Sha256Of500MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(3, 1));

void Sha256sum500MB(benchmark::State& state)
{
    makeFiles();
    QByteArray const command = "sha256sum '" + plainFile().toUtf8() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.constData()) != 0)
            state.SkipWithError("sha256sum failed");
    }
    state.SetBytesProcessed(state.iterations() * PLAIN_SIZE);
}
BENCHMARK(Sha256sum500MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(3, 1));

// Hands the driver a run built beforehand.
class PreparedParser : public Parser
{
public:
    // Must be set before each parseFile call, which returns this same store rather than a copy.
    JyxReference<Store> prepared;

    JyxReference<Store> parseFile(QString const& fileName, QList<QString>& sourceFiles,
        QMap<int, JyxReference<Channel>> const&, QMap<QString, QStringList>&,
        QMap<JyxReference<Run>, ParserUnmappedData>&, QObject*, char const*) const override
    {
        // Names the file as the source although it is never opened here.
        sourceFiles.append(fileName);
        return prepared;
    }
    QList<QPair<QString, QString>> getFileTypes() const override { return {{".csv", "Logger file"}}; }
    bool parsesExtension(QString const& extension) const override { return extension == ".csv"; }
    ParserType getType() const override { return PARSER_TYPE_AIM_DRK; }
    QMap<int, JyxReference<Channel>> getChannelMap(ChannelSet const&) const override { return {}; }
};

JyxReference<Store> sixtyMinuteRun()
{
    using pellwick::test::addSeries;
    JyxReference<Store> const store(new MemoryStore);
    pellwick::test::SyntheticTrace trace;
    // Adds up to 10 + 59 * 60 + 50 = 3600 seconds.
    trace.lapTime = 60.0;
    trace.laps = 59;
    trace.leadIn = 10.0;
    trace.tail = 50.0; // 3600 s
    trace.noise = 1.0;
    JyxReference<Run> const run = trace.makeRun(store);
    int const count = int(trace.duration() * trace.rate);
    QVector<Measurement> speed, heading, altitude;
    for (int i = 0; i < count; ++i) {
        // Multiplies before dividing, so rounding does not build up over the run: at 10 Hz, sample
        // 25 lies at exactly 2.5 s.
        qint64 const t = qint64(i) * TD_ONE_SECOND / qint64(trace.rate);
        // The share of a 60 s lap, from 0 up to 1. At 10 Hz, sample 750 gives 1.25, hence 0.25:
        // speed 80, heading 90, altitude 203.
        double const phase = std::fmod(i / (trace.rate * trace.lapTime), 1.0);
        speed.append({t, 60.0 + 20.0 * std::sin(2 * M_PI * phase)});
        heading.append({t, std::fmod(360.0 * phase, 360.0)});
        altitude.append({t, 200.0 + 3.0 * std::sin(2 * M_PI * phase)});
    }
    addSeries(run, Channel::TYPE_GPS_SPEED, speed);
    addSeries(run, Channel::TYPE_HEADING, heading);
    addSeries(run, Channel::TYPE_ALTITUDE, altitude);
    // One out lap of 10 s and 59 laps of three 20 s splits cover 3550 s; the 50 s tail is left
    // without a lap.
    LapList const laps = run->newLaps(trace.laps + 1);
    laps.first()->setSplitTimes({qint64(trace.leadIn * TD_ONE_SECOND)});
    laps.first()->setLapType(Lap::OUT_LAP);
    for (int i = 1; i < laps.size(); ++i)
        laps.at(i)->setSplitTimes({20 * TD_ONE_SECOND, 20 * TD_ONE_SECOND, 20 * TD_ONE_SECOND});
    return store;
}

void PostProcess60Minutes(benchmark::State& state)
{
    PreparedParser parser;
    QString const file = folder().filePath("session.csv");
    // Creates an empty file, so that the path given to the driver exists.
    QFile touch(file);
    touch.open(QIODevice::WriteOnly);
    touch.close();
    for (auto _ : state) {
        state.PauseTiming();
        parser.prepared = sixtyMinuteRun();
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
        state.ResumeTiming();
        // The driver gets PreparedParser as its only parser and an empty store reference.
        JyxReference<Store> const store = ImportDriver({&parser}).parseFile(
            file, sources, warnings, unmapped, JyxReference<Store>(), nullptr, nullptr);
        state.PauseTiming();
        store->close();
        parser.prepared = JyxReference<Store>();
        state.ResumeTiming();
    }
}
BENCHMARK(PostProcess60Minutes)->Unit(benchmark::kMillisecond)->Iterations(bySize(3, 1));

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Has to come before the run, as it reads flags such as --benchmark_filter that choose the
    // benchmarks.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

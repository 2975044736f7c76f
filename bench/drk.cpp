// The AiM DRK parser on large generated logger files:
//
//   ./build/bench/drk --benchmark_filter=<name>    (one name per process)
//   ./build/bench/drk --cold=5                     (every case first in a fresh process, 5 runs)
//
// Each name in a process of its own: the first series stored in a process pay for the memory the
// in-memory store grows into, and a benchmark run after another in the same process reuses it
// (StoreOnly/60/60 run after ParseDrk/60/60 measured a fifth of its own time). The peak memory
// counters are the process's too. --cold (see BenchSupport.h) does that for every case, several
// times, and gives the spread with the resident memory before, at the peak and after.
//
// ParseDrk/<channels>/<minutes>: the registered parser's parseFile on a DRK file of that many
// channels at 100 Hz with a 10 Hz GPK companion, into its in-memory SQLite scratch store.
// ImportDrk/<channels>/<minutes>: the same file through the import driver, as the import window
// takes it: the parse, then the runs prepared (GPS clean-up, distance, GPS accelerations, laps);
// its scratch store closed after it, untimed.
// ImportIntoStore/60/60 (cold only): that import with its runs copied into an empty store file,
// as the import window imports them; "after" shows what the user's store kept.
// ExportTsv/60/60, ExportJyx/60/60 (cold only): the 60 x 60 run, imported once into a store file,
// exported whole as tab-separated text (every sample) and as a package file, the store open
// before, during and after as in the program; "after" shows what the export kept.
// StoreOnly/<channels>/<minutes>: the floor: read the same DRK file whole and store the same
// series (time, raw value) in an in-memory SQLite scratch store as the parser stores them
// (encoded in place, one write each), no decoding.
// Counters: rssGrowthMiB, the largest resident size reached minus the resident size before the
// runs; rssAfterMiB, the resident size after the runs (their stores gone) minus before;
// seriesMiB, the series' measurement bytes (samples × 16 B).

#include "BenchSupport.h"

#include "support_DrkImage.h"

#include "import/channels/AIMChannels.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "import/framework/ImportDriver.h"
#include "import/framework/ParserRegistry.h"
#include "import/package/JyxPackageWriter.h"
#include "import/framework/Parser.h"
#include "model/platform/LargeBuffers.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteData.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <utility>


namespace drk = pellwick::test::drk;

namespace {

constexpr int RATE = 100; // samples per second

// The inputs' folder: a temporary one, or the parent's in a cold run's child.
QString folder()
{
    static QTemporaryDir dir;
    return coldFolder().isEmpty() ? dir.path() : coldFolder();
}

// The resident size now.
double rssMiB()
{
    return statusKiB("VmRSS:") / 1024.0;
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
    QString const base = folder() + QString("/s%1x%2").arg(channels).arg(minutes);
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

// One parse, its results dropped as the import window drops them: the unmapped channels' samples,
// then the scratch store.
void parseDrkOnce(QString const& path)
{
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> store = drkParser()->parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
    store->close();
    unmapped.clear();
    store = JyxReference<Store>();
}

// One import through the import driver; returns its scratch store, to be closed by the caller.
JyxReference<Store> importDrkOnce(QString const& path)
{
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
    return ImportDriver().parseFile(path, sources, warnings, unmapped, JyxReference<Store>(), nullptr, nullptr);
}

// The store file with the imported run of the DRK file, made once (and closed: a store holds its
// file locked while open).
QString storeFileWithRun(QString const& drkPath)
{
    QString const path = drkPath + ".store";
    if (QFile::exists(path))
        return path;
    JyxReference<SqliteStore> store = SqliteStore::getStore(path, nullptr, false);
    JyxReference<Store> scratch = importDrkOnce(drkPath);
    for (JyxReference<Run> const& run : scratch->getRunsOfAllParsers())
        store->importRun(run, run->getTrackLayout(), JyxReference<Vehicle>(), JyxReference<Driver>());
    scratch->close();
    scratch = JyxReference<Store>();
    store->close();
    return path;
}

// That store, opened once per process and left open.
JyxReference<SqliteStore> const& storeWithRun(QString const& drkPath)
{
    static JyxReference<SqliteStore> const store = SqliteStore::getStore(storeFileWithRun(drkPath), nullptr, false);
    return store;
}

// The store's run exported whole, as the program exports: as text into a file, or as a package
// file; the series it loaded dropped and the memory given back at its end.
void exportOnce(QString const& drkPath, bool text)
{
    FreedMemoryRelease const release;
    LoadedSeriesRelease const loaded;
    RunList const runs = storeWithRun(drkPath)->getRuns();
    QString const out = drkPath + (text ? ".tsv" : ".jyx");
    if (text) {
        QFile file(out);
        file.open(QIODevice::WriteOnly);
        QTextStream stream(&file);
        for (JyxReference<Run> const& run : runs)
            run->exportRawDataToStream(stream, ChannelList(run->getChannelsWithData().values()), "\t", 0);
    } else {
        QList<JyxReference<JyxExportableObject>> objects;
        for (JyxReference<Run> const& run : runs)
            objects.append(run);
        JyxPackageWriter::writeFile(out, objects);
    }
    QFile::remove(out);
}

// The floor: the file read whole, its series stored as the parser stores them (encoded in place,
// one write each), without decoding the file's records.
void storeOnlyOnce(QString const& path, int channels, int minutes)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QByteArray const bytes = file.readAll();
    int const samples = minutes * 60 * RATE;
    qint64 const arrays = bytes.size() - qint64(channels) * samples * 2;
    JyxReference<Store> const store = SqliteStore::getStore(true);
    JyxReference<Run> const run = store->newRun();
    int constexpr HEADER = SqliteData::MEASUREMENTS_HEADER_BYTES;
    for (int c = 0; c < channels; ++c) {
        qint16 const* raw = reinterpret_cast<qint16 const*>(bytes.constData() + arrays) + qint64(c) * samples;
        JyxReference<SqliteData> const row = run->newData(store->newChannel(), false).dynamicCast<SqliteData>();
        qint64 const size = HEADER + qint64(samples) * qint64(sizeof(Measurement));
        QByteArray local;
        QByteArray& buffer = size <= SqliteData::REUSED_ENCODING_BYTES ? SqliteData::reusedEncoding() : local;
        buffer.resize(int(size));
        char* out = buffer.data() + HEADER;
        for (int k = 0; k < samples; ++k, out += sizeof(Measurement)) {
            Measurement const sample(qint64(k) * 10000000, double(raw[k]));
            std::memcpy(out, &sample, sizeof sample);
        }
        row->setEncodedValues(buffer, samples, nullptr, QDateTime::currentDateTime());
    }
    store->close();
}

void ParseDrk(benchmark::State& state)
{
    int const channels = int(state.range(0));
    int const minutes = int(state.range(1));
    QString const path = makePair(channels, minutes);
    double const before = rssMiB();
    for (auto _ : state)
        parseDrkOnce(path);
    state.counters["rssGrowthMiB"] = maxRssMiB() - before;
    state.counters["rssAfterMiB"] = rssMiB() - before;
    state.counters["seriesMiB"] = double(channels) * minutes * 60 * RATE * 16 / (1024.0 * 1024.0);
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(ParseDrk)->Args({4, 30})->Args({60, 60})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void ImportDrk(benchmark::State& state)
{
    int const channels = int(state.range(0));
    int const minutes = int(state.range(1));
    QString const path = makePair(channels, minutes);
    double const before = rssMiB();
    for (auto _ : state) {
        JyxReference<Store> store = importDrkOnce(path);
        state.PauseTiming();
        store->close();
        store = JyxReference<Store>();
        state.ResumeTiming();
    }
    state.counters["rssGrowthMiB"] = maxRssMiB() - before;
    state.counters["rssAfterMiB"] = rssMiB() - before;
    state.counters["seriesMiB"] = double(channels) * minutes * 60 * RATE * 16 / (1024.0 * 1024.0);
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(ImportDrk)->Args({4, 30})->Args({60, 60})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void StoreOnly(benchmark::State& state)
{
    int const channels = int(state.range(0));
    int const minutes = int(state.range(1));
    QString const path = makePair(channels, minutes);
    double const before = rssMiB();
    for (auto _ : state)
        storeOnlyOnce(path, channels, minutes);
    state.counters["rssGrowthMiB"] = maxRssMiB() - before;
    state.counters["rssAfterMiB"] = rssMiB() - before;
    state.counters["seriesMiB"] = double(channels) * minutes * 60 * RATE * 16 / (1024.0 * 1024.0);
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(StoreOnly)->Args({4, 30})->Args({60, 60})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The cold cases (--cold=<runs>): the parse and its floor, each first in a fresh process.
QList<ColdCase> coldCases()
{
    QList<ColdCase> cases;
    for (auto const& size : {std::pair<int, int>{4, 30}, std::pair<int, int>{60, 60}}) {
        int const channels = size.first;
        int const minutes = size.second;
        QString const path = folder() + QString("/s%1x%2.drk").arg(channels).arg(minutes);
        auto const prepare = [=] {
            makePair(channels, minutes);
            readOnce(path);
        };
        QByteArray const shape = QByteArray::number(channels) + '/' + QByteArray::number(minutes);
        cases.append({"ParseDrk/" + shape, prepare, [=] { parseDrkOnce(path); }});
        auto const imported = std::make_shared<JyxReference<Store>>();
        cases.append({"ImportDrk/" + shape, prepare, [=] { *imported = importDrkOnce(path); },
            [=] {
                (*imported)->close();
                *imported = JyxReference<Store>();
            }});
        cases.append({"StoreOnly/" + shape, prepare, [=] { storeOnlyOnce(path, channels, minutes); }});
    }
    QString const path = folder() + "/s60x60.drk";
    // The whole import as the import window does it: the runs copied into the user's store (an
    // empty store file, made anew in each process), the scratch store closed at the end.
    auto const userStore = std::make_shared<JyxReference<SqliteStore>>();
    auto const intoStore = [=] {
        makePair(60, 60);
        if (coldFolder().isEmpty())
            return;
        QString const file = folder() + QString("/user%1.store").arg(QCoreApplication::applicationPid());
        *userStore = SqliteStore::getStore(file, nullptr, false);
    };
    cases.append({"ImportIntoStore/60/60", intoStore, [=] {
                      JyxReference<Store> scratch = importDrkOnce(path);
                      for (JyxReference<Run> const& run : scratch->getRunsOfAllParsers())
                          (*userStore)->importRun(run, run->getTrackLayout(), {}, {});
                      scratch->close();
                  }});
    for (bool const text : {true, false}) {
        // The store is opened in the child only: the parent would hold its file locked.
        auto const prepare = [=] {
            makePair(60, 60);
            storeFileWithRun(path);
            if (!coldFolder().isEmpty())
                storeWithRun(path);
        };
        cases.append({text ? "ExportTsv/60/60" : "ExportJyx/60/60", prepare, [=] { exportOnce(path, text); }});
    }
    return cases;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    installLoggerChannelTables();
    if (runColdCases(argc, argv, coldCases(), folder()))
        return 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

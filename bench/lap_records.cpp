// Small files of many lap records, made here from the record layouts and imported through the
// import driver as the import window imports them (the scratch store closed after each, untimed):
//
//   ./build/bench/lap_records --benchmark_repetitions=5
//
// PackageTenSessions: a compressed package (".jyx.gz", 800 KB) of 10 sessions of 16,384 laps
// each, as many as a session holds. PackageSurplusLaps: a compressed package (490 KB) of one
// session of 100,000 laps, whose laps past 16,384 add their time to the last one kept.
// PackageVersion1Surplus: a version-1 package (574 KB) of one session of 16,400 laps, refused.
// PackageOutLaps: a compressed package of one session of 16,384 laps, the first of two sectors and
// the others out laps of one, which the import lines up with it. DrkLapRecords: an AiM DRK file
// (1 MB) of 3,600 lap records of a second each, with one channel at 1 Hz through all of them. The
// laps of the packages last 1 to 10 s.
// Counters: laps, the lap records of the file; fileKB, its size; gapMs, the longest time between
// two progress reports (or from the start to the first) in the last run.

#include "BenchSupport.h"

#include "support_DrkImage.h"
#include "support_GzipFiles.h"
#include "support_LapPackage.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/framework/ImportDriver.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/Store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using pellwick::test::LapEntry;
using pellwick::test::SessionEntry;

int const FULL_LAPS = bySize(16384, 64);
int const SESSIONS = bySize(10, 2);
int const SURPLUS_LAPS = bySize(100000, 20000);
int const VERSION1_LAPS = bySize(16400, 16400);
int const DRK_LAPS = bySize(3600, 60);

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString path(QString const& name)
{
    return folder().filePath(name);
}

// Laps of 1 to 10 s, one split time each: 100,000 of them stay within the week a session holds.
QList<LapEntry> laps(int count, qint32 runId)
{
    QList<LapEntry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i)
        entries.append({runId, {TD_ONE_SECOND + (i * 7919 % 9000) * TD_ONE_MSECOND}});
    return entries;
}

void writeFile(QString const& name, QByteArray const& bytes)
{
    if (name.endsWith(QLatin1String(".gz"))) {
        pellwick::test::writeGzipRepeating(path(name), bytes, QByteArray(), 0);
        return;
    }
    QFile file(path(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QString const TEN_SESSIONS = QStringLiteral("ten sessions.jyx.gz");
QString const SURPLUS = QStringLiteral("surplus.jyx.gz");
QString const VERSION1 = QStringLiteral("version 1.jyx");
QString const OUT_LAPS = QStringLiteral("out laps.jyx.gz");
QString const DRK = QStringLiteral("laps.drk");

// The inputs, made once for the process.
void makeFiles()
{
    static bool const made = [] {
        installLoggerChannelTables();
        QList<SessionEntry> sessions;
        QList<LapEntry> entries;
        for (int s = 0; s < SESSIONS; ++s) {
            sessions.append({s + 1, QStringLiteral("Session %1").arg(s + 1)});
            entries += laps(FULL_LAPS, s + 1);
        }
        writeFile(TEN_SESSIONS, pellwick::test::lapPackage(39, entries, sessions));
        writeFile(SURPLUS, pellwick::test::lapPackage(39, laps(SURPLUS_LAPS, 1), {{1, QStringLiteral("Long")}}));
        writeFile(VERSION1, pellwick::test::lapPackage(1, laps(VERSION1_LAPS, 1), {{1, QStringLiteral("Old")}}));
        QList<LapEntry> outLaps = laps(FULL_LAPS, 1);
        outLaps.first().splits.append(TD_ONE_SECOND);
        for (int i = 1; i < outLaps.size(); ++i)
            outLaps[i].type = Lap::OUT_LAP;
        writeFile(OUT_LAPS, pellwick::test::lapPackage(39, outLaps, {{1, QStringLiteral("Out laps")}}));

        namespace drk = pellwick::test::drk;
        drk::Session session;
        drk::Channel rpm;
        rpm.name = "RPM";
        rpm.period = 0; // 1 s
        for (int i = 0; i <= DRK_LAPS; ++i)
            rpm.samples.append(qint16(4000 + i % 5000));
        session.channels = {rpm};
        for (int i = 0; i < DRK_LAPS; ++i)
            session.laps.append(drk::Lap{1000, i, 0, 0});
        writeFile(DRK, drk::drkImage(session));
        return true;
    }();
    Q_UNUSED(made);
}

// Times the gaps between the reports of one import.
class GapWatch : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void updateProgress(int, bool*)
    {
        longest = std::max(longest, timer.elapsed());
        timer.restart();
    }
    void start()
    {
        longest = 0;
        timer.start();
    }
    qint64 end()
    {
        longest = std::max(longest, timer.elapsed());
        return longest;
    }

    QElapsedTimer timer;
    qint64 longest = 0;
};

void importFile(benchmark::State& state, QString const& name, int lapRecords)
{
    makeFiles();
    QString const file = path(name);
    readOnce(file);
    GapWatch watch;
    for (auto _ : state) {
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
        watch.start();
        JyxReference<Store> store;
        try {
            store = ImportDriver().parseFile(
                file, sources, warnings, unmapped, JyxReference<Store>(), &watch, "updateProgress");
        } catch (DataException const&) {
        }
        state.counters["gapMs"] = double(watch.end());
        state.PauseTiming();
        unmapped.clear();
        if (store)
            store->close();
        state.ResumeTiming();
    }
    state.counters["laps"] = lapRecords;
    state.counters["fileKB"] = double(QFileInfo(file).size()) / 1000.0;
}

void PackageTenSessions(benchmark::State& state)
{
    importFile(state, TEN_SESSIONS, SESSIONS * FULL_LAPS);
}

void PackageSurplusLaps(benchmark::State& state)
{
    importFile(state, SURPLUS, SURPLUS_LAPS);
}

void PackageVersion1Surplus(benchmark::State& state)
{
    importFile(state, VERSION1, VERSION1_LAPS);
}

void PackageOutLaps(benchmark::State& state)
{
    importFile(state, OUT_LAPS, FULL_LAPS);
}

void DrkLapRecords(benchmark::State& state)
{
    importFile(state, DRK, DRK_LAPS);
}

} // namespace

BENCHMARK(PackageTenSessions)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PackageSurplusLaps)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PackageVersion1Surplus)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PackageOutLaps)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(DrkLapRecords)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    // The import's temporary folder (of a compressed file) in the inputs' folder, not in the home.
    qputenv("XDG_DATA_HOME", folder().path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "lap_records.moc"

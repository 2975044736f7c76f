// Run browser queries over a large store, and the plotting working set of channel data.
//
//   ./build/bench/store_queries
//
// Run browser: 5,000 runs with 20 laps and 40 data rows each, tags, and run properties 16, 20
// and 35; every sorted list, the filtered list and the run counts of the filters.
// Plotting working set: 3 runs x 40 channels x 180,000 samples (100 Hz for 30 minutes, 345 MB of
// series); getRawValues on all 120 series, twice. The second pass should read no blob: its
// counter "blobReads" gives the reloads.

#include "StoreFiles.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/Exception.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteData.h"
#include "store/rows/SqliteRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <utility>

namespace {

// Silences warnings as well as the load messages; errors that must be seen go to stderr directly,
// as in main.
void noMessages(QtMsgType, QMessageLogContext const&, QString const&)
{
}

// Created on first use and removed after main returns. Both store files lie in it, under different
// base names.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Serves three ends: the number of rows written, the size the sort benchmarks check for, and the
// modulus that shuffles names and start times. It should share no factor with 7919 or 104729, or
// those values would repeat, and r * 104729 fits an int only up to 20,505 runs.
int const RUNS = 5000;
int const LAPS_PER_RUN = 20;
// Also the highest channel id a data row refers to, so keep it within the 40 channels that
// browserStore inserts.
int const DATA_PER_RUN = 40;

// Writes rows with plain SQL into a new store file, inside one transaction.
template <class Fill> QString makeStoreFile(QString const& baseName, Fill&& fill)
{
    return makeFilledStoreFile(folder().filePath(baseName), std::forward<Fill>(fill));
}

QString browserStore()
{
    // The static runs the fill once per process, however many benchmarks ask for the file.
    static QString const fileName = makeStoreFile(QStringLiteral("browser.store"), [](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.exec(QStringLiteral("INSERT INTO tracks (id, name) VALUES (1, 'Track')"));
        for (int i = 0; i < 40; ++i)
            query.exec(QStringLiteral("INSERT INTO channels (displayName, type) VALUES ('c%1', 2)").arg(i));
        // The layouts get ids 1 to 20 in a new file while their names count from 0, so id 1 is
        // 'Layout 0'. Drivers and vehicles are shifted in the same way.
        for (int i = 0; i < 20; ++i)
            query.exec(QStringLiteral("INSERT INTO trackLayouts (trackId, name, normalizedName) VALUES (1, 'Layout "
                                      "%1', 'layout %1')")
                           .arg(i));
        for (int i = 0; i < 30; ++i) {
            query.exec(QStringLiteral("INSERT INTO drivers (name, normalizedName) VALUES ('Driver %1', 'driver %1')")
                           .arg(i));
            // One arg call replaces both %1 marks: for i = 0 the row belongs to driver id 1
            // ('Driver 0') and holds 'owner-1'.
            query.exec(QStringLiteral("INSERT INTO driverProperties (objectId, key, property) VALUES (%1, 0, "
                                      "'owner-%1')")
                           .arg(i + 1));
        }
        for (int i = 0; i < 10; ++i)
            query.exec(QStringLiteral("INSERT INTO vehicles (name, normalizedName) VALUES ('Vehicle %1', 'vehicle %1')")
                           .arg(i));
        QSqlQuery run(db), lap(db), data(db), tag(db), property(db);
        run.prepare(QStringLiteral("INSERT INTO runs (id, name, startTime, trackLayoutId, driverId, vehicleId, "
                                   "parserType) VALUES (?, ?, ?, ?, ?, ?, 15)"));
        lap.prepare(QStringLiteral("INSERT INTO laps (runId, splitTimes) VALUES (?, ?)"));
        data.prepare(QStringLiteral("INSERT INTO data (runId, channelId, data) VALUES (?, ?, ?)"));
        tag.prepare(QStringLiteral("INSERT INTO runTags (runId, tag) VALUES (?, ?)"));
        property.prepare(QStringLiteral("INSERT INTO runProperties (objectId, key, property) VALUES (?, ?, ?)"));
        QVector<Measurement> series;
        for (int i = 0; i < 16; ++i)
            series.append(Measurement(qint64(i) * 10000000, double(i)));
        // Encoded once and bound to all 200,000 data rows; the browser queries need the rows to
        // exist, not to differ.
        QVariant const blob = SqliteStore::formatMeasurements(series);
        for (int r = 1; r <= RUNS; ++r) {
            run.addBindValue(r);
            // Multiplying by a number coprime to RUNS visits each remainder once, so names are
            // unique but out of id order: run 1 becomes 'Run 2919' and run 2 'Run 838'. The start
            // times below use another multiplier, which gives them a different order (4729 and
            // 4458 minutes after the base), so neither sort finds its rows already in place.
            run.addBindValue(QStringLiteral("Run %1").arg((r * 7919) % RUNS));
            run.addBindValue(qint64(1600000000000LL) + qint64((r * 104729) % RUNS) * 60000);
            // The remainders start at 0, hence the 1 +, which keeps the ids in 1 to 20, 1 to 30
            // and 1 to 10: run 20 gets layout 1, driver 21 and vehicle 1.
            run.addBindValue(1 + r % 20);
            run.addBindValue(1 + r % 30);
            run.addBindValue(1 + r % 10);
            run.exec();
            for (int l = 0; l < LAPS_PER_RUN; ++l) {
                lap.addBindValue(r);
                // One split per lap, between 60.000 and 64.999 s in nanoseconds. The remainder is
                // taken before the multiplication: run 1, lap 0 gives 31, so 60.031 s, and lap 1
                // gives 48, so 60.048 s.
                lap.addBindValue(SqliteStore::formatSplitTimes({qint64(60000000000LL + (r * 31 + l * 17) % 5000 * 1000000LL)}));
                lap.exec();
            }
            for (int c = 1; c <= DATA_PER_RUN; ++c) {
                data.addBindValue(r);
                data.addBindValue(c);
                data.addBindValue(blob);
                data.exec();
            }
            // Two tags per run: one of 13 that divide the runs into groups, and one that all runs
            // share.
            for (QString const& text : {QStringLiteral("tag %1").arg(r % 13), QStringLiteral("Wet")}) {
                tag.addBindValue(r);
                tag.addBindValue(text);
                tag.exec();
            }
            // The values differ in type on purpose of the column, which takes integer, text and
            // boolean alike. For r = 31 the owner text is 'owner-0', which no driver property
            // holds; 'owner-1' to 'owner-30' each match one driver.
            QList<QPair<int, QVariant>> const properties{{16, r % 3}, {20, QStringLiteral("owner-%1").arg(r % 31)},
                {35, true}};
            for (auto const& entry : properties) {
                property.addBindValue(r);
                property.addBindValue(entry.first);
                property.addBindValue(entry.second);
                property.exec();
            }
        }
    });
    return fileName;
}

// The static reference keeps one store open for all browser benchmarks, so whatever it has cached
// carries over from one benchmark to the next. Those that need a cold start call clearCache
// themselves.
JyxReference<SqliteStore>& openBrowserStore()
{
    static JyxReference<SqliteStore> store = SqliteStore::getStore(browserStore(), nullptr, false);
    return store;
}

using SortOperation = RunList (Store::*)(QSet<QString> const&, QSet<QString> const&, QSet<QString> const&, bool);

// Runs one sort method, passed as a member pointer, with empty filter sets so that the full list
// comes back. The cache is not cleared between iterations, and releasing the returned list is part
// of the time.
void BM_SortedRuns(benchmark::State& state, SortOperation operation)
{
    Store& store = *openBrowserStore();
    for (auto _ : state) {
        RunList const runs = (store.*operation)({}, {}, {}, true);
        // Guards against timing a query that lost or doubled runs; the benchmark then reports an
        // error in place of a time.
        if (runs.size() != RUNS)
            state.SkipWithError("wrong run count");
    }
}
// The second argument only names the case: this one is listed as BM_SortedRuns/Track, which a
// benchmark filter can select.
BENCHMARK_CAPTURE(BM_SortedRuns, Track, &Store::getRunsSortedByTrack)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortedRuns, StartTime, &Store::getRunsSortedByStartTime)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortedRuns, LapCount, &Store::getRunsSortedByLapCount)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortedRuns, Owner, &Store::getRunsSortedByOwner)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortedRuns, Driver, &Store::getRunsSortedByDriver)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortedRuns, Vehicle, &Store::getRunsSortedByVehicle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortedRuns, Name, &Store::getRunsSortedByName)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortedRuns, Tags, &Store::getRunsSortedByTags)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortedRuns, SyncState, &Store::getRunsSortedBySyncState)->Unit(benchmark::kMillisecond);

void BM_FilteredRuns(benchmark::State& state)
{
    Store& store = *openBrowserStore();
    QSet<QString> layouts;
    for (int i = 0; i < 10; ++i)
        layouts.insert(QStringLiteral("Layout %1").arg(i));
    // Runs on layouts 0 to 9 with drivers 1 to 3 are those where r % 60 is 1, 2 or 3, which makes
    // 252 of the 5,000. No driver in the file is called 'Unknown'.
    QSet<QString> const drivers{QStringLiteral("Driver 1"), QStringLiteral("Driver 2"), QStringLiteral("Driver 3"),
        QStringLiteral("Unknown")};
    for (auto _ : state) {
        // The reported time is the sum of an unfiltered and a filtered call.
        benchmark::DoNotOptimize(store.getTDVFilteredRuns({}, {}, {}));
        benchmark::DoNotOptimize(store.getTDVFilteredRuns(layouts, drivers, {}));
    }
}
BENCHMARK(BM_FilteredRuns)->Unit(benchmark::kMillisecond);

void BM_CountsSortedByName(benchmark::State& state)
{
    Store& store = *openBrowserStore();
    QString const unknown = QStringLiteral("Unknown");
    // The three counts are timed together. Each run has a layout, a driver and a vehicle, so the
    // file holds no run that lacks one.
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.getTrackLayoutsWithCountSortedByName({}, {}, unknown, Qt::AscendingOrder));
        benchmark::DoNotOptimize(store.getDriversWithCountSortedByName({}, {}, unknown, Qt::AscendingOrder));
        benchmark::DoNotOptimize(store.getVehiclesWithCountSortedByName({}, {}, unknown, Qt::AscendingOrder));
    }
}
BENCHMARK(BM_CountsSortedByName)->Unit(benchmark::kMillisecond);

// Best-lap sort from cold (no run or lap object alive), against reading every run's laps once.
void BM_BestLapSortCold(benchmark::State& state)
{
    JyxReference<SqliteStore> const& store = openBrowserStore();
    for (auto _ : state) {
        // Clearing is kept out of the time. The run list of the previous iteration has already
        // left its scope, so this function holds no run when the cache is emptied.
        state.PauseTiming();
        store->clearCache();
        state.ResumeTiming();
        RunList const runs = store->getRunsSortedByBestLap({}, {}, {}, true);
        if (runs.size() != RUNS)
            state.SkipWithError("wrong run count");
    }
}
BENCHMARK(BM_BestLapSortCold)->Unit(benchmark::kMillisecond);

void BM_ReadEveryRunsLapsOnceCold(benchmark::State& state)
{
    JyxReference<SqliteStore> const& store = openBrowserStore();
    for (auto _ : state) {
        state.PauseTiming();
        store->clearCache();
        state.ResumeTiming();
        // Adding up 100,000 lap times of at most 65 s stays near 6.5e15, far inside qint64, and
        // gives the loop a result that the compiler can't discard.
        qint64 sum = 0;
        RunList const runs = store->getTDVFilteredRuns({}, {}, {});
        for (JyxReference<Run> const& run : runs) {
            for (JyxReference<Lap> const& lap : run->getLaps())
                sum += lap->getLapTime();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadEveryRunsLapsOnceCold)->Unit(benchmark::kMillisecond);

// ---- Plotting working set ------------------------------------------------------------------

int const PLOT_RUNS = 3;
int const PLOT_CHANNELS = 40;
// At 16 bytes a sample, 3 x 40 x 180,000 samples make 345.6 million bytes; raising any factor
// raises disk and memory use alike.
int const PLOT_SAMPLES = 180000;

QString plotStore()
{
    static QString const fileName = makeStoreFile(QStringLiteral("plot.store"), [](QSqlDatabase& db) {
        QSqlQuery query(db);
        for (int i = 0; i < PLOT_CHANNELS; ++i)
            query.exec(QStringLiteral("INSERT INTO channels (displayName, type) VALUES ('c%1', 2)").arg(i));
        QSqlQuery data(db);
        data.prepare(QStringLiteral("INSERT INTO data (runId, channelId, data) VALUES (?, ?, ?)"));
        for (int r = 1; r <= PLOT_RUNS; ++r) {
            query.exec(QStringLiteral("INSERT INTO runs (id, name) VALUES (%1, 'Run %1')").arg(r));
            for (int c = 1; c <= PLOT_CHANNELS; ++c) {
                // Lives for one channel only, so the fill holds a single unencoded series at a
                // time. The value climbs by c per sample from r and wraps at 1000, so series
                // differ between channels and runs: for c = 40, r = 1, sample 24 is 961 and sample
                // 25 is 1.
                QVector<Measurement> series;
                series.reserve(PLOT_SAMPLES);
                for (int i = 0; i < PLOT_SAMPLES; ++i)
                    series.append(Measurement(qint64(i) * 10000000, double((i * c + r) % 1000)));
                data.addBindValue(r);
                data.addBindValue(c);
                data.addBindValue(SqliteStore::formatMeasurements(series));
                data.exec();
            }
        }
    });
    return fileName;
}

// One pass: getRawValues of every series. Returns the number of blob reads (series that were not
// loaded before the call).
int readAll(QList<JyxReference<SqliteData>> const& series)
{
    int reads = 0;
    for (JyxReference<SqliteData> const& data : series) {
        // Asked before getRawValues, because that call loads the values and the answer would then
        // come too late to count a read.
        if (!data->areValuesLoaded())
            ++reads;
        benchmark::DoNotOptimize(data->getRawValues().size());
    }
    return reads;
}

void BM_PlotWorkingSet(benchmark::State& state)
{
    // Opened for this benchmark alone and closed at its end, unlike the shared browser store.
    JyxReference<SqliteStore> const store = SqliteStore::getStore(plotStore(), nullptr, false);
    QList<JyxReference<SqliteData>> series;
    QSqlQuery ids(store->getConnection());
    ids.exec(QStringLiteral("SELECT id FROM data ORDER BY runId, channelId"));
    // The list holds a reference to each of the 120 objects across both passes, so a reload in the
    // second pass can't come from an object having been created anew.
    while (ids.next())
        series.append(store->getObject<SqliteData>(ids.value(0).toInt()));
    double firstMs = 0, secondMs = 0;
    int firstReads = 0, secondReads = 0;
    for (auto _ : state) {
        // Puts the series back to unloaded so that each iteration begins with a cold first pass.
        // The library's own time includes this step; the two timers below leave it out.
        for (JyxReference<SqliteData> const& data : series)
            data->forgetValues();
        QElapsedTimer timer;
        timer.start();
        firstReads = readAll(series);
        firstMs = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        secondReads = readAll(series);
        secondMs = double(timer.nsecsElapsed()) / 1e6;
    }
    // Assigned in the loop rather than summed, so these figures describe the last iteration. A
    // secondBlobReads of 0 means all 120 series stayed loaded, and 120 means each was read again.
    state.counters["firstPassMs"] = firstMs;
    state.counters["secondPassMs"] = secondMs;
    state.counters["firstBlobReads"] = firstReads;
    state.counters["secondBlobReads"] = secondReads;
    // Values and references are let go before the store they came from is closed.
    for (JyxReference<SqliteData> const& data : series)
        data->forgetValues();
    series.clear();
    store->close();
}
// A fixed count stops the library from choosing its own number of these long iterations.
BENCHMARK(BM_PlotWorkingSet)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    // Must exist before the first database connection, since Qt locates the SQL driver plugin
    // through it.
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(noMessages); // the "Loaded store" lines
    installLoggerChannelTables();
    benchmark::Initialize(&argc, argv);
    // A store error ends the run: the remaining benchmarks are skipped, the message and its detail
    // go to stderr, which noMessages does not touch, and the exit code is 1.
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (StoreException const& e) {
        fprintf(stderr, "%s (%s)\n", qPrintable(e.getMessage()), qPrintable(e.getDetail()));
        return 1;
    }
    return 0;
}

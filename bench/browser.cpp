// The session browser over a large SQLite store.
//
//   ./build/bench/browser
//
// Store: 5,000 runs with 20 laps each on 20 layouts, 30 drivers and 10 vehicles, written with
// plain SQL. FirstScreenful: from construction until the dialog exists with the rows around the
// top built (the constructor builds them). FullBuild: from construction until every row is
// built, event-loop pass by pass; the counter "maxPassMs" is the longest single pass (wall
// time), "maxPassCpuMs" the same in the thread's CPU time.
// FirstScreenfulRows/bestLap:<0|1>: the rows in view built again from scratch in an open dialog
// (the runs' lap lists and the laps forgotten first), without the Best Lap column (0, the
// baseline) and with it (1). Goal: with at most 1.5 times without.
// FilterClick: checking one track layout in the filter box (one run query, three count
// queries, the first rows).
//
// Runs offscreen, on settings and data in a temporary folder, never the user's.

#include "BenchSupport.h"
#include "StoreFiles.h"

#include "WidgetBenchMain.h"

#include "windows/browser/RunSelectionDialog.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "state/GlobalState.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteRun.h"
#include "widgets/ListViews.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

int const RUNS = bySize(5000, 300);
int const LAPS_PER_RUN = 20;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString makeStoreFile()
{
    return makeFilledStoreFile(folder().filePath(QStringLiteral("browser.store")), [](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.exec(QStringLiteral("INSERT INTO tracks (id, name) VALUES (1, 'Track')"));
        for (int i = 0; i < 20; ++i)
            query.exec(QStringLiteral("INSERT INTO trackLayouts (trackId, name, normalizedName) VALUES (1, 'Layout %1', "
                                      "'layout %1')")
                           .arg(i));
        for (int i = 0; i < 30; ++i)
            query.exec(QStringLiteral("INSERT INTO drivers (name, normalizedName) VALUES ('Driver %1', 'driver %1')").arg(i));
        for (int i = 0; i < 10; ++i)
            query.exec(QStringLiteral("INSERT INTO vehicles (name, normalizedName) VALUES ('Vehicle %1', 'vehicle %1')")
                           .arg(i));
        QSqlQuery run(db), lap(db);
        run.prepare(QStringLiteral("INSERT INTO runs (id, name, startTime, trackLayoutId, driverId, vehicleId, "
                                   "parserType) VALUES (?, ?, ?, ?, ?, ?, 15)"));
        lap.prepare(QStringLiteral("INSERT INTO laps (runId, splitTimes) VALUES (?, ?)"));
        for (int r = 1; r <= RUNS; ++r) {
            run.addBindValue(r);
            run.addBindValue(QStringLiteral("Run %1").arg((r * 7919) % RUNS));
            run.addBindValue(qint64(1600000000000LL) + qint64((r * 104729) % RUNS) * 60000);
            run.addBindValue(1 + r % 20);
            run.addBindValue(1 + r % 30);
            run.addBindValue(1 + r % 10);
            run.exec();
            for (int l = 0; l < LAPS_PER_RUN; ++l) {
                lap.addBindValue(r);
                lap.addBindValue(
                    SqliteStore::formatSplitTimes({qint64(60000000000LL + (r * 31 + l * 17) % 5000 * 1000000LL)}));
                lap.exec();
            }
        }
    });
}

JyxReference<SqliteStore> const& store()
{
    static JyxReference<SqliteStore> const opened = [] {
        installLoggerChannelTables();
        JyxReference<SqliteStore> s = SqliteStore::getStore(makeStoreFile(), nullptr, false);
        GlobalState::instance()->setStore(s);
        return s;
    }();
    return opened;
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

bool allBuilt(QTableWidget* table)
{
    for (int row = table->rowCount() - 1; row >= 0; --row) {
        if (!table->item(row, 0))
            return false;
    }
    return true;
}

void FirstScreenful(benchmark::State& bench)
{
    store();
    for (auto _ : bench) {
        RunSelectionDialog dialog(store(), nullptr);
        bench.PauseTiming();
        if (dialog.listedRuns().size() != RUNS || !dialog.table()->item(0, 0))
            bench.SkipWithError("first rows missing");
        store()->clearCache();
        bench.ResumeTiming();
    }
}
BENCHMARK(FirstScreenful)->Unit(benchmark::kMillisecond);

void FirstScreenfulRows(benchmark::State& bench)
{
    store();
    RunSelectionDialog dialog(store(), nullptr);
    dialog.table()->setColumnHidden(RunSelectionDialog::COLUMN_BEST_LAP, bench.range(0) == 0);
    int built = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        for (JyxReference<Run> const& run : dialog.listedRuns())
            JyxReference<SqliteRun>(run)->forgetLapIds();
        store()->clearCache();
        bench.ResumeTiming();
        dialog.recreateRunView();
        bench.PauseTiming();
        built = 0;
        while (built < dialog.table()->rowCount() && dialog.table()->item(built, 0))
            ++built;
        if (built == 0)
            bench.SkipWithError("first rows missing");
        bench.ResumeTiming();
    }
    bench.counters["rows"] = built;
}
BENCHMARK(FirstScreenfulRows)->ArgName("bestLap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void FullBuild(benchmark::State& bench)
{
    store();
    double maxPass = 0;
    double maxPassCpu = 0;
    int passes = 0;
    for (auto _ : bench) {
        RunSelectionDialog dialog(store(), nullptr);
        dialog.resize(908, 600);
        dialog.show();
        QElapsedTimer pass;
        while (!allBuilt(dialog.table())) {
            pass.start();
            double const cpu = threadCpuMs();
            QCoreApplication::processEvents();
            maxPass = std::max(maxPass, pass.nsecsElapsed() / 1e6);
            maxPassCpu = std::max(maxPassCpu, threadCpuMs() - cpu);
            ++passes;
        }
        bench.PauseTiming();
        store()->clearCache();
        bench.ResumeTiming();
    }
    bench.counters["maxPassMs"] = maxPass;
    // The same in the thread's own CPU time, which a loaded machine does not stretch.
    bench.counters["maxPassCpuMs"] = maxPassCpu;
    bench.counters["passes"] = passes / double(bench.iterations());
}
BENCHMARK(FullBuild)->Unit(benchmark::kMillisecond)->Iterations(bySize(3, 1));

void FilterClick(benchmark::State& bench)
{
    store();
    RunSelectionDialog dialog(store(), nullptr);
    dialog.resize(908, 600);
    dialog.show();
    CheckableComboBox* tracks = dialog.trackFilterBox();
    for (auto _ : bench) {
        tracks->handleItemClicked(tracks->model()->index(0, 0));
        bench.PauseTiming();
        if (dialog.listedRuns().size() != RUNS / 20)
            bench.SkipWithError("filter not applied");
        dialog.on_buttonClearFilters_clicked();
        bench.ResumeTiming();
    }
}
BENCHMARK(FilterClick)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, QStringLiteral("PellwickBrowserBench"));
}

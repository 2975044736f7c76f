// A run's laps: loading a full lap list (16,384 laps) with every lap's split times, and
// creating laps one call at a time and in one call.
//
//   ./build/bench/store_laps

#include "BenchSupport.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "model/entities/Lap.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteRun.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

void noMessages(QtMsgType, QMessageLogContext const&, QString const&)
{
}

// A scratch store with one run of count laps, each with three split times.
JyxReference<SqliteStore> storeWithLaps(int count, int* runId)
{
    JyxReference<SqliteStore> store = SqliteStore::getStore(true);
    JyxReference<Run> const run = store->newRun();
    *runId = run->getId();
    if (count < 1)
        return store;
    SqliteStore::Query query = store->makeQuery(QStringLiteral(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < :count) "
        "INSERT INTO laps (runId, splitTimes) SELECT :runId, :splits FROM n"));
    query.bindValue(QStringLiteral(":count"), count);
    query.bindValue(QStringLiteral(":runId"), *runId);
    query.bindValue(QStringLiteral(":splits"),
        SqliteStore::formatSplitTimes({20000000000LL, 25000000000LL, 30000000000LL}));
    query.exec();
    return store;
}

// A smoke run makes 64 laps here and in BM_NewLaps.
int const SMOKE_LAPS = 64;

void BM_LoadLapListAndLapTimes(benchmark::State& state)
{
    int runId = -1;
    int const laps = bySize(SqliteRun::MAX_LAPS, SMOKE_LAPS);
    JyxReference<SqliteStore> const store = storeWithLaps(laps, &runId);
    for (auto _ : state) {
        // A new run object each time: nothing of the list or of the laps is loaded yet.
        JyxReference<SqliteRun> const run(new SqliteRun(store, runId));
        qint64 total = 0;
        for (JyxReference<Lap> const& lap : run->getLaps())
            total += lap->getLapTime();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * laps);
    store->close();
}
BENCHMARK(BM_LoadLapListAndLapTimes)->Unit(benchmark::kMillisecond);

// Creating `laps` laps on an empty run of a scratch store, `perCall` at a time. The goals:
// 16,384 laps one at a time cost at most twice as much as the same laps in one call, and twice
// the laps one at a time at most 2.2 times as much as half of them (registration does not grow
// with the laps a run has already).
void BM_NewLaps(benchmark::State& state)
{
    int const laps = bySize(int(state.range(0)), SMOKE_LAPS);
    int const perCall = std::min(int(state.range(1)), laps);
    for (auto _ : state) {
        state.PauseTiming();
        int runId = -1;
        JyxReference<SqliteStore> const store = storeWithLaps(0, &runId);
        JyxReference<SqliteRun> const run = store->getObject<SqliteRun>(runId);
        state.ResumeTiming();
        for (int created = 0; created < laps; created += perCall)
            benchmark::DoNotOptimize(run->newLaps(perCall));
        state.PauseTiming();
        if (run->getLapCount() != laps)
            state.SkipWithError("laps missing");
        // The store's rows hold it: closing lets the store and its rows go.
        store->close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * laps);
}
BENCHMARK(BM_NewLaps)
    ->Args({8192, 1})
    ->Args({16384, 1})
    ->Args({16384, 16384})
    ->ArgNames({"laps", "perCall"})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(noMessages);
    installLoggerChannelTables();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

// The shared selection state: selecting many laps in one batch (with the state's own handlers
// and the saving of the selection) and one play tick.
//
//   ./build/bench/state
//
// Runs on a settings file in a temporary folder, never on the user's.

#include "WidgetBenchMain.h"

#include "state/GlobalState.h"

#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Runs of lapsPerRun laps of 60 to 80 s each, all of them open.
RunList makeRuns(JyxReference<MemoryStore> const& store, GlobalState& shared, int runCount, int lapsPerRun)
{
    RunList runs;
    for (int r = 0; r < runCount; ++r) {
        RunRef const run = store->newRun();
        run->setStartTime(QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).addSecs(3600 * r));
        LapList const laps = run->newLaps(lapsPerRun);
        for (int i = 0; i < lapsPerRun; ++i)
            laps.at(i)->setSplitTimes({(60 + (i * 7) % 20) * TD_ONE_SECOND});
        runs.append(run);
    }
    shared.selectRuns(RunSet(runs.begin(), runs.end()));
    return runs;
}

void BM_SelectThousandLapsOfFiftyRuns(benchmark::State& bench)
{
    JyxReference<MemoryStore> store(new MemoryStore);
    GlobalState shared;
    shared.setStore(store);
    LapSet laps;
    for (RunRef const& run : makeRuns(store, shared, 50, 20)) {
        for (LapRef const& lap : run->getLaps())
            laps.insert(lap);
    }
    for (auto _ : bench) {
        shared.selectLaps(laps);
        bench.PauseTiming();
        shared.clearLapSelection();
        bench.ResumeTiming();
    }
    bench.SetLabel("1000 laps, one batch");
}
BENCHMARK(BM_SelectThousandLapsOfFiftyRuns)->Unit(benchmark::kMillisecond);

void BM_PlayTickTwentyLaps(benchmark::State& bench)
{
    JyxReference<MemoryStore> store(new MemoryStore);
    GlobalState shared;
    shared.setStore(store);
    LapSet laps;
    for (RunRef const& run : makeRuns(store, shared, 4, 5)) {
        for (LapRef const& lap : run->getLaps())
            laps.insert(lap);
    }
    shared.selectLaps(laps);
    for (auto _ : bench)
        QMetaObject::invokeMethod(&shared, "handlePlayTimerTimeout");
    bench.SetLabel("20 laps, no views");
}
BENCHMARK(BM_PlayTickTwentyLaps)->Unit(benchmark::kMicrosecond);

} // namespace

// Qt 5.15's offscreen platform plugin never frees its screen; in a sanitizer build LeakSanitizer
// would report it at exit. A benchmark is no leak check.
extern "C" char const* __asan_default_options()
{
    return "detect_leaks=0";
}

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, QStringLiteral("PellwickStateBench"));
}

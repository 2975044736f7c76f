// GPS timing on long runs:
//
//   ./build/bench/gps
//
// LapsFromGps/<Hz>: recalculateLapsWithGPSTiming on a 60-minute run (60 s laps of a 760 m oval)
// with 4 split points, sampled at 10 or 25 Hz: finding every pass of every point and rebuilding
// the laps.
// StartFinishSearch/<case>/<Hz>: findPlausibleStartFinishPoint on the worst 90-minute traces:
// a vehicle that never leaves its candidate (parked, 0) and one whose fixes lie farther apart
// than the return threshold, so that it never comes back (1). Every candidate would scan the
// rest of the trace without the index of the search.
// PlainStartFinishSearch: the parked case at 10 Hz scanned candidate by candidate, for
// comparison.

#include "BenchSupport.h"

#include "model/entities/Lap.h"
#include "model/storage/MemoryStore.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "support_SyntheticTrace.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using pellwick::test::SyntheticTrace;

// A smoke run drives 3 laps and searches 5-minute traces.
int const LAPS = bySize(59, 3);
int const SEARCH_MINUTES = bySize(90, 5);

void LapsFromGps(benchmark::State& state)
{
    JyxReference<Store> const store(new MemoryStore);
    SyntheticTrace trace;
    trace.rate = double(state.range(0));
    trace.lapTime = 60.0;
    trace.laps = LAPS;
    trace.leadIn = 10.0;
    trace.tail = 50.0; // 3600 s
    trace.noise = 1.0;
    JyxReference<TrackLayout> const layout = store->newTrack()->newTrackLayout();
    layout->setType(TrackLayout::CAR);
    layout->setStartFinishReceiver(TrackReceiver::GPS);
    layout->setSplitReceiver(TrackReceiver::GPS);
    layout->setSplitPoints({trace.pointAt(0.0), trace.pointAt(0.25), trace.pointAt(0.5), trace.pointAt(0.75)});
    JyxReference<Run> const run = trace.makeRun(store, true, layout);
    for (auto _ : state) {
        bool const done = run->recalculateLapsWithGPSTiming();
        if (!done || run->getLapCount() != LAPS + 2) // with the out and in laps
            state.SkipWithError("laps not rebuilt");
        benchmark::DoNotOptimize(done);
    }
    state.counters["laps"] = run->getLapCount();
    state.counters["samples"] = int(trace.duration() * trace.rate) + 1;
}
BENCHMARK(LapsFromGps)->Arg(10)->Arg(25)->Unit(benchmark::kMillisecond);

void StartFinishSearch(benchmark::State& state)
{
    JyxReference<Store> const store(new MemoryStore);
    bool const moving = state.range(0) == 1;
    int const rate = int(state.range(1));
    int const count = SEARCH_MINUTES * 60 * rate;
    QVector<Measurement> latitude;
    QVector<Measurement> longitude;
    latitude.reserve(count);
    longitude.reserve(count);
    for (int i = 0; i < count; ++i) {
        qint64 const t = qint64(i) * TD_ONE_SECOND / rate;
        latitude.append(Measurement(t, 46.0 + (moving ? i * 30.0 / 111111.0 : 0.0)));
        longitude.append(Measurement(t, 7.0));
    }
    JyxReference<Run> const run = store->newRun();
    pellwick::test::addSeries(run, Channel::TYPE_LATITUDE, latitude);
    pellwick::test::addSeries(run, Channel::TYPE_LONGITUDE, longitude);
    for (auto _ : state) {
        Location2D const found = run->findPlausibleStartFinishPoint(false);
        if (found != Location2D())
            state.SkipWithError("a point was found");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(StartFinishSearch)->Args({0, 10})->Args({0, 25})->Args({1, 10})->Args({1, 25})->Unit(benchmark::kMillisecond);

// The plain scan for comparison: every candidate compared with every later sample.
Location2D plainStartFinishSearch(JyxReference<Run> const& run)
{
    qint64 const end = std::min(run->getRunTime(), TD_MAX_RUN_TIME_SEARCH_WITHOUT_HIT);
    double const pass = run->getMinimumDistanceToPassPoint();
    double const back = run->getMaximumTrackLocationError(false);
    run->beginFetchingLocations();
    for (qint64 t0 = end / 4; t0 < end; t0 += 5 * TD_ONE_SECOND) {
        Location2D const candidate = run->getLocationAt(t0, TD_ONE_MSECOND);
        bool left = false;
        for (qint64 t1 = t0 + TD_ONE_SECOND / 10; t1 < end; t1 += TD_ONE_SECOND / 10) {
            double const d = run->getLocationAt(t1, TD_ONE_MSECOND).distanceTo(candidate);
            left = left || d > pass;
            if (left && d < back) {
                run->endFetchingLocations();
                return candidate;
            }
        }
    }
    run->endFetchingLocations();
    return Location2D();
}

void PlainStartFinishSearch(benchmark::State& state)
{
    JyxReference<Store> const store(new MemoryStore);
    int const count = SEARCH_MINUTES * 60 * 10;
    QVector<Measurement> latitude;
    QVector<Measurement> longitude;
    for (int i = 0; i < count; ++i) {
        latitude.append(Measurement(qint64(i) * TD_ONE_SECOND / 10, 46.0));
        longitude.append(Measurement(qint64(i) * TD_ONE_SECOND / 10, 7.0));
    }
    JyxReference<Run> const run = store->newRun();
    pellwick::test::addSeries(run, Channel::TYPE_LATITUDE, latitude);
    pellwick::test::addSeries(run, Channel::TYPE_LONGITUDE, longitude);
    for (auto _ : state)
        benchmark::DoNotOptimize(plainStartFinishSearch(run));
}
BENCHMARK(PlainStartFinishSearch)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// One redraw of a lap graph: a 1e6-sample series (17 min at 1 kHz), a 60 s lap of it shown at
// 2000 xs, plus the three range statistics an axis needs (minimum, maximum, average).
//
//   ./build/bench/dataviews
//
// Lap/Smoothed: LapDataView(SmoothingDataView(50 ms, DataDataView)); Lap/Raw: the same without
// smoothing; CopySourceRange: a plain copy of the lap's 60000 samples, the baseline the two are
// compared with. The series' channel uses the marks method (how a store reads a channel stored
// with no method name), averaging, or no method at all (a new channel of most types).
// GraphsRebuild: 200 smoothed lap views, the data part of one graphs-view rebuild.

#include "BenchSupport.h"

#include "model/foundation/TimeConstants.h"

#include "model/values/CachedData.h"
#include "model/channels/Channel.h"
#include "model/views/DataDataView.h"
#include "model/values/Interpolation.h"
#include "model/views/LapDataView.h"
#include "model/storage/MemoryStore.h"
#include "model/entities/Run.h"
#include "model/views/SmoothingDataView.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

int const SAMPLES = bySize(1000000, 400000); // the lap drawn ends at 360 s
constexpr qint64 STEP = TD_ONE_MSECOND; // 1 kHz
constexpr int POINTS = 2000;

struct Setup
{
    JyxReference<MemoryStore> store{new MemoryStore};
    JyxReference<Run> run;
    JyxReference<Channel> channel;
    JyxReference<Data> data;
    JyxReference<Lap> lap;

    explicit Setup(InterpolationMethod const* method)
    {
        run = store->newRun();
        channel = store->newChannel();
        channel->setInterpolationMethod(method);
        JyxReference<CachedData> series(new CachedData(run, channel));
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0, 0.05);
        QVector<Measurement> samples;
        samples.reserve(SAMPLES);
        for (int i = 0; i < SAMPLES; ++i)
            samples.append(Measurement(i * STEP, std::sin(i * 0.001) * 1.5 + noise(random)));
        series->setRawValues(samples);
        data = JyxReference<Data>(series);
        // Laps of 300 s, 60 s and the rest: the second is the one drawn.
        LapList const laps = run->newLaps(3);
        laps[0]->setSplitTimes({300 * TD_ONE_SECOND});
        laps[1]->setSplitTimes({20 * TD_ONE_SECOND, 25 * TD_ONE_SECOND, 15 * TD_ONE_SECOND});
        laps[2]->setSplitTimes({640 * TD_ONE_SECOND});
        lap = laps[1];
    }
};

Setup& setup(int method)
{
    static Setup marks(InterpolationMethod::s_marksMethod);
    static Setup averaging(InterpolationMethod::s_averagingMethod);
    static Setup none(nullptr);
    return method == 0 ? marks : method == 1 ? averaging : none;
}

void redraw(benchmark::State& state, JyxReference<DataView> const& view)
{
    for (auto _ : state) {
        QVector<double> const values = view->getValues(0.0, 60.0, POINTS);
        benchmark::DoNotOptimize(values.constData());
        benchmark::DoNotOptimize(view->getMinY(0, 60, false));
        benchmark::DoNotOptimize(view->getMaxY(0, 60, false));
        benchmark::DoNotOptimize(view->getAvgY(0, 60));
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}

void LapSmoothed(benchmark::State& state)
{
    Setup& s = setup(int(state.range(0)));
    JyxReference<DataView> const raw(new DataDataView(s.data));
    JyxReference<DataView> const smoothed(new SmoothingDataView(raw, 50 * TD_ONE_MSECOND, 60));
    redraw(state, JyxReference<DataView>(new LapDataView(s.lap, smoothed, false)));
}

void LapRaw(benchmark::State& state)
{
    Setup& s = setup(int(state.range(0)));
    JyxReference<DataView> const raw(new DataDataView(s.data));
    redraw(state, JyxReference<DataView>(new LapDataView(s.lap, raw, false)));
}

// The data part of a graphs-view rebuild: 10 laps of 20 channels, each a smoothed lap view
// asked for its 2000 values and its three range statistics. The laps are the same 60 s of the
// series and the channels the same series, each through views of its own, as the graphs
// view keeps them.
void GraphsRebuild(benchmark::State& state)
{
    Setup& s = setup(0);
    std::vector<JyxReference<DataView>> views;
    for (int channel = 0; channel < 20; ++channel) {
        JyxReference<DataView> const raw(new DataDataView(s.data));
        JyxReference<DataView> const smoothed(new SmoothingDataView(raw, 50 * TD_ONE_MSECOND, 60));
        for (int lap = 0; lap < 10; ++lap)
            views.push_back(JyxReference<DataView>(new LapDataView(s.lap, smoothed, false)));
    }
    for (auto _ : state) {
        for (JyxReference<DataView> const& view : views) {
            QVector<double> const values = view->getValues(0.0, 60.0, POINTS);
            benchmark::DoNotOptimize(values.constData());
            benchmark::DoNotOptimize(view->getMinY(0, 60, false));
            benchmark::DoNotOptimize(view->getMaxY(0, 60, false));
            benchmark::DoNotOptimize(view->getAvgY(0, 60));
        }
    }
    state.SetItemsProcessed(state.iterations() * POINTS * qint64(views.size()));
}

void CopySourceRange(benchmark::State& state)
{
    Setup& s = setup(0);
    QVector<Measurement> const samples = s.data->getRawValues();
    qint64 const start = 300 * TD_ONE_SECOND / STEP;
    qint64 const end = 360 * TD_ONE_SECOND / STEP;
    for (auto _ : state) {
        std::vector<Measurement> copy(samples.constBegin() + start, samples.constBegin() + end);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}

} // namespace

BENCHMARK(LapSmoothed)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(LapRaw)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopySourceRange)->Unit(benchmark::kMicrosecond);
BENCHMARK(GraphsRebuild)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

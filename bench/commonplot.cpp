// The common-axis plot at full-screen size: 20 channel rows of 10 laps each (200 series of
// 100 000 samples, 100 s at 1 kHz), plus the x-axis row, the view on the middle half of the lap.
//
//   ./build/bench/commonplot
//
// PanFrame: one frame of a pan: the range moves (every row follows) and the plot is redrawn.
// Resample: the rows' sampling that follows a pan 500 ms later, with the redraw it causes.
// Replot: a full redraw with every curve drawn again. MainCursor: the main cursor moves across
// the view; the counter "curves" is the number of curves drawn per move and must stay 0, and its
// time should stay under a tenth of Replot's. Both without and with the 200 value texts at the
// cursor, which a cursor move draws again wherever it moves them. CursorShare: the two with
// value texts in turn, their ratio as a counter.
//
// Runs offscreen, on settings in a temporary folder, never the user's.

#include "LapRecording.h"
#include "WidgetBenchMain.h"

#include "model/channels/Channel.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/values/CachedData.h"
#include "model/views/DataDataView.h"
#include "model/views/LapDataView.h"
#include "plots/base/JyxGraph.h"
#include "plots/channel/ChannelPlot.h"
#include "plots/common/CommonAxisPlot.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>

namespace {

struct Plot
{
    explicit Plot(bool values = true)
    {
        plot.resize(bySize(1920, 480), bySize(1080, 270)); // a quarter of each side in a smoke run
        plot.show();
        QCoreApplication::processEvents();
        Recording& recording = Recording::instance();
        plot.beginAddingViews();
        for (int c = 0; c < CHANNELS; ++c) {
            JyxReference<DataView> source(new DataDataView(recording.series[c]));
            for (JyxReference<Lap> const& lap : recording.laps)
                plot.addView(recording.channels[c], JyxReference<DataView>(new LapDataView(lap, source, false)), 1,
                             values, -1, true);
        }
        CommonAxisPlot::Range range;
        range.range = QCPRange(25, 75);
        range.mode = 1;
        plot.finishAddingViews(range);
        requestData();
        QCoreApplication::processEvents();
        plot.replot();
    }

    void requestData()
    {
        for (ChannelPlot* row : plot.getPlots(true))
            row->requestData();
    }

    CommonAxisPlot plot;
};

CommonAxisPlot::Range shifted(double offset)
{
    CommonAxisPlot::Range range;
    range.range = QCPRange(25 + offset, 75 + offset);
    range.mode = 1;
    return range;
}

void PanFrame(benchmark::State& state)
{
    Plot shown;
    double offset = 0;
    for (auto _ : state) {
        offset = offset > 20 ? 0 : offset + 0.5;
        shown.plot.setRange(shifted(offset));
        shown.plot.replot();
    }
}

void Resample(benchmark::State& state)
{
    Plot shown;
    double offset = 0;
    for (auto _ : state) {
        state.PauseTiming();
        offset = offset > 20 ? 0 : offset + 0.5;
        shown.plot.setRange(shifted(offset));
        shown.plot.replot();
        state.ResumeTiming();
        shown.requestData();
        shown.plot.replot();
    }
}

void Replot(benchmark::State& state)
{
    Plot shown(state.range(0) != 0);
    // With the cursor's markers and value texts shown, as in the cursor benchmark.
    shown.plot.setMainCursorAt(50, false, false);
    for (auto _ : state) {
        shown.plot.invalidateGraphsCache();
        shown.plot.replot();
    }
}

void MainCursor(benchmark::State& state)
{
    Plot shown(state.range(0) != 0);
    qint64 const before = JyxGraph::totalRenderCount();
    double x = 26;
    for (auto _ : state) {
        shown.plot.setMainCursorAt(x, true, false);
        x = x > 74 ? 26 : x + 0.37;
    }
    state.counters["curves"] = double(JyxGraph::totalRenderCount() - before) / double(state.iterations());
}

// Thread CPU time in seconds.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Replot/1 and MainCursor/1 taken turn about in one loop: each iteration times one full redraw,
// then a sweep of cursor moves, so that a busy or quiet spell of the machine weighs on both
// alike. The counter "ratio" is the redraw's time over a move's and should stay at 10 or more.
void CursorShare(benchmark::State& state)
{
    Plot shown(true);
    constexpr int MOVES = 20;
    double x = 26;
    double redraws = 0;
    double moves = 0;
    for (auto _ : state) {
        double const start = cpuSeconds();
        shown.plot.invalidateGraphsCache();
        shown.plot.replot();
        double const redrawn = cpuSeconds();
        for (int i = 0; i < MOVES; ++i) {
            shown.plot.setMainCursorAt(x, true, false);
            x = x > 74 ? 26 : x + 0.37;
        }
        redraws += redrawn - start;
        moves += cpuSeconds() - redrawn;
    }
    double const count = double(state.iterations());
    state.counters["replot_ms"] = count > 0 ? 1e3 * redraws / count : 0;
    state.counters["move_ms"] = count > 0 ? 1e3 * moves / (count * MOVES) : 0;
    state.counters["ratio"] = moves > 0 ? redraws / (moves / MOVES) : 0;
}

} // namespace

BENCHMARK(PanFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(Resample)->Unit(benchmark::kMillisecond);
// Argument: value texts at the cursor off (0) or on (1).
BENCHMARK(Replot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MainCursor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CursorShare)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, QStringLiteral("PellwickCommonPlotBench"));
}

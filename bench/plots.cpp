// The channel graphs at full-screen size: 20 rows of 10 lap graphs each, about 2000 samples per
// graph (half the lap visible), value texts on.
//
//   ./build/bench/plots
//
// FullReplot: every curve drawn again (a range or data change). CursorRefresh: the rows place
// their markers and texts at a new cursor and the plot redraws the cursor layers only; the
// counter "curves" is the number of curves drawn per iteration and must stay 0. PaintBuffers:
// the bytes of the paint buffers with 10 and with 200 graphs. RequestData: the sampling of the
// 200 series of laps of 100 000 samples (100 s at 1 kHz), raw and smoothed.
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
#include "model/views/SmoothingDataView.h"
#include "plots/base/JyxGraph.h"
#include "plots/base/JyxPlot.h"
#include "plots/channel/ChannelPlot.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

struct Graphs
{
    explicit Graphs(int channels, bool smoothed = false)
    {
        plot.resize(bySize(1920, 480), bySize(1080, 270)); // a quarter of each side in a smoke run
        plot.setViewport(plot.rect());
        plot.plotLayout()->clear();
        plot.plotLayout()->setRowSpacing(0);
        Recording& recording = Recording::instance();
        for (int c = 0; c < channels; ++c) {
            auto* row = new ChannelPlot(0, LAP_SECONDS, false, true, true, true, &plot);
            // Rows of 54 pixels: a title line above a 40-pixel plot area.
            row->getAxisRect()->setAutoMargins(QCP::msNone);
            row->getAxisRect()->setMargins(QMargins(60, 14, 10, 0));
            plot.plotLayout()->addElement(c, 0, row->getAxisRect());
            JyxReference<DataView> source(new DataDataView(recording.series[c]));
            if (smoothed)
                source = JyxReference<DataView>(new SmoothingDataView(source, 50 * TD_ONE_MSECOND, 60));
            for (JyxReference<Lap> const& lap : recording.laps)
                row->addDataView(JyxReference<DataView>(new LapDataView(lap, source, false)));
            row->resetGraphs();
            row->createGraphs();
            row->resetYRange();
            row->resetXRange();
            row->setSyncingAxes(true);
            row->bottomAxis()->setRange(25, 75);
            row->setSyncingAxes(false);
            row->toggleValues(true);
            rows.append(row);
        }
        // Laid out first, as the graphs view does: a row of no size hides its graphs.
        plot.replot();
        for (ChannelPlot* row : rows)
            row->updatePlotVisibility();
        plot.replot();
    }

    void requestData()
    {
        for (ChannelPlot* row : rows)
            row->requestData();
    }

    JyxPlot plot;
    QList<ChannelPlot*> rows;
};

void FullReplot(benchmark::State& state)
{
    Graphs graphs(CHANNELS);
    graphs.requestData();
    qint64 const before = JyxGraph::totalRenderCount();
    for (auto _ : state) {
        graphs.plot.invalidateGraphsCache();
        graphs.plot.replot();
    }
    state.counters["curves"] = double(JyxGraph::totalRenderCount() - before) / double(state.iterations());
}

void CursorRefresh(benchmark::State& state)
{
    Graphs graphs(CHANNELS);
    graphs.requestData();
    graphs.plot.replot();
    qint64 const before = JyxGraph::totalRenderCount();
    double x = 26;
    for (auto _ : state) {
        QRectF area;
        for (ChannelPlot* row : graphs.rows)
            area = area.united(row->updateCursors(x));
        graphs.plot.refreshCursorLayers(area);
        x = x > 74 ? 26 : x + 0.37;
    }
    state.counters["curves"] = double(JyxGraph::totalRenderCount() - before) / double(state.iterations());
}

void CursorRowsOnly(benchmark::State& state)
{
    Graphs graphs(CHANNELS);
    graphs.requestData();
    double x = 26;
    for (auto _ : state) {
        for (ChannelPlot* row : graphs.rows) {
            row->toggleValues(state.range(0) != 0);
            benchmark::DoNotOptimize(row->updateCursors(x));
        }
        x = x > 74 ? 26 : x + 0.37;
    }
}

void PaintBuffers(benchmark::State& state)
{
    Graphs graphs(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(graphs.plot.paintBufferBytes());
    state.counters["graphs"] = double(graphs.plot.graphCount());
    state.counters["bytes"] = double(graphs.plot.paintBufferBytes());
}

void RequestData(benchmark::State& state)
{
    Graphs graphs(CHANNELS, state.range(0) != 0);
    for (auto _ : state)
        graphs.requestData();
    state.counters["series"] = double(graphs.plot.graphCount());
}

} // namespace

BENCHMARK(FullReplot)->Unit(benchmark::kMillisecond);
BENCHMARK(CursorRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(CursorRowsOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintBuffers)->Arg(1)->Arg(CHANNELS)->Unit(benchmark::kMillisecond);
BENCHMARK(RequestData)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, QStringLiteral("PellwickPlotBench"));
}

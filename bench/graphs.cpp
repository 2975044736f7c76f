// The graphs layout at full-screen size: 20 channel rows of 10 or 20 laps of one run, every lap
// 100 s of 1 kHz samples (100 000 per lap and channel), distance on the x axis, value texts
// shown, the time-lost row of the laps below.
//
//   ./build/bench/graphs
//
// Configure: one full rebuild (views, rows, ranges, curves sampled and drawn).
// CursorMove: one mouse move over the plot until the repaint is done, through the layout's
// handleCursorAt (the shared cursor and every lap's position); counters: median and p95 in ms,
// "curves" redrawn per move (must stay 0), "replot" the median of a full replot in the same run
// and "ratio" replot ÷ cursor median.
// PlayTick: one 80 ms step of the play cursor: every lap's position moves and its line follows.
// The counter "rssMiB" is the process's peak resident memory after the cursor sweep, the
// recording's samples included; "plotMiB" the growth of the resident memory from before the
// layout was built to after the sweep (memory freed by earlier benchmarks may be reused and hide
// part of it), and "buffersMiB" what the plot itself holds after the sweep: its paint buffers
// and the sampled points of its graphs.
//
// Runs offscreen, on settings in a temporary folder, never the user's.

#include "BenchSupport.h"
#include "WidgetBenchMain.h"

#include "model/channels/Channel.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"
#include "model/values/Measurement.h"
#include "plots/base/JyxGraph.h"
#include "plots/channel/ChannelButton.h"
#include "plots/graphs/GraphsWidget.h"
#include "state/GlobalState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// A smoke run: 4 laps, 4 channels (and fewer samples, below).
int const MAX_LAPS = bySize(20, 4);
int const CHANNELS = bySize(20, 4);
constexpr qint64 LAP_SECONDS = 100;
int const LAP_SAMPLES = bySize(100000, 500); // a smoke run: 500 a lap

struct Recording
{
    JyxReference<MemoryStore> store{new MemoryStore};
    JyxReference<Run> run;
    ChannelSet channels;

    Recording()
    {
        GlobalState::instance()->setStore(store);
        run = store->newRun();
        int const samples = MAX_LAPS * LAP_SAMPLES;
        auto record = [&](JyxReference<Channel> const& channel, auto&& f) {
            QVector<Measurement> values;
            values.reserve(samples + 1);
            for (int i = 0; i <= samples; ++i)
                values.append(Measurement(i * (LAP_SECONDS * TD_ONE_SECOND / LAP_SAMPLES), f(i * (100000 / LAP_SAMPLES))));
            run->newData(channel, false)->setRawValues(values);
        };
        record(store->createChannel(Channel::TYPE_DISTANCE),
               [](int i) { return 30.0 * i / 1000.0 + 20 * std::sin(i * 0.0001); });
        for (int c = 0; c < CHANNELS; ++c) {
            JyxReference<Channel> const channel = store->newChannel();
            channel->setDisplayName(QStringLiteral("Channel %1").arg(c, 2, 10, QLatin1Char('0')));
            record(channel, [c](int i) { return std::sin(i * 0.0007 + c) * (10 + c); });
            channels.insert(channel);
        }
        LapList const laps = run->newLaps(MAX_LAPS);
        for (int i = 0; i < laps.size(); ++i)
            laps.at(i)->setSplitTimes({(LAP_SECONDS - i % 3) * TD_ONE_SECOND / 2, LAP_SECONDS * TD_ONE_SECOND / 2});
    }

    static Recording& instance()
    {
        static Recording recording;
        return recording;
    }
};

struct Layout
{
    explicit Layout(int laps)
    {
        Recording& recording = Recording::instance();
        GlobalState* state = GlobalState::instance();
        state->selectRun(recording.run);
        LapSet selected;
        for (int i = 0; i < laps; ++i)
            selected.insert(recording.run->getLapAt(i));
        state->setSelectedLaps(selected);
        widget = std::make_unique<GraphsWidget>(recording.store);
        widget->resize(bySize(1920, 480), bySize(1080, 270)); // a quarter of each side in a smoke run
        widget->show();
        widget->getChannelButton()->selectChannels(recording.channels, true);
        settle();
    }

    ~Layout()
    {
        widget.reset();
        GlobalState::instance()->setPlayMode(false);
        GlobalState::instance()->clearLapSelection();
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    void moveTo(int pixel)
    {
        CommonAxisPlot* plot = widget->getPlot();
        QPoint const at(pixel, plot->height() / 3);
        QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<GraphsWidget> widget;
};

// The resident memory of the process now, in MiB.
double currentRssMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    QList<QByteArray> const fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The paint buffers of the plot and the points its graphs hold, in MiB.
double plotBuffersMiB(JyxPlot const* plot)
{
    double bytes = double(plot->paintBufferBytes());
    for (int i = 0; i < plot->graphCount(); ++i)
        bytes += double(plot->graph(i)->data()->size()) * double(sizeof(QCPGraphData));
    return bytes / (1024.0 * 1024.0);
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

void Configure(benchmark::State& state)
{
    Layout layout(int(state.range(0)));
    for (auto _ : state) {
        layout.widget->configure();
        QCoreApplication::processEvents();
    }
}

void CursorMove(benchmark::State& state)
{
    Recording::instance();
    double const rssBefore = currentRssMiB();
    Layout layout(int(state.range(0)));
    CommonAxisPlot* plot = layout.widget->getPlot();
    std::vector<double> moves;
    std::vector<double> replots;
    qint64 const before = JyxGraph::totalRenderCount();
    int pixel = 200;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        layout.moveTo(pixel);
        moves.push_back(double(timer.nsecsElapsed()) / 1e6);
        pixel = pixel > 1700 ? 200 : pixel + 7;
    }
    qint64 const curves = JyxGraph::totalRenderCount() - before;
    for (int i = 0; i < bySize(10, 1); ++i) {
        timer.start();
        plot->invalidateGraphsCache();
        plot->replot();
        replots.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    double const median = percentile(moves, 0.5);
    state.counters["median_ms"] = median;
    state.counters["p95_ms"] = percentile(moves, 0.95);
    state.counters["curves"] = double(curves) / double(state.iterations());
    state.counters["replot_ms"] = percentile(replots, 0.5);
    state.counters["ratio"] = median > 0 ? percentile(replots, 0.5) / median : 0;
    state.counters["rssMiB"] = maxRssMiB();
    state.counters["plotMiB"] = currentRssMiB() - rssBefore;
    state.counters["buffersMiB"] = plotBuffersMiB(plot);
}

void PlayTick(benchmark::State& state)
{
    Layout layout(int(state.range(0)));
    GlobalState* shared = GlobalState::instance();
    shared->setPlayMode(true);
    for (auto _ : state)
        shared->syncPlayTimer(double(TD_PLAY_FRAME_PERIOD) / double(TD_ONE_SECOND));
    shared->setPlayMode(false);
}

} // namespace

BENCHMARK(Configure)->Arg(MAX_LAPS / 2)->Arg(MAX_LAPS)->Unit(benchmark::kMillisecond);
BENCHMARK(CursorMove)->Arg(MAX_LAPS / 2)->Arg(MAX_LAPS)->Unit(benchmark::kMillisecond);
BENCHMARK(PlayTick)->Arg(MAX_LAPS)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, QStringLiteral("PellwickGraphsBench"));
}

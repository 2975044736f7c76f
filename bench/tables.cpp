// The analysis tables at the sizes the issue names:
//
//   ./build/bench/tables
//
// ConfigureValues: the current-values dock writes the texts and bars of 20 laps x 100 channels
// for a new cursor position (the views stay; nothing is rebuilt). MinMaxFullRefresh: the
// minimum/maximum table rebuilds 5 runs x 30 laps x 50 channels with 20 000 samples per series.
// SplitSelectionToggle: a lap row of one table in a split-time view of 10 runs x 40 laps x 6
// sectors is selected or deselected, which rewrites that table's last row.
//
// A smoke run builds each at a few rows and columns (bySize).
//
// Runs offscreen, on settings in a temporary folder, never the user's.

#include "BenchSupport.h"
#include "WidgetBenchMain.h"

#include "windows/tables/ChannelMinMaxWidget.h"
#include "windows/tables/CurrentValuesWidget.h"
#include "windows/tables/RunSplitTimeAnalysisTable.h"
#include "windows/tables/SplitTimeAnalysisWidget.h"

#include "state/GlobalState.h"

#include "model/channels/Channel.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"
#include "model/values/Measurement.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A run of `laps` laps of `lapSeconds` each with a series of `samples` samples per channel.
RunRef makeRun(JyxReference<MemoryStore> const& store, ChannelList const& channels, int laps, int sectors,
               double lapSeconds, int samples, int startMinute)
{
    RunRef const run = store->newRun();
    run->setStartTime(QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).addSecs(60 * startMinute));
    LapList const created = run->newLaps(laps);
    for (int i = 0; i < laps; ++i) {
        QList<qint64> splits;
        for (int s = 0; s < sectors; ++s)
            splits.append(static_cast<qint64>(lapSeconds / sectors * TD_ONE_SECOND) + (i * 7 + s * 13) % 500 * TD_ONE_MSECOND);
        created.at(i)->setSplitTimes(splits);
    }
    double const total = laps * lapSeconds;
    for (int c = 0; c < channels.size(); ++c) {
        QVector<Measurement> series;
        series.reserve(samples);
        for (int i = 0; i < samples; ++i) {
            double const t = total * i / (samples - 1);
            series.append(Measurement(static_cast<qint64>(t * TD_ONE_SECOND), 1000 + 500 * std::sin(t * 0.3 + c)));
        }
        run->newData(channels.at(c), false)->setRawValues(series);
    }
    return run;
}

ChannelList makeChannels(JyxReference<MemoryStore> const& store, int count)
{
    ChannelList channels;
    for (int c = 0; c < count; ++c)
        channels.append(store->createChannel(Channel::TYPE_RPM));
    return channels;
}

struct Session
{
    JyxReference<MemoryStore> store{new MemoryStore};
    GlobalState* state = GlobalState::instance();

    Session() { state->setStore(store); }
    ~Session()
    {
        state->clearLapSelection();
        for (RunRef const& run : state->getSelectedRunSet().values())
            state->deselectRun(run);
        settle();
        state->closeStore();
    }
};

void ConfigureValues(benchmark::State& bench)
{
    Session session;
    ChannelList const channels = makeChannels(session.store, bySize(100, 5));
    RunRef const run = makeRun(session.store, channels, bySize(20, 3), 1, 60.0, bySize(12000, 600), 0);
    CurrentValuesWidget widget(session.store);
    widget.resize(1600, 900);
    widget.show();
    LapList const laps = run->getLaps();
    session.state->setSelectedLaps(LapSet(laps.begin(), laps.end()));
    settle();
    double x = 1.0;
    for (auto _ : bench) {
        bench.PauseTiming();
        x = x > 50 ? 1.0 : x + 0.37;
        for (LapRef const& lap : laps)
            session.state->setLapCursorPosition(lap, DataPosition(x, std::numeric_limits<double>::quiet_NaN()));
        bench.ResumeTiming();
        widget.configureValues();
    }
    bench.counters["cells"] = double(widget.getLapViews().size());
}

void MinMaxFullRefresh(benchmark::State& bench)
{
    Session session;
    ChannelList const channels = makeChannels(session.store, bySize(50, 5));
    RunSet runs;
    for (int r = 0; r < bySize(5, 2); ++r)
        runs.insert(makeRun(session.store, channels, bySize(30, 3), 1, 60.0, bySize(20000, 600), 100 * r));
    session.state->selectRuns(runs);
    ChannelMinMaxWidget widget(session.store);
    widget.resize(1600, 900);
    widget.show();
    settle();
    for (auto _ : bench)
        widget.fullRefresh();
    bench.counters["rows"] = double(widget.table()->rowCount());
    bench.counters["columns"] = double(widget.table()->columnCount());
}

void SplitSelectionToggle(benchmark::State& bench)
{
    Session session;
    RunSet runs;
    for (int r = 0; r < bySize(10, 2); ++r)
        runs.insert(makeRun(session.store, {}, bySize(40, 10), 6, 60.0, 0, 100 * r));
    session.state->selectRuns(runs);
    SplitTimeAnalysisWidget view;
    view.resize(1600, 900);
    view.show();
    settle();
    RunSplitTimeAnalysisTable* const table = view.stackedRunWidgets().last()->table();
    QModelIndex const row = table->model()->index(7, 0);
    for (auto _ : bench)
        table->selectionModel()->select(row, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

} // namespace

BENCHMARK(ConfigureValues)->Unit(benchmark::kMillisecond);
BENCHMARK(MinMaxFullRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitSelectionToggle)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, QStringLiteral("PellwickTablesBench"));
}

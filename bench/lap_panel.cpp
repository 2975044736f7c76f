// The lap selection panel and the lap cards with three long sessions.
//
//   ./build/bench/lap_panel
//
// SelectThreeRuns: three runs of 100 laps become selected; measured until the panel has opened
// the three sessions with their best laps, the lists are painted (expanded) and the queued card
// rebuild has run. CursorMove: one cursor signal with six lap cards. LapListData: every cell
// role of a 100-lap list in the just-time view, as one paint of the list asks for them.
//
// Runs offscreen, on settings in a temporary folder, never the user's.

#include "WidgetBenchMain.h"

#include "windows/laps/LapInfoArea.h"
#include "windows/laps/LapModel.h"
#include "windows/laps/LapSelectionWidget.h"

#include "settings/JyxUserSettings.h"
#include "state/GlobalState.h"

#include "model/entities/TrackLayout.h"
#include "model/entities/Track.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Sessions
{
    JyxReference<MemoryStore> store{new MemoryStore};
    QList<RunRef> runs;

    explicit Sessions(int laps)
    {
        JyxReference<Track> const track = store->newTrack();
        JyxReference<TrackLayout> const layout = track->newTrackLayout();
        layout->setName(QStringLiteral("Bench"));
        for (int r = 0; r < 3; ++r) {
            RunRef const run = store->newRun();
            run->setTrackLayout(layout);
            run->setStartTime(QDateTime(QDate(2024, 5, 1), QTime(10 + r, 0), Qt::UTC));
            LapList const made = run->newLaps(laps);
            for (int i = 0; i < laps; ++i)
                made.at(i)->setSplitTimes({(60 + (i * 37) % 13) * TD_ONE_SECOND + i * TD_ONE_MSECOND});
            runs.append(run);
        }
        GlobalState::instance()->setStore(store);
    }
    ~Sessions()
    {
        GlobalState::instance()->reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GlobalState::instance()->closeStore();
    }
};

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void SelectThreeRuns(benchmark::State& bench)
{
    Sessions sessions(100);
    QList<int> ids;
    for (RunRef const& run : sessions.runs)
        ids.append(run->getId());
    JyxUserSettings::setLastExpandedRunIds(ids);
    LapSelectionWidget panel(nullptr);
    panel.resize(250, 1200);
    panel.show();
    LapInfoArea cards(nullptr);
    cards.resize(1200, 20);
    cards.show();
    GlobalState* const state = GlobalState::instance();
    for (auto _ : bench) {
        state->selectRuns(RunSet(sessions.runs.begin(), sessions.runs.end()));
        settle();
        benchmark::DoNotOptimize(panel.grab());
        bench.PauseTiming();
        state->reset();
        settle();
        bench.ResumeTiming();
    }
}
BENCHMARK(SelectThreeRuns)->Unit(benchmark::kMillisecond);

void CursorMove(benchmark::State& bench)
{
    Sessions sessions(10);
    LapInfoArea cards(nullptr);
    cards.resize(1800, 20);
    cards.show();
    GlobalState* const state = GlobalState::instance();
    for (RunRef const& run : sessions.runs)
        state->selectLaps({run->getLaps().at(0), run->getLaps().at(1)});
    settle();
    double x = 0.0;
    for (auto _ : bench) {
        x += 1.0;
        state->setCursorPositionRawValue(x);
    }
    bench.counters["cards"] = cards.getCards().size();
}
BENCHMARK(CursorMove)->Unit(benchmark::kMicrosecond);

void LapListData(benchmark::State& bench)
{
    Sessions sessions(100);
    LapModel model(nullptr, LapModel::JUST_TIME_VIEW);
    model.setRuns({sessions.runs.first()});
    int const roles[] = {Qt::FontRole, Qt::ForegroundRole, LapModel::LapRole, LapModel::RightTextRole,
                         LapModel::RightIconRole, LapModel::LeftTextRole};
    for (auto _ : bench) {
        for (int row = 0; row < model.rowCount(); ++row) {
            for (int role : roles)
                benchmark::DoNotOptimize(model.index(row, 0).data(role));
        }
    }
}
BENCHMARK(LapListData)->Unit(benchmark::kMicrosecond);

// One role at a time, to see where a paint of the list goes.
void LapListRole(benchmark::State& bench)
{
    Sessions sessions(100);
    LapModel model(nullptr, LapModel::JUST_TIME_VIEW);
    model.setRuns({sessions.runs.first()});
    int const role = int(bench.range(0));
    for (auto _ : bench) {
        for (int row = 0; row < model.rowCount(); ++row)
            benchmark::DoNotOptimize(model.index(row, 0).data(role));
    }
}
BENCHMARK(LapListRole)
    ->Arg(Qt::FontRole)
    ->Arg(LapModel::RightTextRole)
    ->Arg(LapModel::RightIconRole)
    ->Arg(LapModel::LeftTextRole)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, QStringLiteral("PellwickLapPanelBench"));
}

// The lap selection of the very first start: the sample run, its best and second-best laps that
// are not hidden.

#include "startup/Startup.h"
#include "state/GlobalState.h"

#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>

namespace {

// One run to build. The hidden list refers to positions in lapSeconds, counted from 0.
struct RunShape
{
    QString name;
    QList<double> lapSeconds;
    QList<int> hidden; // lap indexes
};

// The expected selection is given as indexes, since the runs and laps themselves come into being
// only when the case is run.
struct Case
{
    char const* name;
    QList<RunShape> runs;
    QList<int> selectedRuns;                  // run indexes
    QList<QPair<int, int>> selectedLaps;      // (run, lap) indexes
};

// Each case builds its own store and state and calls the selection function directly, without the
// rest of the start-up. In the first case lap 3 with 64 seconds is hidden, so laps 1 and 2 with 65
// and 66 seconds are expected.
TEST(FirstStartSelection, SampleRunAndItsTwoBestVisibleLaps)
{
    QString const sample = QStringLiteral("sampledata1");
    QList<Case> const cases = {
        {"best and second best, a faster hidden lap passed over",
            {{sample, {70, 65, 66, 64, 67}, {3}}}, {0}, {{0, 1}, {0, 2}}},
        {"equal lap times: the first ones", {{sample, {65, 65, 65}, {}}}, {0}, {{0, 0}, {0, 1}}},
        {"one visible lap", {{sample, {70, 60}, {1}}}, {0}, {{0, 0}}},
        {"every lap hidden", {{sample, {70, 71}, {0, 1}}}, {0}, {}},
        {"other runs are not touched", {{QStringLiteral("Practice"), {50, 51}, {}}, {sample, {70, 69}, {}}}, {1},
            {{1, 1}, {1, 0}}},
        {"two sample runs: both, no lap", {{sample, {70, 69}, {}}, {sample, {68, 67}, {}}}, {0, 1}, {}},
        {"the name is compared exactly", {{QStringLiteral("Sampledata1"), {70}, {}}, {sample + ' ', {70}, {}}}, {},
            {}},
    };

    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        JyxReference<MemoryStore> const store(new MemoryStore);
        QList<RunRef> runs;
        for (RunShape const& shape : c.runs) {
            RunRef const run = store->newRun();
            run->setName(shape.name);
            if (!shape.lapSeconds.isEmpty()) {
                LapList const laps = run->newLaps(shape.lapSeconds.size());
                for (int i = 0; i < laps.size(); ++i) {
                    // A lap gets a single split, which is therefore its whole time. The product is
                    // a double and is rounded to an integer.
                    laps[i]->setSplitTimes({std::llround(shape.lapSeconds[i] * TD_ONE_SECOND)});
                    laps[i]->setHidden(shape.hidden.contains(i));
                }
            }
            runs.append(run);
        }
        GlobalState state;
        state.setStore(store);
        int runSignals = 0;
        int lapSignals = 0;
        // Connected after setStore, so signals from attaching the store are not counted.
        QObject::connect(&state, &GlobalState::runSelectionChanged, [&] { ++runSignals; });
        QObject::connect(&state, &GlobalState::lapSelectionChanged, [&] { ++lapSignals; });

        Startup::selectFirstStartLaps(state, *store);

        RunSet expectedRuns;
        for (int index : c.selectedRuns)
            expectedRuns.insert(runs[index]);
        // A set carries no order: the test fixes which laps are selected, not which of them comes
        // first.
        LapSet expectedLaps;
        for (auto const& [run, lap] : c.selectedLaps)
            expectedLaps.insert(runs[run]->getLaps()[lap]);
        EXPECT_EQ(state.getSelectedRunSet(), expectedRuns);
        EXPECT_EQ(state.getUnsortedSelectedLaps(), expectedLaps);
        // A selection of two runs or two laps has to arrive as one change, and an empty one must
        // not signal at all.
        EXPECT_EQ(runSignals, expectedRuns.isEmpty() ? 0 : 1);
        EXPECT_EQ(lapSignals, expectedLaps.isEmpty() ? 0 : 1);
        // Detaches the store while both it and the state still exist.
        state.setStore(StoreRef());
    }
}

} // namespace

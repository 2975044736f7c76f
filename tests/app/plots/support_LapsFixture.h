#pragma once
// Fixture of the XY and histogram view tests: a fresh per-test settings file, a MemoryStore made
// the shared state's store, runs whose laps are all `lapSeconds` long, recorded series, and the
// lap selection set in one batch. The shared state's selection, scheme and grid are put back
// after each test.

#include "QStringPrinter.h"
#include "TestSupport.h"
#include "state/GlobalState.h"

#include "model/channels/Channel.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"
#include "model/values/Measurement.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <functional>
#include <limits>

namespace pellwick::test {

class LapsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int number = 0;
        QCoreApplication::setApplicationName(QStringLiteral("PellwickLapsTest%1").arg(++number));
        store = JyxReference<MemoryStore>(new MemoryStore);
        state = GlobalState::instance();
        state->setStore(store);
        state->setColorScheme(ColorScheme::COLOR_SCHEME_DARK);
        state->setGridVisibility(false);
    }

    void TearDown() override
    {
        state->clearLapSelection();
        for (RunRef const& run : state->getSelectedRunSet().values())
            state->deselectRun(run);
        state->setColorScheme(ColorScheme::COLOR_SCHEME_DARK);
        state->setGridVisibility(false);
        settle();
        state->closeStore();
        store.clear();
        QCoreApplication::setApplicationName(QStringLiteral("Pellwick"));
        // Showing a top-level widget offscreen gives one note, and the channel button's icon lives
        // with the windows, which the plot tests do not link; anything else fails the test.
        QStringList const expected = {QStringLiteral("This plugin does not support propagateSizeHints()"),
                                      QStringLiteral("Unknown icon: prioritychannels")};
        for (QString const& problem : messages.problems())
            EXPECT_TRUE(expected.contains(problem)) << problem.toStdString();
    }

    ChannelRef channel(Channel::Type type, QString const& name = QString())
    {
        ChannelRef const made = store->createChannel(type);
        if (!name.isEmpty())
            made->setDisplayName(name);
        return made;
    }

    // A run of `laps` laps of `lapSeconds` each (one split per lap).
    RunRef makeRun(int laps, double lapSeconds = 10)
    {
        RunRef const run = store->newRun();
        LapList const made = run->newLaps(laps);
        for (LapRef const& lap : made)
            lap->setSplitTimes({static_cast<qint64>(std::llround(lapSeconds * double(TD_ONE_SECOND)))});
        return run;
    }

    // Samples of f(t) every `step` seconds over [0, seconds] of the run's time.
    static void record(RunRef const& run, ChannelRef const& channel, std::function<double(double)> const& f,
                       double seconds, double step = 0.1)
    {
        QVector<Measurement> samples;
        int const count = static_cast<int>(std::llround(seconds / step));
        for (int i = 0; i <= count; ++i) {
            double const t = i * step;
            samples.append(Measurement(static_cast<qint64>(std::llround(t * double(TD_ONE_SECOND))), f(t)));
        }
        run->newData(channel, false)->setRawValues(samples);
    }

    // Selects the laps' runs, then the laps, each in one batch.
    void select(QList<LapRef> const& laps)
    {
        RunSet runs;
        for (LapRef const& lap : laps)
            runs.insert(lap->getRun());
        state->selectRuns(runs);
        state->beginSelectingLaps();
        state->clearLapSelection();
        state->selectLaps(LapSet(laps.begin(), laps.end()));
        state->endSelectingLaps();
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    MessageCatcher messages;
    JyxReference<MemoryStore> store;
    GlobalState* state = nullptr;
};

} // namespace pellwick::test

#pragma once
// Fixture of the analysis-table tests: a fresh per-test settings file, a MemoryStore made the
// shared state's store, and shortcuts for channels, runs with laps and recorded series. The
// shared state's selection and cursors are cleared after each test.

#include "QStringPrinter.h"
#include "state/GlobalState.h"

#include "model/channels/Channel.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QString>

#include <functional>
#include <ostream>

namespace pellwick::test {

// Milliseconds as nanoseconds.
constexpr qint64 ms(qint64 milliseconds)
{
    return milliseconds * TD_ONE_MSECOND;
}

class TablesFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new channel of the type, named, coloured and with units as the store makes them.
    ChannelRef channel(Channel::Type type);
    // A run with one lap per entry, each with these split times (ms).
    RunRef makeRun(QList<QList<qint64>> const& splitsMs, int startMinute = 0,
                   JyxReference<TrackLayout> const& layout = {});
    JyxReference<TrackLayout> makeLayout(QString const& name);
    // Two laps of 10 s, each the one lap of a run of its own, in their selection order (the runs'
    // start), which is the reverse of their address order.
    QList<LapRef> lapsAgainstAddressOrder();
    // Samples of f(t) every `step` seconds over [0, seconds] of the run's time.
    static void record(RunRef const& run, ChannelRef const& channel, std::function<double(double)> const& f,
                       double seconds, double step = 0.1);
    // Runs the queued refreshes.
    static void settle();

    JyxReference<MemoryStore> store;
    GlobalState* state = nullptr;
};

// The colour of a solid brush, or of the first stop of a gradient brush.
QColor brushColor(QBrush const& brush);
bool isGradient(QBrush const& brush);

} // namespace pellwick::test

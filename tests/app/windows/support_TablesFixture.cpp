/*
 * Sets up and clears the shared state for the table tests and builds their data. A test makes
 * channels and runs through the fixture's store, records a function of time as a channel's
 * samples, and calls settle() when queued refreshes have to be finished. The state outlives each
 * test, so TearDown() empties its selection and cursors before the store closes.
 */
#include "support_TablesFixture.h"

#include "AddressOrder.h"

#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/values/Data.h"
#include "model/values/Measurement.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTest>

#include <cmath>
#include <limits>

namespace pellwick::test {

namespace {
int s_testNumber = 0;
}

void TablesFixture::SetUp()
{
    // The counter rises before use, so each test in the process gets its own application name, and
    // with it its own settings.
    QCoreApplication::setApplicationName(QStringLiteral("PellwickTablesTest%1").arg(++s_testNumber));
    store = JyxReference<MemoryStore>(new MemoryStore);
    state = GlobalState::instance();
    state->setStore(store);
}

void TablesFixture::TearDown()
{
    state->clearLapSelection();
    // values() gives a separate list, so deselecting does not disturb the loop.
    for (RunRef const& run : state->getSelectedRunSet().values())
        state->deselectRun(run);
    state->setExtraCursorPosition(CursorPosition());
    state->setCursorPositionRawValue(std::numeric_limits<double>::quiet_NaN());
    // Refreshes queued by the clearing above must run while the store is still open.
    settle();
    state->closeStore();
    store.clear();
    QCoreApplication::setApplicationName(QStringLiteral("Pellwick"));
}

ChannelRef TablesFixture::channel(Channel::Type type)
{
    ChannelRef const made = store->createChannel(type);
    return made;
}

RunRef TablesFixture::makeRun(QList<QList<qint64>> const& splitsMs, int startMinute,
                              JyxReference<TrackLayout> const& layout)
{
    RunRef const run = store->newRun();
    run->setTrackLayout(layout);
    // Minutes count from 10:00 UTC: a startMinute of 30 gives 10:30.
    run->setStartTime(QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).addSecs(60 * startMinute));
    if (!splitsMs.isEmpty()) {
        LapList const laps = run->newLaps(splitsMs.size());
        for (int i = 0; i < splitsMs.size(); ++i) {
            QList<qint64> splits;
            for (qint64 split : splitsMs.at(i))
                splits.append(ms(split));
            laps.at(i)->setSplitTimes(splits);
        }
    }
    return run;
}

QList<LapRef> TablesFixture::lapsAgainstAddressOrder()
{
    LapRef const one = makeRun({{10000}})->getLapAt(0);
    LapRef const other = makeRun({{10000}})->getLapAt(0);
    auto const [first, second] = higherAddressFirst(one, other);
    // Both runs start at the same time until here. A minute's delay puts the lap with the lower
    // address second.
    second->getRun()->setStartTime(first->getRun()->getStartTime().addSecs(60));
    return {first, second};
}

JyxReference<TrackLayout> TablesFixture::makeLayout(QString const& name)
{
    JyxReference<Track> const track = store->newTrack();
    track->setName(name);
    JyxReference<TrackLayout> const layout = track->newTrackLayout();
    layout->setName(name);
    return layout;
}

void TablesFixture::record(RunRef const& run, ChannelRef const& channel, std::function<double(double)> const& f,
                           double seconds, double step)
{
    QVector<Measurement> samples;
    // Rounding guards against a quotient just below a whole number. The loop includes both ends:
    // 20 s in steps of 0.1 s give 201 samples.
    int const count = static_cast<int>(std::llround(seconds / step));
    for (int i = 0; i <= count; ++i) {
        double const t = i * step;
        samples.append(Measurement(static_cast<qint64>(std::llround(t * double(TD_ONE_SECOND))), f(t)));
    }
    run->newData(channel, false)->setRawValues(samples);
}

void TablesFixture::settle()
{
    // A handled event may queue another one, so a single pass could leave work behind.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QColor brushColor(QBrush const& brush)
{
    // A gradient's colours are in its stops, not in the brush's own colour, so the gradient is
    // asked first.
    if (brush.gradient() && !brush.gradient()->stops().isEmpty())
        return brush.gradient()->stops().first().second;
    return brush.color();
}

bool isGradient(QBrush const& brush)
{
    return brush.gradient() != nullptr;
}

} // namespace pellwick::test

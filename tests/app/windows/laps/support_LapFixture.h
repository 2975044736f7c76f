#pragma once
// Fixture of the lap panel tests: a fresh settings file per test, a MemoryStore made current in
// the program's GlobalState, and runs with laps of given times (one split each), on named track
// layouts or none. The selection is dropped and the store closed after each test.

#include "state/GlobalState.h"

#include "model/entities/Driver.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"

#include "../support_OffscreenMessages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QTest>

#include <cmath>

namespace pellwick::test {

// Runs queued calls and deferred deletions.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

class LapFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int number = 0;
        QCoreApplication::setApplicationName(QStringLiteral("PellwickLapsTest%1").arg(++number));
        store = JyxReference<MemoryStore>(new MemoryStore);
        state()->setStore(store);
    }

    void TearDown() override
    {
        state()->reset();
        settle();
        state()->closeStore();
        store.clear();
        QCoreApplication::setApplicationName(QStringLiteral("Pellwick"));
    }

    static GlobalState* state() { return GlobalState::instance(); }

    RunRef makeRun(QList<double> const& lapSeconds, JyxReference<TrackLayout> const& layout = {}, int startMinute = 0)
    {
        RunRef const run = store->newRun();
        run->setTrackLayout(layout);
        run->setStartTime(QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).addSecs(60 * startMinute));
        if (!lapSeconds.isEmpty()) {
            LapList const laps = run->newLaps(lapSeconds.size());
            for (int i = 0; i < lapSeconds.size(); ++i)
                laps.at(i)->setSplitTimes({static_cast<qint64>(std::llround(lapSeconds.at(i) * TD_ONE_SECOND))});
        }
        return run;
    }

    JyxReference<TrackLayout> makeLayout(QString const& name)
    {
        JyxReference<Track> const track = store->newTrack();
        track->setName(name);
        JyxReference<TrackLayout> const layout = track->newTrackLayout();
        layout->setName(name);
        return layout;
    }

    static QList<double> lapTimes(int count, double first = 70.0)
    {
        QList<double> times;
        for (int i = 0; i < count; ++i)
            times.append(first + ((i * 7) % 11) * 0.25);
        return times;
    }

    JyxReference<MemoryStore> store;
    OffscreenMessages messages;
};

} // namespace pellwick::test

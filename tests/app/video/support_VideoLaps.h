#pragma once
// Fixture of the player and dock tests: a MemoryStore made the shared state's store, runs whose
// laps last the given seconds, video chapters placed on a run's time line, the lap selection,
// cursors, and play ticks the test gives by hand (the shared play timer is held back while play
// mode is on, so that only the test moves the cursors). The shared state is put back after each
// test.

#include "support_VideoFixture.h"

#include "state/CursorPosition.h"
#include "state/GlobalState.h"

#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Video.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace videotest {

class VideoLapsFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { quietMediaLibrary(); }

    void SetUp() override
    {
        store = JyxReference<MemoryStore>(new MemoryStore);
        state = GlobalState::instance();
        state->setStore(store);
    }

    void TearDown() override
    {
        state->setPlayMode(false);
        if (QTimer* timer = playTimer())
            timer->setInterval(int(TD_PLAY_FRAME_PERIOD / TD_ONE_MSECOND));
        state->clearLapSelection();
        for (RunRef const& run : state->getSelectedRunSet().values())
            state->deselectRun(run);
        settle();
        state->closeStore();
        store.clear();
    }

    RunRef makeRun(QList<double> const& lapSeconds)
    {
        RunRef const run = store->newRun();
        LapList const laps = run->newLaps(lapSeconds.size());
        for (int i = 0; i < laps.size(); ++i)
            laps[i]->setSplitTimes({qint64(std::llround(lapSeconds[i] * double(TD_ONE_SECOND)))});
        return run;
    }

    static LapRef lap(RunRef const& run, int index) { return run->getLaps().at(index); }

    static JyxReference<Video> addChapter(RunRef const& run, QString const& path, double offsetSeconds,
                                          double durationSeconds)
    {
        JyxReference<Video> const video = run->newVideo();
        video->setSpecifier(Video::DEFAULT_SPECIFIER);
        video->setPath(QFileInfo(path));
        video->setDuration(qint64(std::llround(durationSeconds * double(TD_ONE_SECOND))));
        video->setOffset(qint64(std::llround(offsetSeconds * double(TD_ONE_SECOND))));
        return video;
    }

    void select(QList<LapRef> const& laps)
    {
        RunSet runs;
        for (LapRef const& each : laps)
            runs.insert(each->getRun());
        state->selectRuns(runs);
        state->beginSelectingLaps();
        state->clearLapSelection();
        state->selectLaps(LapSet(laps.begin(), laps.end()));
        state->endSelectingLaps();
        settle();
    }

    void setCursor(LapRef const& lap, double seconds)
    {
        state->setLapCursorPosition(lap, DataPosition(seconds, std::numeric_limits<double>::quiet_NaN()));
    }

    double cursorOf(LapRef const& lap) const { return state->getCursorPosition().lapPositions.value(lap).time; }

    // Play mode on, with only the test's ticks moving the cursors.
    void startPlaying()
    {
        state->setPlayMode(true);
        if (QTimer* timer = playTimer())
            timer->setInterval(24 * 3600 * 1000);
    }

    // One play tick of the shared state: every cursor one period on (or back to its start).
    void tick() { ASSERT_TRUE(QMetaObject::invokeMethod(state, "handlePlayTimerTimeout")); }

    // Runs what the event loop has queued, deferred deletions included.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QTimer* playTimer() const
    {
        for (QTimer* timer : state->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (timer->interval() == int(TD_PLAY_FRAME_PERIOD / TD_ONE_MSECOND) || timer->interval() == 24 * 3600 * 1000)
                return timer;
        }
        return nullptr;
    }

    ScreenMessages messages;
    ManualTime time;
    JyxReference<MemoryStore> store;
    GlobalState* state = nullptr;
};

} // namespace videotest

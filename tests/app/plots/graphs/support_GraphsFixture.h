#pragma once
// Fixture of the graphs-layout tests: a fresh settings group per test, a MemoryStore made the
// shared state's store, runs whose laps record a distance, a speed ramp and an RPM series, and a
// shown layout. The shared selection, cursors and options are put back after each test.

#include "QStringPrinter.h"
#include "TestSupport.h"

#include "plots/channel/ChannelButton.h"
#include "plots/graphs/GraphsWidget.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "state/GlobalState.h"

#include "model/channels/Channel.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Measurement.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace pellwick::test {

class GraphsFixture : public ::testing::Test
{
protected:
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

    void SetUp() override
    {
        static int s_number = 0;
        QCoreApplication::setApplicationName(QStringLiteral("PellwickGraphsTest%1").arg(++s_number));
        store = JyxReference<MemoryStore>(new MemoryStore);
        state = GlobalState::instance();
        state->setStore(store);
        state->setMode(Jyx::MODE_CAR);
        speed = store->createChannel(Channel::TYPE_SPEED);
        rpm = store->createChannel(Channel::TYPE_RPM);
        distance = store->createChannel(Channel::TYPE_DISTANCE);
    }

    void TearDown() override
    {
        widget.reset();
        state->setPlayMode(false);
        state->clearLapSelection();
        for (RunRef const& run : state->getSelectedRunSet().values())
            state->deselectRun(run);
        state->setExtraCursorPosition(CursorPosition());
        state->setCursorPositionRawValue(NaN);
        state->setDeltaInverted(false);
        state->setColorScheme(ColorScheme::COLOR_SCHEME_DARK);
        settle();
        state->closeStore();
        store.clear();
        QCoreApplication::setApplicationName(QStringLiteral("Pellwick"));
        // Showing a top-level widget offscreen gives one note; anything else fails the test.
        for (QString const& problem : messages.problems())
            EXPECT_EQ(problem, QStringLiteral("This plugin does not support propagateSizeHints()"));
    }

    // A run of laps of the given durations (seconds), each cut into `sectors` equal sectors,
    // recording every 0.1 s: speed = 20 + t (m/s over the run time t), its distance, and RPM.
    // Without distance the run records speed and RPM only (and no channel derives a distance).
    RunRef makeRun(QList<double> const& lapSeconds, int sectors = 1, bool withDistance = true, int startMinute = 0)
    {
        RunRef const run = store->newRun();
        run->setStartTime(QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).addSecs(60 * startMinute));
        LapList const laps = run->newLaps(lapSeconds.size());
        double total = 0;
        for (int i = 0; i < lapSeconds.size(); ++i) {
            QList<qint64> splits;
            for (int s = 0; s < sectors; ++s)
                splits.append(qint64(std::llround(lapSeconds.at(i) / sectors * 1e9)));
            laps.at(i)->setSplitTimes(splits);
            total += lapSeconds.at(i);
        }
        record(run, rpm, [](double t) { return 5000 + 10 * t; }, total);
        if (withDistance) {
            record(run, speed, [](double t) { return 20 + t; }, total);
            record(run, distance, [](double t) { return 20 * t + t * t / 2; }, total);
        }
        return run;
    }

    static void record(RunRef const& run, ChannelRef const& channel, std::function<double(double)> const& f,
                       double seconds, double step = 0.1)
    {
        QVector<Measurement> samples;
        int const count = int(std::llround(seconds / step));
        for (int i = 0; i <= count; ++i) {
            double const t = i * step;
            samples.append(Measurement(qint64(std::llround(t * double(TD_ONE_SECOND))), f(t)));
        }
        run->newData(channel, false)->setRawValues(samples);
    }

    void select(QList<LapRef> const& laps)
    {
        state->selectRuns(LapList(laps).getRuns());
        state->setSelectedLaps(LapSet(laps.cbegin(), laps.cend()));
        settle();
    }

    void open(int width = 360, int height = 420)
    {
        widget = std::make_unique<GraphsWidget>(store);
        widget->resize(width, height);
        widget->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        settle();
    }

    void choose(ChannelSet const& channels)
    {
        widget->getChannelButton()->selectChannels(channels, true);
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
    }

    int rows() const { return widget->getPlot()->getPlots(false).size(); }

    static QList<QMessageBox*> messageBoxes(QWidget* parent) { return parent->findChildren<QMessageBox*>(); }

    MessageCatcher messages;
    JyxReference<MemoryStore> store;
    GlobalState* state = nullptr;
    ChannelRef speed;
    ChannelRef rpm;
    ChannelRef distance;
    std::unique_ptr<GraphsWidget> widget;
};

} // namespace pellwick::test

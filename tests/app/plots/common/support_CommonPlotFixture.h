#pragma once
// A shown common-axis plot with channel rows built from test series, and the helpers its tests
// share: channels of a memory store as row keys, paint and mouse probes, selection ends.

#include "support_PlotFixtures.h"

#include "model/channels/Channel.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/storage/MemoryStore.h"
#include "plots/common/CommonAxisPlot.h"
#include "state/GlobalState.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace pellwick::test {

// Records the rectangles of the paint events a widget receives.
class PaintSpy : public QObject
{
public:
    explicit PaintSpy(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            rects.append(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
    QList<QRect> rects;
};

class CommonPlotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = JyxReference<MemoryStore>(new MemoryStore);
        lap = store->newRun()->newLaps(1).first();
        state.state->setSelectionRange(CursorPosition(), CursorPosition());
        plot = std::make_unique<CommonAxisPlot>();
        plot->resize(600, 500);
        plot->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(plot.get()));
        settle();
    }
    void TearDown() override
    {
        plot.reset();
        state.state->setSelectionRange(CursorPosition(), CursorPosition());
        QCoreApplication::processEvents();
    }

    JyxReference<Channel> newChannel(double smoothing = 0)
    {
        JyxReference<Channel> channel = store->newChannel();
        channel->setSmoothing(smoothing);
        channels.append(channel);
        return channel;
    }

    // A batch of one series per channel over minX..maxX, in the given order, then the range.
    void build(QList<JyxReference<Channel>> const& rows, double minX = 0, double maxX = 100,
               CommonAxisPlot::Range range = CommonAxisPlot::Range(), bool movable = true)
    {
        plot->beginAddingViews();
        for (int i = 0; i < rows.size(); ++i) {
            JyxReference<SeriesView> view(
                new SeriesView([i](double x) { return std::sin(x / 7.0 + i) * 10; }, minX, maxX));
            plot->addView(rows.at(i), view, 1, false, -1, movable);
        }
        plot->finishAddingViews(range);
        settle();
    }

    void settle()
    {
        QCoreApplication::processEvents();
        plot->replot();
        QCoreApplication::processEvents();
    }

    static CommonAxisPlot::Range range(double lower, double upper, int mode = 0)
    {
        CommonAxisPlot::Range r;
        r.range = QCPRange(lower, upper);
        r.mode = mode;
        return r;
    }

    // A valid selection end (unit, a lap position, the raw value).
    CursorPosition end(double x) const
    {
        CursorPosition position;
        position.xUnit = Channel::getUnitByType(Channel::TYPE_DISTANCE);
        position.lapPositions.insert(lap, DataPosition(x, x));
        position.rawValue = x;
        return position;
    }

    void mouse(QEvent::Type type, QPoint const& at, Qt::MouseButton button = Qt::NoButton,
               Qt::MouseButtons buttons = Qt::NoButton)
    {
        QMouseEvent event(type, at, plot->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(plot.get(), &event);
    }

    ScopedPlotState state;
    JyxReference<MemoryStore> store;
    JyxReference<Lap> lap;
    QList<JyxReference<Channel>> channels;
    std::unique_ptr<CommonAxisPlot> plot;
};

} // namespace pellwick::test

// The graphs layout's rows: the prompt without laps, the 20-lap limit, stretching per mode and
// split count, the delta row, the switch to time mode for a lap without distance, the single
// fallback to the default channels and where each lap's sector lines stand.

#include "graphs/support_GraphsFixture.h"

#include "model/views/StretchDataView.h"

#include <QLabel>

using namespace pellwick::test;

namespace {

using GraphsViews = GraphsFixture;

QList<double> segmentEnds(JyxReference<DataView> const& view)
{
    QList<double> ends;
    for (DataView::XSegment const& segment : view->getXSegments(false))
        ends.append(segment.endX);
    return ends;
}

} // namespace

TEST_F(GraphsViews, WithoutLapsThePromptShows)
{
    makeRun({30});
    open();
    EXPECT_TRUE(widget->getPlot()->isEmpty());
    EXPECT_FALSE(widget->getPlot()->isVisible());
    EXPECT_TRUE(widget->getPromptLabel()->isVisible());
    EXPECT_EQ(widget->getPromptLabel()->text(), QStringLiteral("Please select a lap and channel to see a graph."));
}

TEST_F(GraphsViews, OnlyTheFirstTwentyLapsTakePart)
{
    QList<double> durations;
    for (int i = 0; i < 21; ++i)
        durations.append(10 + i * 0.1);
    RunRef const run = makeRun(durations);
    open();
    choose({speed});
    // Against time: the laps' distance views would only slow the test down.
    widget->timeModeAction->setChecked(true);
    select(run->getLaps());
    ASSERT_EQ(state->getSelectedLaps().size(), 21);
    LapRef const last = state->getSelectedLaps().at(20);

    EXPECT_TRUE(widget->getPlot()->isVisible()) << "raised over the prompt";
    EXPECT_EQ(widget->getShownViews().getLaps().size(), 20);
    EXPECT_FALSE(widget->getShownViews().getLaps().contains(last));
    EXPECT_EQ(widget->getLapCursorIds().size(), 20);
    EXPECT_FALSE(widget->getLapCursorIds().contains(last));
    // The cursor places the 20 laps only: the 21st has no position at it, not the one it had.
    state->setLapCursorPosition(last, DataPosition(1, 20));
    widget->handleCursorAt(2);
    EXPECT_TRUE(std::isnan(state->getCursorPosition().lapPositions.value(last).time));
    EXPECT_TRUE(std::isnan(state->getLastValidCursorPosition().lapPositions.value(last).time));
    EXPECT_NEAR(state->getCursorPosition().lapPositions.value(state->getSelectedLaps().at(19)).time, 2, 0.01);
}

// A lap among the first 20 without data of the chosen channel is drawn nowhere: no position.
TEST_F(GraphsViews, ALapWithoutDataOfTheChosenChannelsHasNoCursorPosition)
{
    RunRef const drawn = makeRun({30});
    RunRef const bare = makeRun({30}, 1, false, 10);
    open();
    choose({speed});
    widget->timeModeAction->setChecked(true);
    select({drawn->getLapAt(0), bare->getLapAt(0)});
    ASSERT_EQ(widget->getShownViews().getLaps(), QList<LapRef>{drawn->getLapAt(0)});
    widget->handleCursorAt(4);
    CursorPosition const cursor = state->getCursorPosition();
    EXPECT_NEAR(cursor.lapPositions.value(drawn->getLapAt(0)).time, 4, 0.01);
    ASSERT_TRUE(cursor.lapPositions.contains(bare->getLapAt(0))) << "still selected";
    EXPECT_TRUE(std::isnan(cursor.lapPositions.value(bare->getLapAt(0)).time));
}

TEST_F(GraphsViews, OneLapIsNotStretchedAndHasNoDelta)
{
    RunRef const run = makeRun({30, 32});
    open();
    select({run->getLapAt(0)});
    JyxReference<DataView> const view = widget->getShownViews().getView(run->getLapAt(0), speed);
    ASSERT_TRUE(view);
    EXPECT_EQ(dynamic_cast<StretchDataView*>(view.data()), nullptr);
    EXPECT_FALSE(widget->deltaAction->isEnabled());
    EXPECT_TRUE(widget->getDeltaViews().getLaps().isEmpty());
}

TEST_F(GraphsViews, StretchAlignsSectorsOnlyInCarModeWithEqualSplitCounts)
{
    struct Case
    {
        Jyx::Mode mode;
        int secondSectors;
        bool sectorsAligned;
    };
    for (Case const& c : {Case{Jyx::MODE_CAR, 3, true}, Case{Jyx::MODE_CAR, 4, false},
                          Case{Jyx::MODE_KART, 3, false}}) {
        SCOPED_TRACE(int(c.mode) * 10 + c.secondSectors);
        state->setMode(c.mode);
        RunRef const first = makeRun({30}, 3);
        RunRef const second = makeRun({36}, c.secondSectors, true, 10);
        open();
        choose({speed});
        select({first->getLapAt(0), second->getLapAt(0)});
        JyxReference<DataView> const a = widget->getShownViews().getView(first->getLapAt(0), speed);
        JyxReference<DataView> const b = widget->getShownViews().getView(second->getLapAt(0), speed);
        ASSERT_TRUE(a && b);
        ASSERT_TRUE(dynamic_cast<StretchDataView*>(a.data()));
        // Both stretched onto the longer lap's end.
        EXPECT_NEAR(a->getMaxX(), b->getMaxX(), 1e-6);
        QList<double> const endsA = segmentEnds(a);
        QList<double> const endsB = segmentEnds(b);
        ASSERT_GE(endsA.size(), 2);
        ASSERT_GE(endsB.size(), 2);
        bool const aligned = std::abs(endsA.at(0) - endsB.at(0)) < 1e-6 && std::abs(endsA.at(1) - endsB.at(1)) < 1e-6;
        EXPECT_EQ(aligned, c.sectorsAligned);
        widget.reset();
        state->clearLapSelection();
        settle();
    }
}

TEST_F(GraphsViews, ThreeLapsWithDeltaGetTwoDeltasInOneHalfHeightRowLast)
{
    RunRef const run = makeRun({31, 30, 33});
    open(360, 600);
    choose({speed, rpm});
    select(run->getLaps());
    ASSERT_TRUE(widget->isDeltaGraphOn());
    DataViewMap const& deltas = widget->getDeltaViews();
    EXPECT_EQ(deltas.getLaps().size(), 2);
    EXPECT_FALSE(deltas.getLaps().contains(run->getLapAt(1))) << "the fastest lap is the reference";

    CommonAxisPlot* plot = widget->getPlot();
    ChannelPlot* deltaRow = plot->getPlot(ChannelRef());
    ASSERT_TRUE(deltaRow);
    QCPLayoutGrid* grid = plot->plotLayout();
    // Rows: two channels, the deltas, then the x-axis row.
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->element(2, 0), deltaRow->getAxisRect().data());
    double const channelHeight = plot->getPlot(grid->element(1, 0) == plot->getPlot(rpm)->getAxisRect().data() ? rpm : speed)
                                     ->getAxisRect()
                                     ->outerRect()
                                     .height();
    double const deltaHeight = deltaRow->getAxisRect()->outerRect().height();
    EXPECT_NEAR(deltaHeight / channelHeight, 0.5, 0.1);
}

TEST_F(GraphsViews, ALapWithoutDistanceSwitchesToTimeModeWithOneMessage)
{
    RunRef const withDistance = makeRun({30});
    RunRef const without = makeRun({30}, 1, false, 10);
    open();
    choose({rpm});
    select({withDistance->getLapAt(0), without->getLapAt(0)});
    settle();
    EXPECT_EQ(messageBoxes(widget.get()).size(), 1);
    QMessageBox* box = messageBoxes(widget.get()).value(0);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("No Distance Channel"));
    EXPECT_TRUE(widget->timeModeAction->isChecked());
    EXPECT_EQ(widget->getPlot()->getRangeMode(), 1);
    // The next rebuild shows the laps against time: the chosen RPM kept, the default speed added.
    EXPECT_EQ(widget->getChannelButton()->getSelectedChannels(), ChannelSet({rpm, speed}));
    EXPECT_EQ(rows(), 2);
}

TEST_F(GraphsViews, ARebuildWithoutViewsFallsBackToTheDefaultsOnlyOnce)
{
    RunRef const run = makeRun({30});
    // The run is open but no lap is selected: no choice of channels can show anything.
    state->selectRun(run);
    open();
    choose({rpm});
    for (int i = 0; i < 10; ++i)
        settle();
    int const settled = widget->getRebuildCount();
    EXPECT_LE(settled, 4);
    for (int i = 0; i < 10; ++i)
        settle();
    EXPECT_EQ(widget->getRebuildCount(), settled) << "no rebuild without end";
    EXPECT_FALSE(widget->getPlot()->isVisible());

    // A rebuild with views arms the fallback again; the defaults join the chosen channel.
    select({run->getLapAt(0)});
    ChannelRef const temperature = store->createChannel(Channel::TYPE_TEMPERATURE);
    choose({temperature});
    EXPECT_EQ(widget->getChannelButton()->getSelectedChannels(), ChannelSet({temperature, speed}));
    EXPECT_EQ(rows(), 1);
}

// A lap that lacks every chosen channel shows the defaults; the chosen graph comes back with the
// laps that have its channel.
TEST_F(GraphsViews, AChannelTheShownLapLacksComesBackWithLapsThatHaveIt)
{
    RunRef const with = makeRun({30});
    RunRef const without = makeRun({30}, 1, true, 10);
    ChannelRef const throttle = store->createChannel(Channel::TYPE_THROTTLE_POSITION);
    record(with, throttle, [](double t) { return t; }, 30);
    open();
    select({with->getLapAt(0)});
    choose({throttle});
    ASSERT_EQ(rows(), 1);
    EXPECT_TRUE(widget->getPlot()->getPlot(throttle));

    select({without->getLapAt(0)});
    ASSERT_EQ(rows(), 1);
    EXPECT_TRUE(widget->getPlot()->getPlot(speed));

    select({with->getLapAt(0)});
    EXPECT_TRUE(widget->getPlot()->getPlot(throttle));
}

// Sector lines: each lap's lines mark its own sectors where its graphs show them, in every row,
// the time-lost row included, and only within the lap. Two circuits: a short lap of three sectors
// and a long lap of one, the fastest lap being the reference of the time lost; against the long
// lap's delta no line of the short lap's sectors, and with "Stretch" off (kept by the settings
// with the time lost on) the short lap's lines stand at its own distance in the time-lost row too.
TEST_F(GraphsViews, SectorLinesStandWhereTheirOwnLapIsDrawn)
{
    state->setMode(Jyx::MODE_KART);
    // Speed 20 + t m/s over a run's time t: a lap's length follows its place in its run.
    RunRef const shortRun = makeRun({20, 20}, 3, true, 0);
    RunRef const slowLongRun = makeRun({10, 40}, 1, true, 10);
    RunRef const fastLongRun = makeRun({60, 15}, 1, true, 20);
    LapRef const shortLap = shortRun->getLapAt(1); // 1000 m in 20 s
    struct Case
    {
        char const* name;
        LapRef other;
        bool stretch;
    } const cases[] = {
        {"a slower long lap, stretched", slowLongRun->getLapAt(1), true}, // 2000 m in 40 s
        {"a slower long lap, unstretched", slowLongRun->getLapAt(1), false},
        {"a faster long lap, unstretched", fastLongRun->getLapAt(1), false}, // 1312 m in 15 s
    };
    // The x of every split line of the row's series, by the lap the series belongs to.
    auto linesByLap = [](ChannelPlot const* row, DataViewMap const& views) {
        QMap<LapRef, QList<double>> lines;
        for (auto it = row->getPlottables().cbegin(); it != row->getPlottables().cend(); ++it) {
            LapRef owner;
            for (LapRef const& lap : views.getLaps())
                for (ChannelRef const& channel : views.getChannels())
                    if (views.getView(lap, channel) == it.key())
                        owner = lap;
            EXPECT_TRUE(owner);
            QList<double>& xs = lines[owner];
            for (QPointer<QCPItemLine> const& line : it->splitLines)
                if (line)
                    xs.append(line->start->coords().x());
            std::sort(xs.begin(), xs.end());
        }
        return lines;
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        open(600, 600);
        choose({speed});
        select({shortLap, c.other});
        if (!c.stretch) {
            QSignalBlocker const quiet(widget->stretchAction);
            widget->stretchAction->setChecked(false);
            widget->configure();
            settle();
        }
        ASSERT_TRUE(widget->isDeltaGraphOn());
        ASSERT_EQ(widget->stretchAction->isChecked(), c.stretch);
        CommonAxisPlot* plot = widget->getPlot();
        QMap<LapRef, QList<double>> const own = linesByLap(plot->getPlot(speed), widget->getShownViews());
        ASSERT_EQ(own.value(shortLap).size(), 2);
        EXPECT_TRUE(own.value(c.other).isEmpty());
        // Within the lap: its own graph reaches past its last line.
        JyxReference<DataView> const shortView = widget->getShownViews().getView(shortLap, speed);
        EXPECT_LT(own.value(shortLap).last(), shortView->getConvertedMaxX());

        ChannelPlot const* deltaRow = plot->getPlot(ChannelRef());
        ASSERT_TRUE(deltaRow);
        QMap<LapRef, QList<double>> const deltas = linesByLap(deltaRow, widget->getDeltaViews());
        ASSERT_EQ(deltas.size(), 1);
        for (auto it = deltas.cbegin(); it != deltas.cend(); ++it) {
            ASSERT_EQ(it.value().size(), own.value(it.key()).size());
            for (int i = 0; i < it.value().size(); ++i)
                EXPECT_NEAR(it.value().at(i), own.value(it.key()).at(i), 1e-6);
        }
        widget.reset();
        state->clearLapSelection();
        settle();
    }
}

// Stepping the lap selection forward and back, and the play ticks.

#include "support_StateFixture.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace global_state_playback_test {

namespace {

// Laps of short runs are selected through the fixture, and then the shared state is either stepped
// to the neighbouring laps or given play ticks. Stepping is judged by the selected laps, their
// colours and the signal log. Ticks are judged by each lap's cursor time and by the flag that
// playTimerTick carries, which is true when playback went back to its start. A tick moves a placed
// lap on by 0.08 s. The tick tests call the timeout handler directly and so need no waiting; the
// last test lets the real timer run.
double const NaN = std::numeric_limits<double>::quiet_NaN();

using Stepping = StateFixture;

// Colours belong to the place in the selection, not to the lap: stepping from laps 1 and 2 to laps
// 2 and 3 gives lap 2 the colour lap 1 had, and lap 3 the one lap 2 had.
TEST_F(Stepping, AdjacentLapsShiftWithTheirColours)
{
    RunRef const run = makeRun({60, 61, 62, 63, 64});
    state->selectRun(run);
    state->selectLaps({lap(run, 1), lap(run, 2)});
    // Both colours are read before the step, because lap 2 is in the old and the new selection and
    // is recoloured by it.
    QColor const second = lap(run, 1)->getColor();
    QColor const third = lap(run, 2)->getColor();
    state->setLapCursorPosition(lap(run, 1), {12.0, 0.0});
    log->clear();

    ASSERT_TRUE(state->canSelectNextLap());
    state->selectNextLaps();
    EXPECT_EQ(state->getSelectedLaps(), (QList<LapRef>{lap(run, 2), lap(run, 3)}));
    EXPECT_EQ(lap(run, 2)->getColor(), second);
    EXPECT_EQ(lap(run, 3)->getColor(), third);
    EXPECT_FALSE(lap(run, 1)->getColor().isValid());
    // One signal stands for the whole step, although one lap leaves, one joins and one stays.
    EXPECT_EQ(log->selection(), QStringList{"lapSelectionChanged"});

    state->selectPreviousLaps();
    EXPECT_EQ(state->getSelectedLaps(), (QList<LapRef>{lap(run, 1), lap(run, 2)}));
    EXPECT_EQ(lap(run, 1)->getColor(), second);
    EXPECT_EQ(lap(run, 2)->getColor(), third);
    // The log was last cleared before the first step, so this covers the recolouring in both
    // directions.
    EXPECT_EQ(log->count("lapChanged"), 0);
}

// With no further lap to go to, the step keeps the lap and its colour and only puts its cursor
// back to the start.
TEST_F(Stepping, TheLastLapOfTheOnlyRunStaysWithoutSignals)
{
    RunRef const run = makeRun({60, 61, 62, 63, 64});
    state->selectRun(run);
    LapRef const last = lap(run, 4);
    state->selectLap(last);
    QColor const colour = last->getColor();
    state->setLapCursorPosition(last, {30.0, 10.0});
    log->clear();

    EXPECT_FALSE(state->canSelectNextLap());
    EXPECT_TRUE(state->canSelectPreviousLap());
    state->selectNextLaps();
    EXPECT_EQ(state->getSelectedLaps(), QList<LapRef>{last});
    EXPECT_EQ(last->getColor(), colour);
    EXPECT_EQ(state->getCursorPosition().lapPositions.value(last), DataPosition(0.0, 0.0));
    // The log holds the cursor signals too, so this also pins that the cursor's return to 0 is
    // silent here.
    EXPECT_TRUE(log->names.isEmpty());
}

TEST_F(Stepping, RunsStepIndependently)
{
    // The start minutes 0, 10 and 20 fix the order in which the selected laps are listed below.
    RunRef const a = makeRun({60, 61, 62}, {}, 0);
    RunRef const b = makeRun({70, 71, 72}, {}, 10);
    RunRef const open = makeRun({80}, {}, 20);
    state->selectRuns({a, b, open});
    state->selectLaps({lap(a, 1), lap(a, 2), lap(b, 1)});

    EXPECT_FALSE(state->canSelectNextLap(a));
    // A run without a selected lap answers yes, yet the step below selects none of its laps.
    EXPECT_TRUE(state->canSelectNextLap(open));
    EXPECT_TRUE(state->canSelectNextLap());
    state->selectNextLaps();
    // Run a already has its last lap selected and keeps both laps, while b moves from lap 1 to lap
    // 2.
    EXPECT_EQ(state->getSelectedLaps(), (QList<LapRef>{lap(a, 1), lap(a, 2), lap(b, 2)}));

    GlobalState empty;
    EXPECT_FALSE(empty.canSelectNextLap());
    EXPECT_FALSE(empty.canSelectPreviousLap());
}

// The step from lap 0 lands on the hidden lap 1 and does not skip to lap 2.
TEST_F(Stepping, HiddenLapsAreSteppedOnto)
{
    RunRef const run = makeRun({60, 61, 62});
    lap(run, 1)->setHidden(true);
    state->selectRun(run);
    state->selectLap(lap(run, 0));
    state->selectNextLaps();
    EXPECT_EQ(state->getSelectedLaps(), QList<LapRef>{lap(run, 1)});
}

// ---- play ticks ----

struct Ticks : StateFixture
{
    // Held by pointer because the spy needs a state to watch, and that exists only after the base
    // SetUp.
    QSignalSpy* ticks = nullptr;

    void SetUp() override
    {
        StateFixture::SetUp();
        ticks = new QSignalSpy(state.get(), &GlobalState::playTimerTick);
    }
    void TearDown() override
    {
        // The spy goes before the base class takes down the state it watches.
        delete ticks;
        StateFixture::TearDown();
    }
    // The handler is called by name through Qt's meta-object system, and in the same thread it has
    // finished when this returns. A renamed handler fails here at run time, not when compiling.
    void tick() { ASSERT_TRUE(QMetaObject::invokeMethod(state.get(), "handlePlayTimerTimeout")); }
    double timeOf(LapRef const& lap) const { return state->getCursorPosition().lapPositions.value(lap).time; }
    // Needs at least one tick before it, as last() must not be called on an empty list.
    bool lastForce() const { return ticks->last().at(0).toBool(); }
};

// The end is tested before the time is advanced: 59.95 is still below 60, so the first tick goes
// to 60.03, and the second finds the lap past its end and restarts it. A played position has a
// time but a NaN distance.
TEST_F(Ticks, ALapRunsPastItsEndOnceThenRestarts)
{
    RunRef const run = makeRun({60});
    LapRef const only = lap(run, 0);
    state->selectLap(only);
    state->setLapCursorPosition(only, {59.95, 0.0});
    tick();
    EXPECT_NEAR(timeOf(only), 60.03, 1e-9);
    EXPECT_FALSE(lastForce());
    EXPECT_TRUE(std::isnan(state->getCursorPosition().lapPositions.value(only).distance));
    tick();
    EXPECT_EQ(timeOf(only), 0.0);
    EXPECT_TRUE(lastForce());
}

// A lap past its end keeps running until the others are past theirs: 60.5 becomes 60.58 because
// the second lap, at 69.95 of 70, still has a step to make.
TEST_F(Ticks, LapsRestartTogetherWhenAllPassedTheirEnds)
{
    RunRef const run = makeRun({60, 70});
    state->selectLaps({lap(run, 0), lap(run, 1)});
    state->setLapCursorPosition(lap(run, 0), {60.5, 0.0});
    state->setLapCursorPosition(lap(run, 1), {69.95, 0.0});
    tick();
    EXPECT_NEAR(timeOf(lap(run, 0)), 60.58, 1e-9);
    EXPECT_NEAR(timeOf(lap(run, 1)), 70.03, 1e-9);
    EXPECT_FALSE(lastForce());
    tick();
    EXPECT_EQ(timeOf(lap(run, 0)), 0.0);
    EXPECT_EQ(timeOf(lap(run, 1)), 0.0);
    EXPECT_TRUE(lastForce());
}

// A lap without a position (one the graphs do not draw) neither plays nor holds the others back;
// going back to the start places it with the rest. With no lap placed, playback starts over.
TEST_F(Ticks, ALapWithoutAPositionWaitsForTheRestart)
{
    RunRef const run = makeRun({60, 70});
    LapRef const placed = lap(run, 0);
    LapRef const unplaced = lap(run, 1);
    state->selectLaps({placed, unplaced});
    state->setLapCursorPosition(placed, {10.0, 0.0});
    state->clearLapCursorPosition(unplaced);
    tick();
    EXPECT_NEAR(timeOf(placed), 10.08, 1e-9);
    EXPECT_TRUE(std::isnan(timeOf(unplaced)));
    EXPECT_FALSE(lastForce());

    // The only placed lap is now past its end, which is enough for a restart; the unplaced one is
    // not waited for.
    state->setLapCursorPosition(placed, {60.5, 0.0});
    tick();
    EXPECT_EQ(timeOf(placed), 0.0);
    EXPECT_EQ(timeOf(unplaced), 0.0);
    EXPECT_TRUE(lastForce());

    state->clearLapCursorPosition(placed);
    state->clearLapCursorPosition(unplaced);
    tick();
    EXPECT_EQ(timeOf(placed), 0.0);
    EXPECT_EQ(timeOf(unplaced), 0.0);
    EXPECT_TRUE(lastForce());
}

TEST_F(Ticks, WithoutLapsOnlyTheTickIsEmitted)
{
    log->clear();
    tick();
    EXPECT_EQ(log->names, QStringList{"playTimerTick"});
    EXPECT_TRUE(lastForce());
}

// A range drawn from 5 s to 15 s of the first lap; the second lap is selected afterwards.
TEST_F(Ticks, ARangePlaysFromItsLowerEndAndALaterLapPlaysWhole)
{
    // The range is dragged backwards, from 15 to 5, so its lower end is where the drag stopped.
    RunRef const run = makeRun({60, 70});
    LapRef const first = lap(run, 0);
    LapRef const later = lap(run, 1);
    state->selectLap(first);
    state->setCursorPositionXUnit(Unit::getDefaultUnitByType(Unit::TYPE_TIME));
    state->setCursorPositionRawValue(15.0);
    state->setLapCursorPosition(first, {15.0, 0.0});
    state->beginSelection();
    state->setCursorPositionRawValue(5.0);
    state->setLapCursorPosition(first, {5.0, 0.0});
    state->updateSelection(true);
    ASSERT_TRUE(state->isSelectionRangeInUse());

    // Time 0 lies before the range, so the tick jumps to 5 instead of advancing to 0.08.
    state->setLapCursorPosition(first, {0.0, 0.0});
    tick();
    EXPECT_EQ(timeOf(first), 5.0);
    EXPECT_TRUE(lastForce());
    // Standing exactly on the upper end is not yet past it: 15 plays on to 15.08, and the next
    // tick restarts.
    state->setLapCursorPosition(first, {15.0, 0.0});
    tick();
    EXPECT_NEAR(timeOf(first), 15.08, 1e-9);
    tick();
    EXPECT_EQ(timeOf(first), 5.0);
    EXPECT_TRUE(lastForce());

    // The later lap has no place in the range: it plays from 0 to its lap time instead of
    // forcing every tick to restart.
    state->selectLap(later);
    // The first tick after the selection is still a restart, to 5 and 0; the second one plays both
    // laps on.
    tick();
    EXPECT_EQ(timeOf(first), 5.0);
    EXPECT_EQ(timeOf(later), 0.0);
    tick();
    EXPECT_FALSE(lastForce());
    EXPECT_NEAR(timeOf(first), 5.08, 1e-9);
    EXPECT_NEAR(timeOf(later), 0.08, 1e-9);

    // A range drawn while the later lap had no position gives it no place either: the restart
    // places it at its start, and it plays whole.
    state->setCursorPositionRawValue(15.0);
    state->setLapCursorPosition(first, {15.0, 0.0});
    state->clearLapCursorPosition(later);
    state->beginSelection();
    state->setCursorPositionRawValue(5.0);
    state->setLapCursorPosition(first, {5.0, 0.0});
    state->updateSelection(true);
    ASSERT_TRUE(state->isSelectionRangeInUse());
    ASSERT_TRUE(std::isnan(state->getSelectionStart().lapPositions.value(later).time));
    // 15.5 is past the upper end, and the later lap has no position to hold the restart back.
    state->setLapCursorPosition(first, {15.5, 0.0});
    tick();
    EXPECT_TRUE(lastForce());
    EXPECT_EQ(timeOf(first), 5.0);
    EXPECT_EQ(timeOf(later), 0.0);
    tick();
    EXPECT_FALSE(lastForce());
    EXPECT_NEAR(timeOf(later), 0.08, 1e-9);
}

TEST_F(Ticks, TheTimerDrivesTicksWhilePlaying)
{
    RunRef const run = makeRun({60});
    state->selectLap(lap(run, 0));
    state->setPlayMode(true);
    ASSERT_TRUE(ticks->wait(1000));
    // How many ticks fit into the wait depends on the machine, so only some progress is asked for.
    EXPECT_GT(timeOf(lap(run, 0)), 0.0);
    state->setPlayMode(false);
}

} // namespace

} // namespace global_state_playback_test

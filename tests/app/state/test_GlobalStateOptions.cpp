// Display options, cursors, the selection range, play mode and the unit scheme cache of the
// shared state.

#include "support_StateFixture.h"

#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "state/SelectionBatch.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <memory>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace global_state_options_test {

namespace {

double const NaN = std::numeric_limits<double>::quiet_NaN();

using Options = StateFixture;

TEST_F(Options, InstanceIsCreatedOnceWithoutParent)
{
    GlobalState* const first = GlobalState::instance();
    EXPECT_EQ(first, GlobalState::instance());
    EXPECT_EQ(first->parent(), nullptr);
}

TEST_F(Options, DisplaySettersSaveAndSignalOnlyChanges)
{
    QSignalSpy schemes(state.get(), &GlobalState::colorSchemeChanged);
    QSignalSpy grids(state.get(), &GlobalState::gridVisibilityChanged);
    QSignalSpy deltas(state.get(), &GlobalState::deltaInversionChanged);
    ASSERT_EQ(state->getColorScheme(), ColorScheme::COLOR_SCHEME_DARK);
    ASSERT_FALSE(state->getGridVisibility());

    state->setColorScheme(ColorScheme::COLOR_SCHEME_DARK);
    state->setGridVisibility(false);
    state->setDeltaInverted(false);
    EXPECT_EQ(schemes.count() + grids.count() + deltas.count(), 0);

    state->setColorScheme(ColorScheme::COLOR_SCHEME_LIGHT);
    state->setGridVisibility(true);
    state->setDeltaInverted(true);
    ASSERT_EQ(schemes.count(), 1);
    EXPECT_EQ(schemes.at(0).at(0).value<ColorScheme>(), ColorScheme::COLOR_SCHEME_LIGHT);
    EXPECT_EQ(grids.count(), 1);
    EXPECT_EQ(deltas.count(), 1);
    EXPECT_EQ(JyxUserSettings::getColorScheme(), ColorScheme::COLOR_SCHEME_LIGHT);
    EXPECT_TRUE(JyxUserSettings::getGridVisibility());
    EXPECT_TRUE(state->isDeltaInverted());
}

TEST_F(Options, ModeIsSavedAndSignalledOnlyWhenItChanges)
{
    JyxSettings::setKartMode();
    QSignalSpy modes(state.get(), &GlobalState::modeChanged);
    state->setMode(Jyx::MODE_KART);
    EXPECT_EQ(modes.count(), 0);
    state->setMode(Jyx::MODE_CAR);
    ASSERT_EQ(modes.count(), 1);
    EXPECT_EQ(modes.at(0).at(0).value<Jyx::Mode>(), Jyx::MODE_CAR);
    EXPECT_EQ(JyxSettings::getMode(), Jyx::MODE_CAR);
}

TEST_F(Options, UnitSchemeIsCachedAndDroppedWithTheStore)
{
    QSignalSpy schemes(state.get(), &GlobalState::unitSchemeChanged);
    state->closeStore();
    EXPECT_EQ(state->getUnitScheme(), UNIT_SCHEME_NONE);

    state->setStore(store);
    EXPECT_EQ(state->getUnitScheme(), UNIT_SCHEME_METRIC);
    EXPECT_EQ(state->getUnitScheme(), UNIT_SCHEME_METRIC);
    EXPECT_EQ(store->asked, 1);

    state->setUnitScheme(UNIT_SCHEME_METRIC);
    EXPECT_EQ(schemes.count(), 0);
    state->setUnitScheme(UNIT_SCHEME_IMPERIAL);
    EXPECT_EQ(schemes.count(), 1);
    EXPECT_EQ(state->getUnitScheme(), UNIT_SCHEME_IMPERIAL);

    // Another store's channels decide its scheme; the cache of the previous one must not stay.
    JyxReference<SchemeStore> other(new SchemeStore);
    other->scheme = UNIT_SCHEME_CUSTOM;
    state->setStore(other);
    EXPECT_EQ(state->getUnitScheme(), UNIT_SCHEME_CUSTOM);
    other->scheme = UNIT_SCHEME_METRIC;
    EXPECT_EQ(state->refreshUnitScheme(), UNIT_SCHEME_METRIC);
    state->setStore(store);
}

TEST_F(Options, CursorSettersCompareTimesAndKeepTheLastValidCursor)
{
    RunRef const run = makeRun({60});
    LapRef const lap = StateFixture::lap(run, 0);
    state->selectLap(lap);
    QSignalSpy cursors(state.get(), &GlobalState::cursorPositionChanged);

    struct Step
    {
        char const* what;
        DataPosition position;
        bool emits;
        double lastValidTime; // the lap's time in the last valid cursor afterwards
    };
    Step const steps[] = {
        {"new time", {5.0, 100.0}, true, 5.0},
        {"same time, other distance", {5.0, 999.0}, false, 5.0},
        {"NaN time", {NaN, NaN}, true, 5.0},
        {"NaN onto NaN", {NaN, 1.0}, true, 5.0},
        {"back to a number", {6.0, 120.0}, true, 6.0},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.what);
        cursors.clear();
        state->setLapCursorPosition(lap, step.position);
        EXPECT_EQ(cursors.count(), step.emits ? 1 : 0);
        EXPECT_EQ(state->getLastValidCursorPosition().lapPositions.value(lap).time, step.lastValidTime);
    }
    EXPECT_EQ(state->getCursorPosition().lapPositions.value(lap).distance, 120.0);

    Unit const* const unit = Unit::getDefaultUnitByType(Unit::TYPE_TIME);
    cursors.clear();
    state->setCursorPositionXUnit(unit);
    state->setCursorPositionXUnit(unit);
    state->setCursorPositionRawValue(3.5);
    state->setCursorPositionRawValue(3.5);
    EXPECT_EQ(cursors.count(), 2);
    EXPECT_EQ(state->getLastValidCursorPosition().rawValue, 3.5);

    // A null unit and a NaN value change the cursor but not the last valid one.
    state->setCursorPositionXUnit(nullptr);
    state->setCursorPositionRawValue(NaN);
    state->setCursorPositionRawValue(NaN);
    EXPECT_EQ(cursors.count(), 5);
    EXPECT_EQ(state->getLastValidCursorPosition().xUnit, unit);
    EXPECT_EQ(state->getLastValidCursorPosition().rawValue, 3.5);
}

// A view moves the cursor of many laps at once: every view that follows it hears of the move
// once, with all of it in place; nested moves report at the outermost end, a move that changes
// nothing reports nothing, and the last valid cursor follows each call as outside a move.
TEST_F(Options, ACursorMoveIsReportedOnceWithAllItsLaps)
{
    RunRef const run = makeRun({60, 62, 61});
    LapList const laps = run->getLaps();
    for (LapRef const& lap : laps)
        state->selectLap(lap);
    Unit const* const seconds = Unit::getDefaultUnitByType(Unit::TYPE_TIME);
    QList<CursorPosition> heard;
    QObject listener;
    QObject::connect(state.get(), &GlobalState::cursorPositionChanged, &listener,
                     [&heard](CursorPosition const& at) { heard.append(at); });
    auto move = [&](double x, bool nested) {
        selectionbatch::CursorMove const outer(state.get());
        state->setCursorPositionXUnit(seconds);
        state->setCursorPositionRawValue(x);
        std::unique_ptr<selectionbatch::CursorMove> inner(nested ? new selectionbatch::CursorMove(state.get()) : nullptr);
        for (int i = 0; i < laps.size(); ++i)
            state->setLapCursorPosition(laps.at(i), DataPosition(x + i, 10 * (x + i)));
        inner.reset();
        EXPECT_TRUE(heard.isEmpty()) << "reported before the move ended";
    };

    move(5, false);
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard.first().rawValue, 5);
    EXPECT_EQ(heard.first().xUnit, seconds);
    for (int i = 0; i < laps.size(); ++i)
        EXPECT_EQ(heard.first().lapPositions.value(laps.at(i)).time, 5 + i);
    EXPECT_EQ(state->getLastValidCursorPosition(), state->getCursorPosition());

    heard.clear();
    move(7, true);
    EXPECT_EQ(heard.size(), 1);

    heard.clear();
    move(7, false);
    EXPECT_TRUE(heard.isEmpty());

    // Outside a move every call reports its own change, as before.
    state->setLapCursorPosition(laps.at(0), DataPosition(1, 10));
    state->setLapCursorPosition(laps.at(1), DataPosition(2, 20));
    EXPECT_EQ(heard.size(), 2);
}

// A lap the moving view does not place loses its position: once (a lap without one, or not
// selected, changes nothing and reports nothing), inside a move with the rest of it.
TEST_F(Options, ClearingALapsPositionReportsOnlyAChange)
{
    RunRef const run = makeRun({60, 62});
    LapRef const placed = lap(run, 0);
    LapRef const other = lap(run, 1);
    state->selectLap(placed);
    state->setLapCursorPosition(placed, {5.0, 100.0});
    QSignalSpy cursors(state.get(), &GlobalState::cursorPositionChanged);

    state->clearLapCursorPosition(other);
    EXPECT_FALSE(state->getCursorPosition().lapPositions.contains(other)) << "selected no lap";
    EXPECT_EQ(cursors.count(), 0);

    for (int pass : {1, 2}) {
        SCOPED_TRACE(pass);
        state->clearLapCursorPosition(placed);
        DataPosition const now = state->getCursorPosition().lapPositions.value(placed);
        EXPECT_TRUE(std::isnan(now.time) && std::isnan(now.distance));
        EXPECT_EQ(cursors.count(), 1);
    }
    EXPECT_EQ(state->getLastValidCursorPosition().lapPositions.value(placed).time, 5.0);

    state->setLapCursorPosition(placed, {6.0, 120.0});
    cursors.clear();
    {
        selectionbatch::CursorMove const move(state.get());
        state->clearLapCursorPosition(placed);
        EXPECT_EQ(cursors.count(), 0);
    }
    EXPECT_EQ(cursors.count(), 1);
}

TEST_F(Options, ExtraCursorAlwaysSignals)
{
    QSignalSpy extras(state.get(), &GlobalState::extraCursorPositionChanged);
    state->setExtraCursorPosition(CursorPosition());
    state->setExtraCursorPosition(CursorPosition());
    EXPECT_EQ(extras.count(), 2);
}

TEST_F(Options, PlayModeSwitchesAndResets)
{
    RunRef const run = makeRun({60});
    LapRef const lap = StateFixture::lap(run, 0);
    state->selectLap(lap);
    QSignalSpy modes(state.get(), &GlobalState::playModeChanged);
    QSignalSpy cursors(state.get(), &GlobalState::cursorPositionChanged);

    state->setPlayMode(false);
    EXPECT_EQ(modes.count(), 0);
    state->setPlayMode(true);
    state->setPlayMode(true);
    ASSERT_EQ(modes.count(), 1);
    EXPECT_TRUE(state->getPlayMode());

    state->setLapCursorPosition(lap, {12.0, 40.0});
    cursors.clear();
    state->resetPlayMode();
    EXPECT_FALSE(state->getPlayMode());
    ASSERT_EQ(modes.count(), 2);
    EXPECT_FALSE(modes.at(1).at(0).toBool());
    // One for the lap that moved back to its start, one final.
    EXPECT_EQ(cursors.count(), 2);
    EXPECT_EQ(state->getCursorPosition().lapPositions.value(lap), DataPosition(0.0, 0.0));

    cursors.clear();
    state->resetPlayMode();
    EXPECT_EQ(modes.count(), 2);
    EXPECT_EQ(cursors.count(), 1);
}

TEST_F(Options, SyncPlayTimerMovesEveryLap)
{
    RunRef const run = makeRun({60, 70});
    state->selectLaps({lap(run, 0), lap(run, 1)});
    state->setLapCursorPosition(lap(run, 1), {NaN, NaN});
    state->syncPlayTimer(1.5);
    EXPECT_EQ(state->getCursorPosition().lapPositions.value(lap(run, 0)).time, 1.5);
    EXPECT_TRUE(std::isnan(state->getCursorPosition().lapPositions.value(lap(run, 1)).time));
}

TEST_F(Options, SelectionRangeFollowsTheLastValidCursorAndClearsAtItsStart)
{
    RunRef const run = makeRun({60});
    LapRef const lap = StateFixture::lap(run, 0);
    state->selectLap(lap);
    QSignalSpy ranges(state.get(), &GlobalState::selectionRangeChanged);

    // Without a cursor there is no range to draw.
    state->beginSelection();
    state->updateSelection(false);
    EXPECT_EQ(ranges.count(), 1);

    Unit const* const unit = Unit::getDefaultUnitByType(Unit::TYPE_TIME);
    state->setCursorPositionXUnit(unit);
    state->setCursorPositionRawValue(10.0);
    state->setLapCursorPosition(lap, {10.0, 0.0});
    state->beginSelection();
    state->updateSelection(false);
    EXPECT_EQ(ranges.count(), 3);
    EXPECT_FALSE(state->isSelectionRangeInUse()); // zero width

    // Released where it started: no range.
    state->updateSelection(true);
    EXPECT_EQ(ranges.count(), 4);
    EXPECT_EQ(state->getSelectionStart(), CursorPosition());
    EXPECT_EQ(state->getSelectionEnd(), CursorPosition());

    state->beginSelection();
    state->setCursorPositionRawValue(20.0);
    state->setLapCursorPosition(lap, {20.0, 0.0});
    state->setCursorPositionRawValue(NaN); // the mouse left the plot
    state->updateSelection(true);
    EXPECT_TRUE(state->isSelectionRangeInUse());
    EXPECT_EQ(state->getSelectionEnd().rawValue, 20.0);
    EXPECT_EQ(state->getSelectionEnd().lapPositions.value(lap).time, 20.0);
}

// The graphs show distances in yards from now on: every position placed in metres becomes the
// same place in yards, each signal once; positions in seconds or without a unit stay, and a second
// call changes nothing.
TEST_F(Options, CursorsPlacedInMetresMoveIntoYards)
{
    Unit const* const metres = Unit::getSpecificUnit(Unit::METERS);
    Unit const* const yards = Unit::getSpecificUnit(Unit::YARDS);
    Unit const* const seconds = Unit::getSpecificUnit(Unit::SECONDS);
    RunRef const run = makeRun({60});
    LapRef const lap = StateFixture::lap(run, 0);
    state->selectLap(lap);
    state->setCursorPositionXUnit(metres);
    state->setCursorPositionRawValue(914.4);
    state->setLapCursorPosition(lap, {30.0, 914.4});
    state->beginSelection();
    state->setCursorPositionRawValue(NaN); // the mouse left the plot: the last valid one stays
    CursorPosition extra;
    extra.xUnit = metres;
    extra.rawValue = 91.44;
    extra.lapPositions.insert(lap, {3.0, 91.44});
    state->setExtraCursorPosition(extra);
    log->clear();

    state->convertCursorsToXUnit(yards);
    EXPECT_EQ(log->names, (QStringList{"cursorPositionChanged", "extraCursorPositionChanged", "selectionRangeChanged"}));
    for (CursorPosition const& position : {state->getCursorPosition(), state->getLastValidCursorPosition(),
                                           state->getExtraCursorPosition(), state->getSelectionStart(),
                                           state->getSelectionEnd()})
        EXPECT_EQ(position.xUnit, yards);
    EXPECT_TRUE(std::isnan(state->getCursorPosition().rawValue));
    EXPECT_NEAR(state->getLastValidCursorPosition().rawValue, 1000, 1e-9);
    EXPECT_NEAR(state->getSelectionStart().rawValue, 1000, 1e-9);
    EXPECT_NEAR(state->getExtraCursorPosition().rawValue, 100, 1e-9);
    // The laps' own positions are times and metres and stay.
    EXPECT_EQ(state->getExtraCursorPosition().lapPositions.value(lap), DataPosition(3.0, 91.44));

    log->clear();
    state->convertCursorsToXUnit(yards);
    state->convertCursorsToXUnit(seconds);
    EXPECT_TRUE(log->names.isEmpty());
    EXPECT_EQ(state->getExtraCursorPosition().xUnit, yards);
    state->setExtraCursorPosition(CursorPosition());
    state->convertCursorsToXUnit(metres);
    EXPECT_EQ(state->getExtraCursorPosition(), CursorPosition());
}

TEST_F(Options, DisplaySettersDoNothingDuringReset)
{
    state->selectRun(makeRun({60}));
    QSignalSpy schemes(state.get(), &GlobalState::colorSchemeChanged);
    QSignalSpy grids(state.get(), &GlobalState::gridVisibilityChanged);
    QSignalSpy deltas(state.get(), &GlobalState::deltaInversionChanged);
    bool called = false;
    QObject::connect(state.get(), &GlobalState::runSelectionChanged, state.get(), [&] {
        called = true;
        EXPECT_TRUE(state->isResetting());
        state->setColorScheme(ColorScheme::COLOR_SCHEME_LIGHT);
        state->setGridVisibility(true);
        state->setDeltaInverted(true);
    });

    state->reset();
    ASSERT_TRUE(called);
    EXPECT_FALSE(state->isResetting());
    EXPECT_EQ(schemes.count() + grids.count() + deltas.count(), 0);
    EXPECT_EQ(JyxUserSettings::getColorScheme(), ColorScheme::COLOR_SCHEME_DARK);
    EXPECT_FALSE(JyxUserSettings::getGridVisibility());
    EXPECT_FALSE(JyxUserSettings::isDeltaInverted());
}

} // namespace

} // namespace global_state_options_test

// The lap trace widget on runs lapping the oval: traces, split points placed with the speed plot's
// mouse, their distances on the trace, the cursor over them, the choice of run and saving.

#include "support_SplitPointsFixture.h"

#include "plots/map/MapPlot.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

using namespace pellwick::test;

namespace {

// Checks a LapTraceWidget against generated runs around an oval, whose geometry supplies the
// expected times and distances. A test puts a run on a layout with GPS split points, hands the
// layout to the widget, then steps through the traces with the buttons or hovers and clicks on the
// speed plot. Results are read from the widget's getters and from signal spies; a spy records only
// what is emitted after it is made, so it has to exist before the step it watches. The widget and
// the store are renewed around each test through SetUp and TearDown, while the settings mode and
// the run selection are reached through global calls.
class LapTraceWidgetTest : public SplitPointsFixture
{
protected:
    // The fixture goes first because the widget is handed its store.
    void SetUp() override
    {
        SplitPointsFixture::SetUp();
        widget = std::make_unique<LapTraceWidget>();
        widget->setStore(store);
    }

    // The reverse of SetUp: the widget is destroyed while the fixture's store is still there.
    void TearDown() override
    {
        widget.reset();
        SplitPointsFixture::TearDown();
    }

    // The run on a layout with these split points, shown by the widget.
    RunRef show(LocationList const& points, TrackLayout::Type type = TrackLayout::KART, OvalRun const* on = nullptr)
    {
        // Without `on` the run is driven on the fixture's default oval.
        RunRef const run = (on ? *on : oval).makeRun(store, gpsLayout("Oval", points, type));
        // An EXPECT, as gtest's ASSERT macros return without a value and so do not compile in a
        // function that returns a run.
        EXPECT_TRUE(widget->setTrackLayout(run->getTrackLayout(), nullptr));
        return run;
    }

    // Clicks the way a user would, so the widget rebuilds the trace at each step; nothing is
    // clicked when it already shows `index`. A disabled button ends the loop, which would
    // otherwise spin forever on an index that does not exist. The assertion then fails, but it
    // leaves only this helper: the calling test goes on.
    void goToTrace(int index)
    {
        while (widget->getTraceIndex() > index && widget->form()->buttonPreviousLap->isEnabled())
            widget->form()->buttonPreviousLap->click();
        while (widget->getTraceIndex() < index && widget->form()->buttonNextLap->isEnabled())
            widget->form()->buttonNextLap->click();
        ASSERT_EQ(widget->getTraceIndex(), index);
    }

    // The list sent with the latest signal. No signal at all gives an empty list too, which
    // expectDistances rejects by its size wherever points are expected.
    QList<double> lastDistances(QSignalSpy const& spy) const
    {
        return spy.isEmpty() ? QList<double>() : spy.last().at(0).value<QList<double>>();
    }

    // The distance (m) of the place `metres` into the lap to the oval's nearest place.
    double offOval(Location2D const& location) const
    {
        // Larger than any distance on Earth, so the first sample replaces it.
        double nearest = 1e9;
        // Samples 0.1 m apart leave no place on the oval more than 0.05 m from one, so the result
        // is too large by at most that, a tenth of the 0.5 m allowed by the caller.
        for (double m = 0; m < oval.length(); m += 0.1)
            nearest = std::min(nearest, oval.pointAt(m).distanceTo(location));
        return nearest;
    }

    // Metres along the lap driven `seconds` after the line.
    double at(double seconds) const { return oval.distanceAt(seconds); }

    std::unique_ptr<LapTraceWidget> widget;
};

// Compares entry by entry, with NaN standing for a point the trace does not reach. NaN is unequal
// even to itself, so EXPECT_NEAR could not match it and it gets its own branch; a NaN where a
// number is expected still fails. The size is asserted first because at() needs a valid index.
void expectDistances(QList<double> const& actual, QList<double> const& expected, double tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        if (std::isnan(expected.at(i)))
            EXPECT_TRUE(std::isnan(actual.at(i))) << i << ": " << actual.at(i);
        else
            EXPECT_NEAR(actual.at(i), expected.at(i), tolerance) << i;
    }
}

// Four passes over the line cut the run into the part before the first pass, three laps and the
// part after the last: traces 0 to 4. Trace 2, the middle one, opens.
TEST_F(LapTraceWidgetTest, FourPassesMakeFiveTracesAndTheMiddleOneOpens)
{
    RunRef const run = oval.makeRun(store, gpsLayout("Oval", along({0})));
    QSignalSpy chosen(widget.get(), &LapTraceWidget::runChosen);
    ASSERT_TRUE(widget->setTrackLayout(run->getTrackLayout(), nullptr));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().at(0).value<RunRef>(), run);

    QList<qint64> const hits = widget->getStartHitTimes();
    ASSERT_EQ(hits.size(), 4);
    // The hit times are in nanoseconds, the oval's in seconds, hence the division by 1e9. Pass i
    // comes i whole laps after the first one.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(double(hits.at(i)) / 1e9, oval.firstPass() + i * oval.lapTime(), 0.05) << i;
    EXPECT_EQ(widget->getTraceIndex(), 2);

    QToolButton* const previous = widget->form()->buttonPreviousLap;
    QToolButton* const next = widget->form()->buttonNextLap;
    EXPECT_TRUE(previous->isEnabled() && next->isEnabled());
    goToTrace(0);
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    previous->click(); // nothing below trace 0
    EXPECT_EQ(widget->getTraceIndex(), 0);
    goToTrace(4);
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(widget->form()->stack->currentWidget(), widget->form()->pageMap);
    // After stepping through all the traces the map still holds one: the trace shown replaces the
    // one before it.
    EXPECT_EQ(widget->form()->trackMap->getTraceCount(), 1);

    // A start/finish line the run never passes: no trace, and no run is reported as chosen.
    RunRef const elsewhere = oval.makeRun(store, gpsLayout("Elsewhere", {Location2D(50.9, 5.9)}));
    LapTraceWidget other;
    other.setStore(store);
    QSignalSpy otherChosen(&other, &LapTraceWidget::runChosen);
    EXPECT_FALSE(other.setTrackLayout(elsewhere->getTrackLayout(), nullptr));
    EXPECT_EQ(other.getTraceIndex(), -1);
    EXPECT_FALSE(other.setRun(elsewhere));
    EXPECT_TRUE(otherChosen.isEmpty());
    EXPECT_TRUE(other.getStartHitTimes().isEmpty());
}

// The layout has no points, so the click at 300 m sets the origin: the new point is reported with
// index 0 and distance 0, not 300, and the run is cut into traces again from there.
TEST_F(LapTraceWidgetTest, TheFirstClickMakesTheStartFinishLineOfTheTraces)
{
    RunRef const run = show({});
    ASSERT_TRUE(widget->getSpeedView());
    QSignalSpy added(widget.get(), &LapTraceWidget::splitPointAdded);
    QSignalSpy distances(widget.get(), &LapTraceWidget::splitDistancesChanged);

    click(*widget, 300);
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.first().at(0).toInt(), 0);
    EXPECT_EQ(added.first().at(1).toDouble(), 0.0);
    ASSERT_EQ(widget->getSplitPoints().size(), 1);
    LapTraceWidget::SplitPoint const start = widget->getSplitPoints().first();
    EXPECT_EQ(start.position.time, 0.0);
    EXPECT_EQ(start.position.distance, 0.0);
    // The place the cursor marked, where every pass of the run goes through.
    EXPECT_LT(offOval(start.location), 0.5);

    // The traces now start at the new line: a whole trace is one lap long.
    QList<qint64> const hits = widget->getStartHitTimes();
    ASSERT_GE(hits.size(), 3);
    EXPECT_NEAR(double(hits.at(1) - hits.at(0)) / 1e9, oval.lapTime(), 0.1);
    goToTrace(1);
    // The list has one entry more than there are points, the last being the finish. With only the
    // start/finish line that makes 0 and one lap length, to within the distance driven between two
    // GPS samples.
    expectDistances(lastDistances(distances), {0, oval.length()}, oval.straightSpeed / oval.rate);
}

// Distances count from the start of the trace shown, not from the line, so the same split gets
// another value, or NaN, in a trace that is not a whole lap.
TEST_F(LapTraceWidgetTest, TheDistancesOfThePointsAreThoseOfTheOval)
{
    show(along({0, 450, 800}));
    QSignalSpy distances(widget.get(), &LapTraceWidget::splitDistancesChanged);
    double const step = oval.straightSpeed / oval.rate; // one GPS step
    struct Case
    {
        int trace;
        QList<double> expected;
    };
    // Trace 0 starts 0.4 laps before the line (at 706 m): it misses the split at 450 m. Trace 4
    // ends 0.3 laps after the last pass, where it stops.
    double const leadInStart = (1 - oval.leadIn) * oval.length();
    // The first entry is the start of the trace and the last its end. A lap is about 1177 m, so in
    // trace 0 the split at 800 m lies 800 - 706 = 94 m in and the finish about 471 m in. Trace 4
    // is about 353 m long and ends before both splits.
    Case const cases[] = {
        {1, {0, 450, 800, oval.length()}},
        {2, {0, 450, 800, oval.length()}},
        {0, {0, NaN, 800 - leadInStart, oval.length() - leadInStart}},
        {4, {0, NaN, NaN, oval.tail * oval.length()}},
    };
    // The spy is made after trace 2 has opened, so the first case has to be another trace: staying
    // on 2 would click nothing and leave the spy empty.
    for (Case const& test : cases) {
        SCOPED_TRACE(test.trace);
        goToTrace(test.trace);
        expectDistances(lastDistances(distances), test.expected, step);
    }
    goToTrace(0);
    ASSERT_EQ(widget->getSplitPoints().size(), 3);
    // A split the trace misses keeps its place in the list, here index 1. Its distance is NaN, but
    // its time is a real number later than that of the split at 800 m, which the trace does reach.
    LapTraceWidget::SplitPoint const unreached = widget->getSplitPoints().at(1);
    EXPECT_TRUE(std::isnan(unreached.position.distance));
    EXPECT_GT(unreached.position.time, widget->getSplitPoints().at(2).position.time);

    // Without points the list of distances is empty.
    LapTraceWidget empty;
    empty.setStore(store);
    QSignalSpy none(&empty, &LapTraceWidget::splitDistancesChanged);
    RunRef const run = oval.makeRun(store, gpsLayout("No points"));
    ASSERT_TRUE(empty.setRun(run));
    EXPECT_TRUE(lastDistances(none).isEmpty());
}

// A point is hit when the cursor is within the layout type's separation or within five seconds of
// driving, whichever reaches further. The slow cases are all more than 10 m away, so only the
// separation can give a hit there: the kart one lies between 12 and 20 m, the car one between 25
// and 35 m. On the fast oval a kart layout is hit at 60 m, far beyond its separation, thanks to
// the time.
TEST_F(LapTraceWidgetTest, TheCursorIsOnAPointWithinTheSeparationOrFiveSeconds)
{
    // A slow oval (2 m/s, 5 s = 10 m) tells the separation apart from the time; on the fast one
    // the time decides. The point is on the northern straight.
    OvalRun slow;
    slow.straight = 100;
    slow.radius = 20;
    slow.straightSpeed = 2;
    slow.curveSpeed = 2;
    slow.laps = 2;
    // Half a straight (50 m), the half circle (about 62.8 m) and half of the opposite straight,
    // about 162.8 m in all. Even 35 m before the point the cursor is still on that straight.
    double const slowPoint = 50 + M_PI * 20 + 50;
    struct Case
    {
        bool slowOval;
        TrackLayout::Type type;
        double before; // metres before the point
        bool onPoint;
    };
    Case const cases[] = {
        {true, TrackLayout::KART, 12, true},    {true, TrackLayout::KART, 20, false},
        {true, TrackLayout::SPEEDWAY, 14, true}, {true, TrackLayout::CAR, 25, true},
        {true, TrackLayout::CAR, 35, false},    {false, TrackLayout::KART, 60, true},
        {false, TrackLayout::KART, 120, false},
    };
    for (Case const& test : cases) {
        SCOPED_TRACE(testing::Message() << test.slowOval << " " << int(test.type) << " " << test.before);
        OvalRun const& on = test.slowOval ? slow : oval;
        double const point = test.slowOval ? slowPoint : 600;
        show({on.pointAt(0), on.pointAt(point)}, test.type, &on);
        QSignalSpy hovered(widget.get(), &LapTraceWidget::splitPointHovered);
        hover(*widget, point - test.before);
        EXPECT_EQ(cursorShape(*widget), test.onPoint ? Qt::ForbiddenCursor : Qt::SplitHCursor);
        // No signal is sent off a point; on one the index is 1, as the start/finish line has index
        // 0.
        ASSERT_EQ(hovered.count(), test.onPoint ? 1 : 0);
        if (test.onPoint) {
            EXPECT_EQ(hovered.first().at(0).toInt(), 1);
            QSignalSpy removed(widget.get(), &LapTraceWidget::splitPointRemoved);
            // The click goes to the distance just hovered, and on a point it removes that point
            // instead of adding one.
            emit widget->form()->speedTrace->clickedAt(point - test.before);
            ASSERT_EQ(removed.count(), 1);
            EXPECT_EQ(removed.first().at(0).toInt(), 1);
        }
    }
}

// The finish is hovered under the index after the last point, 3 with three points. It is the same
// place as the start, so a click there removes point 0 and the next split takes over as
// start/finish line.
TEST_F(LapTraceWidgetTest, NearTheTraceEndTheFinishIsHoveredAndAClickThereRemovesTheStartFinish)
{
    show(along({0, 450, 800}));
    double const end = widget->getSpeedView()->getMaxX();
    QSignalSpy hovered(widget.get(), &LapTraceWidget::splitPointHovered);
    hover(*widget, end - 5);
    EXPECT_EQ(cursorShape(*widget), Qt::ForbiddenCursor);
    ASSERT_EQ(hovered.count(), 1);
    EXPECT_EQ(hovered.first().at(0).toInt(), 3);

    QSignalSpy removed(widget.get(), &LapTraceWidget::splitPointRemoved);
    emit widget->form()->speedTrace->clickedAt(end - 5);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.first().at(0).toInt(), 0);
    ASSERT_EQ(widget->getSplitPoints().size(), 2);
    // The split at 450 m is the start/finish line now: once on each of the three laps.
    EXPECT_LT(widget->getSplitPoints().first().location.distanceTo(oval.pointAt(450)), 1e-6);
    // The run starts at about 706 m of a lap and ends at about 353 m of another, so neither the
    // part before the first pass nor the part after the last goes through 450 m. Only the three
    // full laps do.
    EXPECT_EQ(widget->getStartHitTimes().size(), 3);

    // The list's finish index removes the start/finish point too.
    widget->removeSplitPoint(2);
    ASSERT_EQ(widget->getSplitPoints().size(), 1);
    EXPECT_LT(widget->getSplitPoints().first().location.distanceTo(oval.pointAt(800)), 1e-6);
}

// The maximum comes from the mode in the settings, start/finish line included. The test fills the
// widget up to one below it, adds the last point with a click, then checks that a further click is
// refused.
TEST_F(LapTraceWidgetTest, KartModeTakesEightPointsAndCarModeSixteen)
{
    struct Case
    {
        Jyx::Mode mode;
        TrackLayout::Type type;
        int maximum;
    };
    for (Case const test : {Case{Jyx::MODE_KART, TrackLayout::KART, 8}, Case{Jyx::MODE_CAR, TrackLayout::CAR, 16}}) {
        SCOPED_TRACE(test.maximum);
        // Set before the widget is used, because getMaxSplitsCount takes no layout and goes by the
        // mode.
        JyxSettings::setMode(test.mode);
        ASSERT_EQ(LapTraceWidget::getMaxSplitsCount(), test.maximum);
        show(along({0}), test.type);
        // Points 3.5 s apart from the line on; the cursor goes 10 s past the last one, 9 s
        // before the finish.
        for (int i = 1; i < test.maximum - 1; ++i) {
            // i ends at maximum - 2, which together with the line makes maximum - 1 points: 6 + 1
            // = 7 in kart mode. At 3.5 s apart a click would land on the previous point, within
            // its five seconds, so the points are added directly.
            double const seconds = 3.5 * i;
            widget->addSplitPoint(LapTraceWidget::SplitPoint(oval.pointAt(at(seconds)),
                                                             LapTraceWidget::Position(seconds, at(seconds))));
        }
        ASSERT_EQ(widget->getSplitPoints().size(), test.maximum - 1);
        double const free = at(3.5 * (test.maximum - 2) + 10);
        hover(*widget, free);
        EXPECT_EQ(cursorShape(*widget), Qt::SplitHCursor);
        QSignalSpy added(widget.get(), &LapTraceWidget::splitPointAdded);
        emit widget->form()->speedTrace->clickedAt(free);
        ASSERT_EQ(added.count(), 1);
        // The new point lies behind all the others, so it gets the last index, 7 of 0 to 7 in kart
        // mode.
        EXPECT_EQ(added.first().at(0).toInt(), test.maximum - 1);
        EXPECT_NEAR(added.first().at(1).toDouble(), free, 0.01);

        // Six seconds past the point just added: in kart mode the last loop point is at 21 s, the
        // click was at 31 s and this is 37 s. Being outside the five seconds, it gets the arrow
        // because the list is full, not because a point is near.
        double const another = at(3.5 * (test.maximum - 2) + 16);
        // Keeps the finish, which can be hovered as well, away from the cursor.
        ASSERT_LT(another, oval.length() - 100);
        hover(*widget, another);
        EXPECT_EQ(cursorShape(*widget), Qt::ArrowCursor);
        emit widget->form()->speedTrace->clickedAt(another);
        EXPECT_EQ(added.count(), 1);
        EXPECT_EQ(widget->getSplitPoints().size(), test.maximum);
    }
}

// Runs are tried in order and the first to reach the mode's minimum quality wins; if none does,
// the best one is taken. When runs of the layout are selected, only those are candidates.
TEST_F(LapTraceWidgetTest, TheRunShownIsTheFirstGoodEnoughOneOrElseTheBest)
{
    struct Case
    {
        char const* name;
        QList<double> pdops; // quality about 4350 / pdop; the kart minimum is 2667.67
        // A pdop of 2 gives about 2175, below the kart minimum, and 1 gives 4350, above it. So {2,
        // 1, 1} picks index 1, the first of two equals, and {3, 2, 2.5}, with 1450, 2175 and 1740,
        // picks index 1 as the best. In car mode 4350 is too low and 8700 is enough.
        int selected; // index of a selected run, or -1
        Jyx::Mode mode;
        int chosen;
    };
    Case const cases[] = {
        {"first good enough", {2, 1, 1}, -1, Jyx::MODE_KART, 1},
        {"best when none is", {3, 2, 2.5}, -1, Jyx::MODE_KART, 1},
        {"selected runs first", {1, 1, 2}, 2, Jyx::MODE_KART, 2},
        {"car minimum", {1, 0.5, 0.6}, -1, Jyx::MODE_CAR, 1},
    };
    for (Case const& test : cases) {
        SCOPED_TRACE(test.name);
        JyxSettings::setMode(test.mode);
        JyxReference<TrackLayout> const layout = gpsLayout(test.name, along({0}));
        RunList runs;
        for (double pdop : test.pdops) {
            OvalRun run = oval;
            run.pdop = pdop;
            runs.append(run.makeRun(store, layout));
        }
        // A selected run of another layout does not count.
        RunRef const other = oval.makeRun(store, gpsLayout(QStringLiteral("%1 other").arg(test.name)));
        GlobalState::instance()->selectRun(other);
        if (test.selected >= 0)
            GlobalState::instance()->selectRun(runs.at(test.selected));
        QProgressDialog progress;
        ASSERT_TRUE(widget->setTrackLayout(layout, &progress));
        EXPECT_EQ(widget->getRun(), runs.at(test.chosen));
        // Without a selected run of the layout the progress counts the layout's three runs.
        // Otherwise it is 2, which matches the two runs selected here, `other` among them.
        EXPECT_EQ(progress.maximum(), test.selected >= 0 ? 2 : test.pdops.size());
        // The selection belongs to a global object and would narrow the candidates of the next
        // case. values() returns a list of its own, so deselecting does not change what the loop
        // walks over.
        for (RunRef const& run : GlobalState::instance()->getSelectedRunSet().values())
            GlobalState::instance()->deselectRun(run);
    }
}

// The two kinds of failure differ: a cancelled search keeps the run and trace shown, while a
// layout that yields no usable run clears them and the trace index becomes -1.
TEST_F(LapTraceWidgetTest, NoUsableRunOrACancelledSearchReportsFalse)
{
    RunRef const shown = show(along({0}));
    int const trace = widget->getTraceIndex();

    // A cancelled search leaves the trace as it was.
    QProgressDialog progress;
    progress.cancel();
    EXPECT_FALSE(widget->setTrackLayout(shown->getTrackLayout(), &progress));
    EXPECT_EQ(widget->getRun(), shown);
    EXPECT_EQ(widget->getTraceIndex(), trace);

    // Quality 0 (less than 100 m of GPS), no run at all, or no layout.
    OvalRun shortRun = oval;
    // Only 0.05 + 0.02 laps are driven, about 82 m, which is under the 100 m needed for a quality
    // above 0.
    shortRun.laps = 0;
    shortRun.leadIn = 0.05;
    shortRun.tail = 0.02;
    RunRef const tiny = shortRun.makeRun(store, gpsLayout("Tiny", along({0})));
    ASSERT_EQ(tiny->getGPSQuality(), 0.0);
    EXPECT_FALSE(widget->setTrackLayout(tiny->getTrackLayout(), nullptr));
    EXPECT_EQ(widget->getTraceIndex(), -1);
    EXPECT_FALSE(widget->setTrackLayout(gpsLayout("No runs"), nullptr));
    EXPECT_FALSE(widget->setTrackLayout(JyxReference<TrackLayout>(), nullptr));
    EXPECT_EQ(widget->getTraceIndex(), -1);
}

// Clicks change only the widget's own list; the layout keeps its two points until saveSplits
// writes all three.
TEST_F(LapTraceWidgetTest, SavingWritesOnlyTheSplitPointsOfTheRunsLayout)
{
    RunRef const run = show(along({0, 450}));
    click(*widget, 800);
    ASSERT_EQ(widget->getSplitPoints().size(), 3);
    JyxReference<TrackLayout> const layout = run->getTrackLayout();
    EXPECT_EQ(layout->getSplitPoints().size(), 2) << "nothing written before saving";

    // Notes which fields of the layout change, so that a write to anything besides the split
    // points shows up.
    struct Recorder : ChangeMonitor
    {
        void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
        {
            // The field may arrive as the enum or as a plain number, and both are brought to an
            // int.
            int const field = value.userType() == qMetaTypeId<TrackLayout::Fields>()
                                  ? int(value.value<TrackLayout::Fields>())
                                  : value.toInt();
            if (field > 3) // not sync bookkeeping
                fields.append(field);
        }
        QList<int> fields;
    } recorder;
    // Attached just for the save, so that building the layout is not recorded, and detached
    // straight after it because the recorder lives on the stack.
    layout->addMonitor(&recorder);
    widget->saveSplits();
    layout->removeMonitor(&recorder);
    EXPECT_EQ(recorder.fields, QList<int>{TrackLayout::SPLIT_POINTS});
    LocationList const saved = layout->getSplitPoints();
    ASSERT_EQ(saved.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(saved.at(i).latitude, widget->getSplitPoints().at(i).location.latitude) << i;
    // The clicked place comes from the driven trace, so it is near 800 m but not exactly there.
    // The latitudes above are compared exactly, as saving must not alter them.
    EXPECT_LT(saved.at(2).distanceTo(oval.pointAt(800)), 1.5);

    // A run without a layout has nowhere to write.
    RunRef const loose = oval.makeRun(store);
    ASSERT_TRUE(widget->setRun(loose));
    click(*widget, 200);
    widget->saveSplits();
    EXPECT_EQ(layout->getSplitPoints().size(), 3);
    EXPECT_FALSE(loose->getTrackLayout());
}

// A listener may call setRun while setTrackLayout is still emitting runChosen. The nested call
// emits the signal again, so the counter lets only the first one through; without it the two would
// call each other endlessly. The widget without a listener shows the state to end up with.
TEST_F(LapTraceWidgetTest, SettingTheRunAgainFromRunChosenLeavesTheSameState)
{
    RunRef const run = oval.makeRun(store, gpsLayout("Oval", along({0, 450, 800})));
    LapTraceWidget again;
    again.setStore(store);
    int calls = 0;
    QObject::connect(&again, &LapTraceWidget::runChosen, [&](RunRef const& chosen) {
        if (++calls == 1) {
            EXPECT_TRUE(again.setRun(chosen));
        }
    });
    ASSERT_TRUE(again.setTrackLayout(run->getTrackLayout(), nullptr));
    ASSERT_TRUE(widget->setTrackLayout(run->getTrackLayout(), nullptr));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(again.getTraceIndex(), widget->getTraceIndex());
    EXPECT_EQ(again.getStartHitTimes(), widget->getStartHitTimes());
    ASSERT_EQ(again.getSplitPoints().size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Exact comparison works because both widgets compute from the same run, and the open
        // trace is a full lap that reaches every point, so no distance is NaN.
        EXPECT_EQ(again.getSplitPoints().at(i).position.distance, widget->getSplitPoints().at(i).position.distance);
        EXPECT_EQ(again.getSplitPoints().at(i).position.time, widget->getSplitPoints().at(i).position.time);
    }
    EXPECT_EQ(again.getSpeedView()->getMaxX(), widget->getSpeedView()->getMaxX());
}

// The hint names the buttons that can be used: both in the middle, only the previous one on the
// last trace, only the next one on the first, and an import when there is neither.
TEST_F(LapTraceWidgetTest, WithoutGpsViewsTheLabelSaysWhichTraceToChoose)
{
    RunRef const run = show(along({0}));
    ASSERT_EQ(widget->getStartHitTimes().size(), 4);
    // The run's positions go away while it is shown: no trace has a map any more.
    run->getData(store->getChannelByType(Channel::TYPE_LATITUDE), false)->remove();
    QSignalSpy distances(widget.get(), &LapTraceWidget::splitDistancesChanged);
    struct Case
    {
        int trace;
        QString hint;
    };
    Case const cases[] = {
        {2, "Please select the previous or next trace."},
        {4, "Please select the previous trace."},
        {0, "Please select the next trace."},
    };
    for (Case const& test : cases) {
        SCOPED_TRACE(test.trace);
        // Moves off the trace shown first, so that going to trace 2 builds it again without
        // positions instead of keeping the one opened before they were removed. On trace 4 the
        // button is off and the click does nothing.
        widget->form()->buttonNextLap->click();
        goToTrace(test.trace);
        EXPECT_EQ(widget->form()->stack->currentWidget(), widget->form()->pageLabelNoData);
        EXPECT_EQ(widget->form()->labelNoData->text(), "There is not enough data for this trace.\n" + test.hint);
        // One entry for the start/finish line and one for the finish; without positions neither
        // has a distance.
        expectDistances(lastDistances(distances), {NaN, NaN}, 0);
        EXPECT_EQ(widget->getMapTraceIndex(), -1);
    }
    // Trace 0 runs from the start to the end (no pass is found any more): its speed has a cursor,
    // the map has no trace for it to move.
    ASSERT_TRUE(widget->getSpeedView());
    hover(*widget, 100);
    EXPECT_EQ(widget->getCursorPosition().distance, 100);
    EXPECT_EQ(widget->form()->trackMap->getTraceCount(), 0);

    // A run that never passes the line: neither button, and no GPS to show.
    RunRef const elsewhere = oval.makeRun(store, gpsLayout("Elsewhere", {Location2D(50.9, 5.9)}));
    // A position needs both channels, so removing the longitude takes the GPS away just as
    // removing the latitude did above.
    elsewhere->getData(store->getChannelByType(Channel::TYPE_LONGITUDE), false)->remove();
    LapTraceWidget other;
    other.setStore(store);
    EXPECT_FALSE(other.setTrackLayout(elsewhere->getTrackLayout(), nullptr));
    EXPECT_EQ(other.form()->stack->currentWidget(), other.form()->pageLabelNoData);
    EXPECT_EQ(other.form()->labelNoData->text(),
              "There is not enough data for this trace.\nPlease import some GPS data for this track.");
}

} // namespace

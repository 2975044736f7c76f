// Run and lap selection of the shared state: batches and their signal order, own handlers
// before views, opening runs without laps, change forwarding, queries and deletion.

#include "support_StateFixture.h"

#include "AddressOrder.h"

#include "state/SelectionBatch.h"
#include "state/StatePrompts.h"

#include "settings/JyxUserSettings.h"

#include "model/channels/Channel.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Data.h"
#include "model/values/Measurement.h"

#include <QDateTime>
#include <QProgressDialog>
#include <QSignalSpy>

#include <functional>

namespace {

using Selection = StateFixture;

// Runs and laps are selected, changed and removed through the shared state, and the tests compare
// the signals it emits, and their order, with what each step must cause. Batches are the common
// thread: while one is open its signals are held back, and its outermost end emits them together.
// Lap and run batches count separately, so lap signals can go out while a run batch is still open.
// Other tests look at what a view finds when a signal reaches it, such as sorted selections,
// stored ids and lent colours. The deletion tests replace the confirmation question and remove
// five selected runs. This constant is the log of a run selection that touches no layout.
QStringList const RUN_SEL = {"runSelectionChanged"};

// Single calls and batches, each from a prepared selection, with the selection signals they
// must emit in order.
TEST_F(Selection, SignalOrder)
{
    // Runs 0 to 2 of each case lie on layout A, runs 3 and 4 on layout B. trackSelectionChanged is
    // expected only where a layout joins or leaves the selection.
    JyxReference<TrackLayout> const layoutA = makeLayout("A");
    JyxReference<TrackLayout> const layoutB = makeLayout("B");

    // prepare brings the state into its starting selection unrecorded, act is the step under test,
    // and expected lists the selection signals of act alone.
    struct Case
    {
        char const* what;
        std::function<void(RunList const&)> prepare;
        std::function<void(RunList const&)> act;
        QStringList expected;
    };
    // The lambdas reach the state through the fixture's member, so they work on whichever state
    // the loop below has just created.
    Case const cases[] = {
        {"selectRun of a new run on a new layout", [](RunList const&) {},
         [&](RunList const& r) { state->selectRun(r.at(0)); }, {"runSelectionChanged", "trackSelectionChanged"}},
        {"selectRun of a new run on a layout already open", [&](RunList const& r) { state->selectRun(r.at(0)); },
         [&](RunList const& r) { state->selectRun(r.at(1)); }, {"runSelectionChanged"}},
        {"selectRun of a selected run", [&](RunList const& r) { state->selectRun(r.at(0)); },
         [&](RunList const& r) { state->selectRun(r.at(0)); }, {}},
        {"selectRuns of three, one on a new layout", [&](RunList const& r) { state->selectRun(r.at(0)); },
         [&](RunList const& r) { state->selectRuns({r.at(1), r.at(2), r.at(3)}); },
         {"runSelectionChanged", "trackSelectionChanged"}},
        {"selectRuns of three on open layouts", [&](RunList const& r) { state->selectRuns({r.at(0), r.at(3)}); },
         [&](RunList const& r) { state->selectRuns({r.at(1), r.at(2), r.at(4)}); }, {"runSelectionChanged"}},
        {"deselectRun with selected laps",
         [&](RunList const& r) {
             // deselectRun first takes out the run's laps in a lap batch of its own, then the run.
             // Layout A loses its last lap and later its last run, so trackSelectionChanged comes
             // twice.
             state->selectRun(r.at(0));
             state->selectLaps({lap(r.at(0), 0), lap(r.at(0), 1)});
         },
         [&](RunList const& r) { state->deselectRun(r.at(0)); },
         {"lapSelectionChanged", "trackSelectionChanged", "runSelectionChanged", "trackSelectionChanged"}},
        {"deselectRun of a run that is not open, with a selected lap",
         [&](RunList const& r) { state->selectLap(lap(r.at(0), 0)); },
         [&](RunList const& r) { state->deselectRun(r.at(0)); }, {"lapSelectionChanged", "trackSelectionChanged"}},
        {"a second lap of one run", [&](RunList const& r) { state->selectLap(lap(r.at(0), 0)); },
         [&](RunList const& r) { state->selectLap(lap(r.at(0), 1)); }, {"lapSelectionChanged"}},
        {"deselectLap while another lap of the layout stays",
         [&](RunList const& r) { state->selectLaps({lap(r.at(0), 0), lap(r.at(1), 0)}); },
         [&](RunList const& r) { state->deselectLap(lap(r.at(0), 0)); }, {"lapSelectionChanged"}},
        {"deselectLap of a lap that is not selected", [](RunList const&) {},
         [&](RunList const& r) { state->deselectLap(lap(r.at(0), 0)); }, {}},
        {"clearLapSelection with nothing selected", [](RunList const&) {},
         [&](RunList const&) { state->clearLapSelection(); }, {}},
        {"clearLapSelection", [&](RunList const& r) { state->selectLaps({lap(r.at(0), 0), lap(r.at(3), 0)}); },
         [&](RunList const&) { state->clearLapSelection(); }, {"lapSelectionChanged", "trackSelectionChanged"}},
        {"setSelectedLaps to the same set", [&](RunList const& r) { state->selectLap(lap(r.at(0), 0)); },
         [&](RunList const& r) { state->setSelectedLaps({lap(r.at(0), 0)}); }, {}},
        {"a lap selected and deselected in one batch, with a change between", [](RunList const&) {},
         [&](RunList const& r) {
             // The two selection calls cancel out, so the batch ends without lapSelectionChanged.
             // The change made while the lap was selected is still reported.
             selectionbatch::LapBatch batch(state.get());
             state->selectLap(lap(r.at(0), 0));
             lap(r.at(0), 0)->setHidden(true);
             state->deselectLap(lap(r.at(0), 0));
         },
         {"lapChanged"}},
        {"selection signals come before the queued lap changes", [](RunList const&) {},
         [&](RunList const& r) {
             // The lap is hidden inside the batch, so its lapChanged is queued and goes out after
             // the selection signals when the batch ends with the lambda.
             selectionbatch::LapBatch batch(state.get());
             state->selectLap(lap(r.at(3), 0));
             lap(r.at(3), 0)->setHidden(true);
         },
         {"lapSelectionChanged", "trackSelectionChanged", "lapChanged"}},
        {"a run batch around deselectRun calls lets each lap batch fire",
         [&](RunList const& r) {
             // One run on each layout, so that each deselection below also takes a layout away.
             state->selectRuns({r.at(0), r.at(3)});
             state->selectLaps({lap(r.at(0), 0), lap(r.at(3), 0)});
         },
         [&](RunList const& r) {
             // A run batch holds back only the run signals. Each deselectRun still emits its lap
             // pair at once, and the two runs share one runSelectionChanged at the end.
             selectionbatch::RunBatch batch(state.get());
             state->deselectRun(r.at(0));
             state->deselectRun(r.at(3));
         },
         {"lapSelectionChanged", "trackSelectionChanged", "lapSelectionChanged", "trackSelectionChanged",
          "runSelectionChanged", "trackSelectionChanged"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // A new state per case keeps the selection and open batches of one case out of the next;
        // the store is shared, but the runs are made anew.
        state.reset(new GlobalState);
        state->setStore(store);
        RunList const runs = {makeRun({60, 61}, layoutA, 0), makeRun({62}, layoutA, 1), makeRun({63}, layoutA, 2),
                              makeRun({64}, layoutB, 3), makeRun({65}, layoutB, 4)};
        c.prepare(runs);
        // The log is replaced after prepare, so it never hears the signals of the preparation.
        log.reset(new SignalLog(state.get()));
        c.act(runs);
        EXPECT_EQ(log->selection(), c.expected);
        log.reset();
        state.reset();
    }
    // The loop ends with no state, so the fixture gets one back before its TearDown.
    state.reset(new GlobalState);
}

// One run batch and two nested lap batches are open. The first endSelectingLaps emits nothing, the
// second emits the lap signal although the run batch is still open, and the run signal waits for
// endSelectingRuns. The run has no layout, so no trackSelectionChanged appears.
TEST_F(Selection, NestedBatchesEmitAtTheOutermostEnd)
{
    RunRef const run = makeRun({60});
    state->beginSelectingRuns();
    state->beginSelectingLaps();
    state->beginSelectingLaps();
    state->selectRun(run);
    state->selectLap(lap(run, 0));
    state->endSelectingLaps();
    EXPECT_TRUE(log->selection().isEmpty());
    state->endSelectingLaps();
    EXPECT_EQ(log->selection(), QStringList{"lapSelectionChanged"});
    state->endSelectingRuns();
    EXPECT_EQ(log->selection(), (QStringList{"lapSelectionChanged", "runSelectionChanged"}));
}

// Queued changes are merged per lap and field, and a repeat moves the entry to its last place.
// Four changes become three: second hidden, first hidden, first lap type.
TEST_F(Selection, RepeatedLapChangesAreEmittedOnceAtTheirLastPlace)
{
    RunRef const run = makeRun({60, 61});
    LapRef const first = lap(run, 0);
    LapRef const second = lap(run, 1);
    state->selectLaps({first, second});
    QSignalSpy changes(state.get(), &GlobalState::lapChanged);
    {
        selectionbatch::LapBatch batch(state.get());
        first->setHidden(true);
        second->setHidden(true);
        // This repeats the first lap's HIDDEN change, which therefore moves behind that of the
        // second lap, even though the value is back where it began.
        first->setHidden(false);
        // Another field of the same lap is kept as an entry of its own and not joined to the
        // HIDDEN one.
        first->setLapType(Lap::IN_LAP);
        EXPECT_EQ(changes.count(), 0);
    }
    ASSERT_EQ(changes.count(), 3);
    EXPECT_EQ(changes.at(0).at(0).value<LapRef>(), second);
    EXPECT_EQ(changes.at(0).at(1).value<Lap::Fields>(), Lap::HIDDEN);
    EXPECT_EQ(changes.at(1).at(0).value<LapRef>(), first);
    EXPECT_EQ(changes.at(1).at(1).value<Lap::Fields>(), Lap::HIDDEN);
    EXPECT_EQ(changes.at(2).at(1).value<Lap::Fields>(), Lap::LAP_TYPE);

    // Outside a batch a change goes out at once.
    second->setHidden(false);
    EXPECT_EQ(changes.count(), 4);
}

// Qt calls slots in the order they were connected. The state connected its own handlers first, so
// a view connected later must find the caches, the stored ids, the extra cursor and the play mode
// already up to date.
TEST_F(Selection, OwnHandlersRunBeforeAView)
{
    RunRef const run = makeRun({60, 61});
    state->selectRun(run);
    state->selectLap(lap(run, 0));
    // With the one-lap list cached, a view would see the old list if the cache were not dropped
    // before it is called.
    ASSERT_EQ(state->getSelectedLaps().size(), 1); // fills the cache
    CursorPosition extra;
    extra.rawValue = 4.0;
    state->setExtraCursorPosition(extra);
    state->setPlayMode(true);

    // Guards the expectations inside the lambda: if the signal never came they would not run, and
    // the test would pass without checking anything.
    bool viewRan = false;
    QObject::connect(state.get(), &GlobalState::lapSelectionChanged, state.get(), [&] {
        viewRan = true;
        EXPECT_EQ(state->getSelectedLaps(), (QList<LapRef>{lap(run, 0), lap(run, 1)}));
        EXPECT_EQ(JyxUserSettings::getLastSelectedLapIds().size(), 2);
        EXPECT_EQ(state->getExtraCursorPosition(), CursorPosition());
        EXPECT_FALSE(state->getPlayMode());
    });
    state->selectLap(lap(run, 1));
    ASSERT_TRUE(viewRan);
    // Only the last four names matter, as the log also holds the setup. The handlers emit their
    // own signals while lapSelectionChanged is being delivered, so the log, connected after them,
    // records that one last.
    EXPECT_EQ(log->names.mid(log->names.size() - 4),
              (QStringList{"playModeChanged", "cursorPositionChanged", "extraCursorPositionChanged",
                           "lapSelectionChanged"}));
    EXPECT_EQ(JyxUserSettings::getLastSelectedRunIds(), QList<int>{run->getId()});
}

// Taking a lap out clears the extra cursor just as adding one does.
TEST_F(Selection, EveryLapSelectionChangeClearsTheExtraCursor)
{
    RunRef const run = makeRun({60, 61});
    state->selectLaps({lap(run, 0), lap(run, 1)});
    CursorPosition extra;
    extra.rawValue = 4.0;
    state->setExtraCursorPosition(extra);
    state->deselectLap(lap(run, 0));
    EXPECT_EQ(state->getExtraCursorPosition(), CursorPosition());
}

// Selecting a run without laps gives it a single out lap as long as its data, before any view
// hears of the run.
TEST_F(Selection, ARunOpenedWithoutLapsGetsOneOutLapFirst)
{
    RunRef const run = makeRun({});
    JyxReference<Channel> const channel = store->newChannel();
    channel->setType(Channel::TYPE_RPM);
    QVector<Measurement> samples;
    // Both ends are included: 91 samples, one per second from 0 to 90, which makes the run time 90
    // s.
    for (int i = 0; i <= 90; ++i)
        samples.append(Measurement(i * TD_ONE_SECOND, 1000.0 + i));
    run->newData(channel, false)->setRawValues(samples);
    // The lap's length is taken from the run time, so the checks below mean nothing unless this
    // holds.
    ASSERT_EQ(run->getRunTime(), 90 * TD_ONE_SECOND);

    bool viewRan = false;
    QObject::connect(state.get(), &GlobalState::runSelectionChanged, state.get(), [&] {
        viewRan = true;
        // Inside the lambda ASSERT leaves only the lambda, which keeps lap(run, 0) from reading an
        // empty list.
        ASSERT_EQ(run->getLapCount(), 1);
        EXPECT_EQ(lap(run, 0)->getLapType(), Lap::OUT_LAP);
        EXPECT_EQ(lap(run, 0)->getSplitTimes(), QList<qint64>{90 * TD_ONE_SECOND});
    });
    state->selectRun(run);
    EXPECT_TRUE(viewRan);
    // The lap is created but not selected.
    EXPECT_FALSE(state->isLapSelected(lap(run, 0)));
}

// A lap has a valid colour only while it is selected; deselecting gives the colour back for the
// next lap.
TEST_F(Selection, ColoursAreLentAndGivenBack)
{
    RunRef const run = makeRun({60, 61, 62});
    state->selectLaps({lap(run, 0), lap(run, 1)});
    EXPECT_TRUE(lap(run, 0)->getColor().isValid());
    EXPECT_NE(lap(run, 0)->getColor(), lap(run, 1)->getColor());
    // Colouring a lap is no lap change of its own.
    EXPECT_EQ(log->count("lapChanged"), 0);

    state->deselectLap(lap(run, 0));
    EXPECT_FALSE(lap(run, 0)->getColor().isValid());
    state->clearLapSelection();
    EXPECT_FALSE(lap(run, 1)->getColor().isValid());
    EXPECT_EQ(log->count("lapChanged"), 0);
    // Everything was given back: the first colour is handed out again.
    state->selectLap(lap(run, 2));
    // A new manager hands out its first colour first, so comparing with it avoids naming a colour
    // here.
    ColorManager fresh;
    EXPECT_EQ(lap(run, 2)->getColor(), fresh.checkoutColor());
}

// What the user sees of a selection made in one go follows the laps, not the order in which a set
// or map keyed by the laps lists them.
TEST_F(Selection, ABatchOfLapsIsColouredAndStoredInLapOrder)
{
    // Both runs start at the same time, so only the change below puts their laps in order.
    RunRef const one = makeRun({60});
    RunRef const other = makeRun({60});
    LapSet const laps{lap(one, 0), lap(other, 0)};
    // The lap that the set lists last starts first.
    QList<LapRef> const listed = laps.values();
    // The lap listed last now starts 60 s before the other, so colouring in the set's order would
    // give the two colours the wrong way round.
    listed.last()->getRun()->setStartTime(listed.first()->getRun()->getStartTime().addSecs(-60));
    state->selectLaps(laps);
    // Two checkouts from a new manager give the colours in the order the state must hand them out.
    ColorManager expected;
    EXPECT_EQ(listed.last()->getColor(), expected.checkoutColor());
    EXPECT_EQ(listed.first()->getColor(), expected.checkoutColor());

    // The stored selection lists the laps in their order too; here the first lies at the higher
    // address, where the cursor's map puts it last.
    state->clearLapSelection();
    // Where the laps lie in memory varies between runs of the program, so the pair is arranged by
    // address and the start times are set to suit it.
    auto const [first, second] = pellwick::test::higherAddressFirst(lap(one, 0), lap(other, 0));
    // The lap at the higher address now starts first, so start order and address order disagree.
    second->getRun()->setStartTime(first->getRun()->getStartTime().addSecs(60));
    state->selectLaps({second, first});
    EXPECT_EQ(JyxUserSettings::getLastSelectedLapIds(), (QList<int>{first->getId(), second->getId()}));
    // The stored run ids must follow the start times in the same way.
    state->selectRuns({second->getRun(), first->getRun()});
    EXPECT_EQ(JyxUserSettings::getLastSelectedRunIds(),
              (QList<int>{first->getRun()->getId(), second->getRun()->getId()}));
}

// Lists are grouped by layout first and sorted by start time within it: the run on B starts at
// minute 0, before both others, and still comes last.
TEST_F(Selection, QueriesAreSortedAndCached)
{
    JyxReference<TrackLayout> const a = makeLayout("A");
    JyxReference<TrackLayout> const b = makeLayout("B");
    RunRef const late = makeRun({60, 61}, a, 30);
    RunRef const early = makeRun({62}, a, 10);
    RunRef const other = makeRun({63}, b, 0);
    state->selectRuns({late, early, other});
    // The laps are passed out of order on purpose, so the sorted result cannot come from the order
    // of the call.
    state->selectLaps({lap(other, 0), lap(late, 1), lap(late, 0), lap(early, 0)});
    EXPECT_EQ(state->getSelectedRuns(), (QList<RunRef>{early, late, other}));
    EXPECT_EQ(state->getSelectedLaps(), (QList<LapRef>{lap(early, 0), lap(late, 0), lap(late, 1), lap(other, 0)}));
    EXPECT_EQ(state->getSelectedLaps(late), (QList<LapRef>{lap(late, 0), lap(late, 1)}));
    EXPECT_EQ(state->getUnsortedSelectedLaps().size(), 4);
}

// Which run changes drop the sorted caches, and what is forwarded.
TEST_F(Selection, RunChangesAreForwarded)
{
    // The second run starts ten minutes after the first; moving the first to 11:00 turns their
    // order round.
    RunRef const first = makeRun({60}, {}, 0);
    RunRef const second = makeRun({61}, {}, 10);
    state->selectRuns({first, second});
    QSignalSpy changes(state.get(), &GlobalState::runChanged);

    // forwarded is the field runChanged must carry, and dropsCaches tells whether the sorted list
    // must be built again after the change.
    struct Case
    {
        char const* what;
        QVariant value;
        Run::Fields forwarded;
        bool dropsCaches;
    };
    // Tags do not affect the order, so the cached list may stay. A message without a value does
    // not say what changed: it is forwarded as GENERAL and drops the caches.
    Case const cases[] = {
        {"tags", QVariant::fromValue(Run::TAGS), Run::TAGS, false},
        {"start time", QVariant::fromValue(Run::START_TIME), Run::START_TIME, true},
        {"track layout", QVariant::fromValue(Run::TRACK_LAYOUT), Run::TRACK_LAYOUT, true},
        {"no value", QVariant(), Run::GENERAL, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Move the first run after the second without telling the state.
        first->setStartTime(QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
        // Drops what the previous case left cached; the next line then fills the cache with the
        // order first, second.
        state->objectChanged(first, QVariant::fromValue(Run::START_TIME));
        ASSERT_EQ(state->getSelectedRuns(), (QList<RunRef>{first, second}));
        // While the state is not a monitor of the run, the new start time does not reach it and
        // the cached order becomes outdated unnoticed.
        first->removeMonitor(static_cast<ChangeMonitor*>(state.get()));
        first->setStartTime(QDateTime(QDate(2024, 5, 1), QTime(11, 0), Qt::UTC));
        first->addMonitor(state.get());

        // The steps above emitted runChanged as well, so only the message under test is counted.
        changes.clear();
        state->objectChanged(first, c.value);
        ASSERT_EQ(changes.count(), 1);
        EXPECT_EQ(changes.at(0).at(1).value<Run::Fields>(), c.forwarded);
        // The first run now starts later. If it is still in front, the old cached list was used;
        // if the second is, the list was sorted again.
        EXPECT_EQ(state->getSelectedRuns().first(), c.dropsCaches ? second : first);
    }
}

// Removing a selected lap or run takes it out of the selection, and the removal is not also
// reported as a lapChanged.
TEST_F(Selection, RemovedRunsAndLapsAreDeselectedWithoutChangeSignals)
{
    RunRef const run = makeRun({60, 61});
    // The laps are held here so they can still be asked about after they and their run are
    // removed.
    LapList const laps = run->getLaps();
    state->selectRun(run);
    state->selectLaps({laps.at(0), laps.at(1)});
    log->clear();
    laps.at(1)->remove();
    EXPECT_FALSE(state->isLapSelected(laps.at(1)));
    EXPECT_EQ(log->count("lapSelectionChanged"), 1);
    EXPECT_EQ(log->count("lapChanged"), 0);

    log->clear();
    run->remove();
    EXPECT_FALSE(state->isRunSelected(run));
    EXPECT_FALSE(state->isLapSelected(laps.at(0)));
    // Removing the run takes its remaining selected lap along: the lap signal comes first, then
    // the run's.
    EXPECT_EQ(log->selection(), (QStringList{"lapSelectionChanged", "runSelectionChanged"}));
}

// The notes change is the counterpart: it shows that it is the VIDEOS field that ends play mode,
// not just any run change.
TEST_F(Selection, AVideoChangeEndsPlayMode)
{
    RunRef const run = makeRun({60});
    state->selectRun(run);
    state->setPlayMode(true);
    state->objectChanged(run, QVariant::fromValue(Run::NOTES));
    EXPECT_TRUE(state->getPlayMode());
    state->objectChanged(run, QVariant::fromValue(Run::VIDEOS));
    EXPECT_FALSE(state->getPlayMode());
}

TEST_F(Selection, StoreChangesAreForwarded)
{
    QSignalSpy changes(state.get(), &GlobalState::storeChanged);
    state->objectChanged(JyxReference<JyxMonitorableObject>(store));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<StoreRef>(), StoreRef(store));
}

// ---- deletion ----

struct Deletion : StateFixture
{
    int asked = 0;
    bool answer = true;
    RunList runs;

    void SetUp() override
    {
        StateFixture::SetUp();
        // Takes the place of the question to the user, so no dialog waits for a click. It counts
        // how often it was asked and checks that the number of runs is passed on.
        StatePrompts::setDeleteQuestion([this](int count) {
            ++asked;
            EXPECT_EQ(count, runs.size());
            return answer;
        });
        // The runs start a minute apart, so their order is fixed.
        for (int i = 0; i < 5; ++i)
            runs.append(makeRun({60.0 + i}, {}, i));
        state->selectRuns(RunSet(runs.begin(), runs.end()));
        for (RunRef const& run : runs)
            state->selectLap(lap(run, 0));
        // Drops the signals of the setup, so a test counts only what the deletion emits.
        log->clear();
    }
    int removedCount() const
    {
        // The list keeps a reference to each run, so removed ones can still be counted.
        return int(std::count_if(runs.begin(), runs.end(), [](RunRef const& run) { return run->isRemoved(); }));
    }
};

// Cancels the progress dialog when the given number of runs were removed.
class CancelAfter : public ChangeMonitor
{
public:
    // The dialog is only borrowed and has to outlive the monitor.
    CancelAfter(QProgressDialog* dialog, int count)
        : m_dialog(dialog)
        , m_left(count)
    {
    }
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
    {
        // The counter goes down only for removals, as the second condition is not evaluated for
        // other fields. It meets 0 once, so cancel is called a single time.
        if (Run::toField(value) == Run::REMOVED && --m_left == 0)
            m_dialog->cancel();
    }

private:
    QProgressDialog* m_dialog;
    int m_left;
};

// With nothing to delete, the question is not even put.
TEST_F(Deletion, EmptySetAsksNothing)
{
    state->deleteRuns(RunSet(), nullptr);
    EXPECT_EQ(asked, 0);
}

// The question comes before any change, so after a no the runs, the selection and the log are as
// they were.
TEST_F(Deletion, DecliningChangesNothing)
{
    answer = false;
    state->deleteRuns(RunSet(runs.begin(), runs.end()), nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(removedCount(), 0);
    EXPECT_EQ(state->getSelectedRuns().size(), 5);
    EXPECT_TRUE(log->names.isEmpty());
}

TEST_F(Deletion, CancellingKeepsWhatWasRemovedAndSignalsOnce)
{
    // The runs start in the reverse of the order in which the set lists them.
    RunSet const set(runs.begin(), runs.end());
    QList<RunRef> const listed = set.values();
    // Read before the loop, because its first pass already moves this run.
    QDateTime const start = listed.first()->getStartTime();
    for (int i = 0; i < listed.size(); ++i)
        listed.at(i)->setStartTime(start.addSecs(60 * (listed.size() - i)));
    // Moving the start times of selected runs is reported too, and that is not part of the
    // deletion.
    log->clear();
    QProgressDialog progress;
    CancelAfter cancel(&progress, 2);
    for (RunRef const& run : runs)
        run->addMonitor(&cancel);
    // The second removal cancels the dialog, and the deletion stops there: two runs are gone and
    // three stay selected.
    state->deleteRuns(set, &progress);
    EXPECT_EQ(removedCount(), 2);
    // The runs go in their order: the two that start first.
    EXPECT_TRUE(listed.at(4)->isRemoved());
    // The start offsets run from 300 s for entry 0 down to 60 s for entry 4, so entry 4 goes first
    // and entry 3 second.
    EXPECT_TRUE(listed.at(3)->isRemoved());
    EXPECT_EQ(state->getSelectedRuns().size(), 3);
    // One run batch covers the whole deletion, while each removed run reports its own lap at once.
    EXPECT_EQ(log->count("runSelectionChanged"), 1);
    EXPECT_EQ(log->count("lapSelectionChanged"), 2);
}

TEST_F(Deletion, DeletesEverythingAndReportsProgress)
{
    QProgressDialog progress;
    state->deleteRuns(RunSet(runs.begin(), runs.end()), &progress);
    EXPECT_EQ(removedCount(), 5);
    // The dialog's range is set to the number of runs to delete.
    EXPECT_EQ(progress.maximum(), 5);
    EXPECT_TRUE(state->getSelectedRuns().isEmpty());
    EXPECT_TRUE(state->getSelectedLaps().isEmpty());
    // The run signal closes the deletion, after all the lap signals.
    EXPECT_EQ(log->selection().mid(log->selection().size() - 1), RUN_SEL);
}

// A view that throws in the middle of a deletion must not leave a batch open, or the state would
// hold back its selection signals from then on.
TEST_F(Deletion, AnErrorLeavesNoBatchOpen)
{
    int failures = 1;
    QMetaObject::Connection const failing =
        QObject::connect(state.get(), &GlobalState::lapSelectionChanged, state.get(), [&] {
            // Only the first call throws: failures is 1 then, and 0 or less afterwards.
            if (failures-- > 0)
                throw StoreException(QStringLiteral("Attempted to use a closed store"));
        });
    EXPECT_THROW(state->deleteRuns(RunSet(runs.begin(), runs.end()), nullptr), StoreException);
    // The throwing view is taken off, so the checks below see the state alone.
    QObject::disconnect(failing);

    log->clear();
    state->selectRun(makeRun({70}));
    // With a run batch still open, this selection would emit nothing.
    EXPECT_EQ(log->selection(), RUN_SEL);
    log->clear();
    RunRef const fresh = makeRun({71});
    state->selectLap(lap(fresh, 0));
    state->deselectLap(lap(fresh, 0));
    // In a lap batch left open, selecting and deselecting the same lap would cancel out; two
    // signals show that each call stood alone.
    EXPECT_EQ(log->count("lapSelectionChanged"), 2);
}

} // namespace

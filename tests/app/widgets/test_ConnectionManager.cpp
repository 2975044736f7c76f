// Switchable connections: nesting of the switched-off levels, no duplicate connections, and a
// window's own updates that do not reach its slots.

#include "widgets/ConnectionManager.h"
#include "widgets/JyxWidget.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QObject>
#include <QTest>

#include <functional>

namespace {

// Checks recorded signal-slot connections that are switched on and off with a nesting depth. A
// test object serves as both sender and receiver and counts its slot calls, which shows how many
// connections are live. The parameterised suite runs tables of steps on one manager and compares
// depth and call count after each step. Connections are live at depth 0, disconnecting adds a
// level, and connecting takes one away but stops at 0. The last test applies the same pairing to a
// window and a real check box.
class Pinger : public QObject
{
    Q_OBJECT
public:
    int hits = 0;
signals:
    void ping();
public slots:
    void hit() { ++hits; }
};

// The number of slot calls one emission of `ping` makes.
int callsPerPing(Pinger& pinger)
{
    // Reset for each emission, so the result does not include earlier steps. The slots must run
    // within the emit, since the count is read straight after it.
    pinger.hits = 0;
    emit pinger.ping();
    return pinger.hits;
}

struct Step
{
    char const* name;
    std::function<void(ConnectionManager&, Pinger&)> run;
    // Depth once the step has run; 0 means switched on.
    int expectedDepth;
    // Slot calls from one ping after the step; a connection recorded twice counts as 2.
    int expectedCalls;
};

void addPing(ConnectionManager& m, Pinger& p)
{
    m.addSignal(&p, SIGNAL(ping()), &p, SLOT(hit()));
}

struct SequenceCase
{
    // Also becomes the test name suffix, so it must be unique in the suite and made of letters,
    // digits or underscores.
    char const* name;
    std::vector<Step> steps;
};

// GoogleTest finds this overload by argument lookup and prints the case name in place of raw
// bytes.
void PrintTo(SequenceCase const& c, std::ostream* os)
{
    *os << c.name;
}

class ConnectionManagerSequence : public ::testing::TestWithParam<SequenceCase>
{
};

TEST_P(ConnectionManagerSequence, DepthAndLiveConnectionsFollowEachStep)
{
    ConnectionManager manager;
    Pinger pinger;
    EXPECT_EQ(manager.depth(), 1) << "a new manager starts switched off";
    // Manager and pinger live through the whole sequence, so each expectation depends on all the
    // steps before it.
    for (Step const& step : GetParam().steps) {
        step.run(manager, pinger);
        EXPECT_EQ(manager.depth(), step.expectedDepth) << step.name;
        EXPECT_EQ(callsPerPing(pinger), step.expectedCalls) << step.name;
    }
}

auto const add = [](ConnectionManager& m, Pinger& p) { addPing(m, p); };
auto const on = [](ConnectionManager& m, Pinger&) { m.connectSignals(); };
auto const off = [](ConnectionManager& m, Pinger&) { m.disconnectSignals(); };
auto const clear = [](ConnectionManager& m, Pinger&) { m.clearSignals(); };

// In TwoDisconnectsOneConnectStayOff the depth runs 1, 0, 1, 2, 1, 0, and pings arrive only at the
// two zeros. ClearWhenOffKeepsDepth ends at depth 0 with no calls, because clearing forgot the
// record but kept both levels.
INSTANTIATE_TEST_SUITE_P(
    Steps, ConnectionManagerSequence,
    ::testing::Values(
        SequenceCase{"RecordedBeforeFirstConnect",
                     {{"add", add, 1, 0}, {"first connect", on, 0, 1}}},
        SequenceCase{"TwoDisconnectsOneConnectStayOff",
                     {{"add", add, 1, 0},
                      {"connect", on, 0, 1},
                      {"off", off, 1, 0},
                      {"off again", off, 2, 0},
                      {"one connect", on, 1, 0},
                      {"second connect", on, 0, 1}}},
        SequenceCase{"ConnectWhenLiveAddsNoDuplicate",
                     {{"add", add, 1, 0}, {"connect", on, 0, 1}, {"connect again", on, 0, 1}, {"and again", on, 0, 1}}},
        SequenceCase{"ClearWhenLiveForgetsAndLeavesDepthOne",
                     {{"add", add, 1, 0},
                      {"connect", on, 0, 1},
                      {"clear", clear, 1, 0},
                      {"record anew", add, 1, 0},
                      {"connect", on, 0, 1}}},
        SequenceCase{"ClearWhenOffKeepsDepth",
                     {{"add", add, 1, 0},
                      {"connect", on, 0, 1},
                      {"off", off, 1, 0},
                      {"off", off, 2, 0},
                      {"clear", clear, 2, 0},
                      {"connect", on, 1, 0},
                      {"connect", on, 0, 0}}},
        SequenceCase{"SameConnectionTwiceIsConnectedTwice",
                     {{"add", add, 1, 0},
                      {"add same", add, 1, 0},
                      {"connect", on, 0, 2},
                      {"off removes both", off, 1, 0},
                      {"on makes both", on, 0, 2}}},
        SequenceCase{"RecordedWhileLiveConnectsAtOnce", {{"connect", on, 0, 0}, {"add", add, 0, 1}}}),
    [](::testing::TestParamInfo<SequenceCase> const& info) { return info.param.name; });

TEST(ConnectionManager, ProgrammaticChangeBetweenThePairReachesNoSlot)
{
    JyxWidget window;
    auto* box = new QCheckBox(&window);
    box->resize(40, 20);
    Pinger pinger;
    // The slot may take fewer arguments than the signal sends, so the bool is dropped.
    window.addSignal(box, SIGNAL(toggled(bool)), &pinger, SLOT(hit()));
    window.connectSignals();

    window.disconnectSignals();
    window.disconnectSignals(); // a nested update routine
    box->setChecked(true);
    // Undoes just the inner of the two disconnects, so the next change must still go unnoticed.
    window.connectSignals();
    // Also returns the box to unchecked, so that the click below turns it on.
    box->setChecked(false);
    window.connectSignals();
    EXPECT_EQ(pinger.hits, 0);

    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(pinger.hits, 1) << "the user's change after the pair reaches the slot";
}

} // namespace

#include "test_ConnectionManager.moc"

// A run's laps: best, rolling-best and theoretical laps, lap lookups and numbers, lap starts and
// their cache, lap creation and pre-rounded times.

#include "support_RunDataFixture.h"

#include <gtest/gtest.h>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace run_laps_test {

using namespace rundata;

namespace {

// Laps are built from lists of split times in nanoseconds, and the run is then asked for its best
// laps, lap numbers and lap positions. A lap's start is the sum of the lap times before it, so
// changing, adding or removing a lap moves the laps behind it. Where only the ranking matters, the
// tests use small bare numbers in place of seconds. Best-lap results depend on the hidden flag,
// the lap type and the number of splits, which the tests change after the laps are made.
qint64 const S = TD_ONE_SECOND;

struct RunLaps : ::testing::Test
{
    JyxReference<TestStore> store{new TestStore};
    RunRef run = store->newRun();
};

TEST_F(RunLaps, RollingAndTheoreticalBest)
{
    addLaps(run, {{10, 10, 10}, {10, 9, 10}, {8, 10, 10}});
    // The window is three sectors in a row and may cross a lap boundary: 9 and 10 from lap 1, then
    // 8 from lap 2, 27 in all. The result is listed by sector number, not in driving order, so the
    // last sector driven comes first.
    EXPECT_EQ(run->getBestRollingLap(false), (QList<LapSplitIndex>{{2, 0}, {1, 1}, {1, 2}}));
    // The theoretical lap takes the smallest time of each sector, whichever lap it comes from.
    EXPECT_EQ(run->getBestTheoreticalLap(false, false), (QList<qint64>{8, 9, 10}));

    // Before the third lap the best window was sectors 0, 1 of lap 1 and sector 2 of lap 0.
    JyxReference<TestStore> other(new TestStore);
    RunRef twoLaps = other->newRun();
    addLaps(twoLaps, {{10, 10, 10}, {10, 9, 10}});
    // Lap 1 on its own also adds up to 29, so this is a tie and the earlier window is kept.
    EXPECT_EQ(twoLaps->getBestRollingLap(false), (QList<LapSplitIndex>{{1, 0}, {1, 1}, {0, 2}}));
}

TEST_F(RunLaps, LeftOutOrShortLapBreaksTheRollingWindow)
{
    // Without the break, sectors 1 and 2 of lap 0 with sector 0 of lap 2 would win (3).
    LapList const laps = addLaps(run, {{10, 1, 1}, {5, 5, 5}, {1, 10, 10}});
    laps.at(1)->setHidden(true);
    // Without lap 1 only whole laps are left as windows: lap 0 takes 12 and lap 2 takes 21.
    EXPECT_EQ(run->getBestRollingLap(false), (QList<LapSplitIndex>{{0, 0}, {0, 1}, {0, 2}}));
    // With hidden laps included the window may run on into lap 1: 1 + 1 + 5 = 7.
    EXPECT_EQ(run->getBestRollingLap(true), (QList<LapSplitIndex>{{1, 0}, {0, 1}, {0, 2}}));

    // The lap is shown again first, so that its missing third split is the only reason left for
    // the break.
    laps.at(1)->setHidden(false);
    laps.at(1)->setSplitTimes({5, 5});
    EXPECT_EQ(run->getBestRollingLap(false), (QList<LapSplitIndex>{{0, 0}, {0, 1}, {0, 2}}));
}

TEST_F(RunLaps, TheoreticalBestPreRoundsAndTakesTheLongestLap)
{
    addLaps(run, {{12345500000, 2 * S}, {12345499999, 3 * S, 4 * S}});
    // Rounding comes before the comparison: 12345.5 ms becomes 12346 ms and 12345.499999 ms
    // becomes 12345 ms. The third sector exists only in the second lap, so its 4 s is taken as it
    // is.
    EXPECT_EQ(run->getBestTheoreticalLap(true, false), (QList<qint64>{12345000000, 2 * S, 4 * S}));
    EXPECT_EQ(run->getBestTheoreticalLap(false, false), (QList<qint64>{12345499999, 2 * S, 4 * S}));
}

TEST_F(RunLaps, AllHiddenGivesNeutralResults)
{
    LapList const laps = addLaps(run, {{30 * S}, {20 * S}, {25 * S}});
    for (JyxReference<Lap> const& lap : laps)
        lap->setHidden(true);
    EXPECT_FALSE(run->getBestLap(false));
    // With no lap to rank the times are -1, which cannot be confused with a lap of zero length.
    EXPECT_EQ(run->getBestTime(), -1);
    EXPECT_EQ(run->getBestPreRoundedTime(), -1);
    EXPECT_EQ(run->getSplitCount(false), 0);
    EXPECT_TRUE(run->getBestRollingLap(false).isEmpty());
    EXPECT_TRUE(run->getBestTheoreticalLap(false, false).isEmpty());
    EXPECT_TRUE(run->getBestTheoreticalLap(true, false).isEmpty());
    EXPECT_EQ(run->getBestLap(true), laps.at(1));
}

TEST_F(RunLaps, EqualTimesKeepTheEarlierLap)
{
    LapList const laps = addLaps(run, {{30 * S}, {20 * S}, {20 * S}});
    EXPECT_EQ(run->getBestLap(false), laps.at(1));
}

TEST_F(RunLaps, OutInAndEmptyLapsDoNotHideTheRealLaps)
{
    LapList const laps = addLaps(run, {{5 * S}, {}, {30 * S}, {31 * S}, {8 * S}});
    laps.at(0)->setLapType(Lap::OUT_LAP);
    laps.at(4)->setLapType(Lap::IN_LAP);
    // The out lap of 5 s and the in lap of 8 s are shorter, and the empty lap is shorter still,
    // yet the 30 s lap wins: the kind of lap is ranked before its time.
    EXPECT_EQ(run->getBestLap(false), laps.at(2));
    EXPECT_EQ(run->getBestTime(), 30 * S);

    // Without a real lap, an out or in lap of some length is still better than nothing.
    RunRef pitOnly = store->newRun();
    LapList const pit = addLaps(pitOnly, {{}, {40 * S}, {35 * S}});
    pit.at(1)->setLapType(Lap::OUT_LAP);
    pit.at(2)->setLapType(Lap::IN_LAP);
    EXPECT_EQ(pitOnly->getBestLap(false), pit.at(2));

    // Laps selected across runs rank the same way.
    EXPECT_EQ(LapList({laps.at(0), laps.at(1), pit.at(2), laps.at(3)}).getBestLap(), laps.at(3));
    EXPECT_EQ(LapList({laps.at(1), pit.at(2), laps.at(4)}).getBestLap(), laps.at(4));
    // A null entry is skipped, and an empty lap is still returned when the list has nothing
    // better.
    EXPECT_EQ(LapList({JyxReference<Lap>(), laps.at(1)}).getBestLap(), laps.at(1));
}

TEST_F(RunLaps, LapNumbersLookupsAndNewLaps)
{
    LapList const laps = addLaps(run, {{10 * S}, {10 * S}, {10 * S}, {10 * S}});
    laps.at(0)->setLapType(Lap::OUT_LAP);
    laps.at(1)->setLapType(Lap::OUT_LAP);
    laps.at(3)->setLapType(Lap::IN_LAP);
    QList<int> numbers;
    for (JyxReference<Lap> const& lap : laps)
        numbers.append(lap->getLapNumberInRun());
    // Numbering is fixed by the last leading out lap, which gets 0. An out lap before it counts
    // down to -1, and the in lap simply continues the count.
    EXPECT_EQ(numbers, (QList<int>{-1, 0, 1, 2}));
    EXPECT_EQ(run->getLapNumber(laps.at(2)), 1);
    // The run's own numbering gives 0 for the first lap, where the lap itself answers -1.
    EXPECT_EQ(run->getLapNumber(laps.at(0)), 0);

    // The cast selects the lookup by time. A lap includes its start and excludes its end, so 10 s
    // already belongs to the second lap and 40 s to none.
    EXPECT_EQ(run->getLapAt(qint64(0)), laps.at(0));
    EXPECT_EQ(run->getLapAt(10 * S - 1), laps.at(0));
    EXPECT_EQ(run->getLapAt(10 * S), laps.at(1));
    EXPECT_FALSE(run->getLapAt(40 * S));
    EXPECT_FALSE(run->getLapAt(-1));
    // A plain int is taken as a lap index, and 4 is past the last of four laps. As a time, 4 ns
    // would lie in the first lap.
    EXPECT_FALSE(run->getLapAt(4));

    try {
        run->newFirstLap();
        FAIL() << "a first lap was made on a run with laps";
    } catch (StoreException const& e) {
        // The message is compared so that a store failure of another kind does not pass for the
        // refusal.
        EXPECT_EQ(e.getMessage(), QStringLiteral("Can't create first lap on non-empty run"));
    }
    EXPECT_EQ(run->getLapCount(), 4);
}

TEST_F(RunLaps, LapStartsFollowAddedAndRemovedLaps)
{
    LapList const laps = addLaps(run, {{10 * S}, {20 * S}, {30 * S}});
    // Reading the starts first fills the cache, so the checks after the removal would show an
    // entry that was not renewed.
    EXPECT_EQ(laps.at(2)->getLapStartInRun(), 30 * S);
    EXPECT_EQ(laps.at(2)->getLapEndInRun(), 60 * S);

    laps.at(1)->remove();
    EXPECT_EQ(laps.at(2)->getLapStartInRun(), 10 * S);
    EXPECT_EQ(run->getLapStartInRun(laps.at(1)), TD_INVALID);
    EXPECT_EQ(run->getLapEndInRun(laps.at(1)), TD_INVALID);

    JyxReference<Lap> const added = run->newLap();
    added->setSplitTimes({5 * S});
    EXPECT_EQ(added->getLapStartInRun(), 40 * S);
    // Lengthening the first lap by 5 s moves the last one from 40 s to 45 s, although neither that
    // lap nor the lap list was changed.
    laps.at(0)->setSplitTimes({15 * S});
    EXPECT_EQ(added->getLapStartInRun(), 45 * S);
    EXPECT_EQ(run->getLapAt(44 * S), laps.at(2));
}

TEST(LapTimes, PreRounding)
{
    JyxReference<TestStore> store(new TestStore);
    RunRef run = store->newRun();
    LapList const laps = addLaps(run, {{12345500000, 12345499999}, {}, {400000, 300000}});
    EXPECT_EQ(laps.at(0)->getPreRoundedSplitTimes(TD_ONE_MSECOND), (QList<qint64>{12346000000, 12345000000}));
    EXPECT_EQ(laps.at(0)->getPreRoundedSplitTimes(0), (QList<qint64>{12345500000, 12345499999}));
    // The lap time is the sum of the rounded splits: 12346 ms + 12345 ms = 24691 ms.
    EXPECT_EQ(laps.at(0)->getPreRoundedLapTime(TD_ONE_MSECOND), 24691000000);
    EXPECT_EQ(laps.at(1)->getPreRoundedLapTime(TD_ONE_MSECOND), 0);
    // Every split rounds to 0: the unrounded lap time.
    EXPECT_EQ(laps.at(2)->getPreRoundedLapTime(TD_ONE_MSECOND), 700000);
}

TEST(LapTimes, SplitEditingAndStartTimes)
{
    JyxReference<TestStore> store(new TestStore);
    RunRef run = store->newRun();
    QDateTime const start(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    run->setStartTime(start);
    LapList const laps = addLaps(run, {{1000, 2000}, {}, {1500000, 2}});
    laps.at(0)->appendSplitTime(500);
    laps.at(1)->appendSplitTime(500);
    // Appending lengthens the last split, 2000 + 500, and does not add a third. Only a lap without
    // splits gets a new one.
    EXPECT_EQ(laps.at(0)->getSplitTimes(), (QList<qint64>{1000, 2500}));
    EXPECT_EQ(laps.at(1)->getSplitTimes(), (QList<qint64>{500}));
    // The value lies 1 ns below 3 ms. Truncating each lap separately would give 0 + 2 ms, while
    // the sum of 3003499 ns gives 3 ms, so truncation has to come after adding.
    laps.at(1)->setSplitTimes({2 * TD_ONE_MSECOND + 999999});
    EXPECT_EQ(laps.at(0)->getStartTime(), start);
    // 3500 ns + 2.999999 ms, truncated to whole milliseconds.
    EXPECT_EQ(laps.at(2)->getStartTime(), start.addMSecs(3));
}

} // namespace

} // namespace run_laps_test

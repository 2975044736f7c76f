// Repairs of split lists: a missed split put back (at the distance the other laps needed, or
// halfway), and sectors merged with their neighbours, across lap boundaries.

#include "model/entities/Lap.h"
#include "model/storage/MemoryStore.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "support_SyntheticTrace.h"

#include <gtest/gtest.h>

#include <cmath>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace missed_splits_test {

namespace {

constexpr double NS = double(TD_ONE_SECOND);

QList<qint64> seconds(std::initializer_list<double> values)
{
    QList<qint64> result;
    for (double v : values)
        result.append(qint64(std::llround(v * NS)));
    return result;
}

// A run with one lap per split list (seconds), optionally with a GPS distance of 10 m/s.
RunRef makeRun(JyxReference<Store> const& store, QList<QList<qint64>> const& splits, bool withDistance = false)
{
    RunRef const run = store->newRun();
    LapList const laps = run->newLaps(splits.size());
    qint64 total = 0;
    for (int i = 0; i < splits.size(); ++i) {
        laps.at(i)->setSplitTimes(splits.at(i));
        total += laps.at(i)->getLapTime();
    }
    if (withDistance) {
        QVector<Measurement> distance;
        for (qint64 t = 0; t <= total + TD_ONE_SECOND; t += TD_ONE_SECOND / 10)
            distance.append(Measurement(t, 10.0 * double(t) / NS));
        pellwick::test::addSeries(run, Channel::TYPE_GPS_DISTANCE, distance);
    }
    return run;
}

QList<QList<qint64>> splitLists(RunRef const& run)
{
    QList<QList<qint64>> lists;
    for (JyxReference<Lap> const& lap : run->getLaps())
        lists.append(lap->getSplitTimes());
    return lists;
}

QString const MODIFIED = QStringLiteral("splits modified");

} // namespace

TEST(MissedSplit, TheRemainderOfTheSplitSectorMovesEveryLaterEntryOnePlaceOn)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = makeRun(store, {seconds({10, 30, 12}), seconds({11, 10, 12})});
    LapList const laps = run->getLaps();
    laps.at(1)->setLapType(Lap::IN_LAP);

    laps.at(0)->addMissedSplit(1, seconds({18}).first());
    EXPECT_EQ(splitLists(run), (QList<QList<qint64>>{seconds({10, 18, 12}), seconds({12, 11, 10}), seconds({12})}));
    EXPECT_TRUE(laps.at(0)->isHidden());
    EXPECT_TRUE(laps.at(0)->getTags().contains(MODIFIED));
    EXPECT_EQ(laps.at(1)->getLapType(), Lap::NORMAL_LAP);
    JyxReference<Lap> const extra = run->getLastLap();
    EXPECT_TRUE(extra->isHidden());
    EXPECT_EQ(extra->getLapType(), Lap::IN_LAP);
    EXPECT_FALSE(extra->isFullLap());
    EXPECT_TRUE(extra->getTags().contains(QStringLiteral("Extra Lap")));
}

TEST(MissedSplit, ASplitInTheLastSectorOfTheLastLapOpensAHiddenInLap)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = makeRun(store, {seconds({10, 10, 10}), seconds({11, 12, 30})});
    JyxReference<Lap> const last = run->getLastLap();
    last->setLapType(Lap::IN_LAP);
    last->addMissedSplit(2, seconds({13}).first());
    EXPECT_EQ(splitLists(run), (QList<QList<qint64>>{seconds({10, 10, 10}), seconds({11, 12, 13}), seconds({17})}));
    EXPECT_EQ(last->getLapType(), Lap::NORMAL_LAP);
    EXPECT_TRUE(last->isFullLap());
    EXPECT_EQ(run->getLastLap()->getLapType(), Lap::IN_LAP);
    EXPECT_TRUE(run->getLastLap()->isHidden());
}

TEST(MissedSplit, NothingShiftedOutOfTheRunAddsNoLap)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = makeRun(store, {seconds({10, 30, 12}), seconds({11, 10})});
    run->getFirstLap()->addMissedSplit(1, seconds({18}).first());
    EXPECT_EQ(splitLists(run), (QList<QList<qint64>>{seconds({10, 18, 12}), seconds({12, 11, 10})}));

    // A zero split at the start: every entry moves on, and the trailing zero goes.
    RunRef const other = makeRun(store, {seconds({10, 20, 0})});
    other->getFirstLap()->addMissedSplit(0, 0);
    EXPECT_EQ(splitLists(other), (QList<QList<qint64>>{seconds({0, 10, 20})}));
}

TEST(MergeSector, MergingRightPullsEveryLaterEntryOnePlaceBack)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = makeRun(store, {seconds({10, 8, 12}), seconds({11, 10, 12})});
    JyxReference<Lap> const first = run->getFirstLap();
    first->mergeSectorRight(1);
    EXPECT_EQ(splitLists(run), (QList<QList<qint64>>{seconds({10, 20, 11}), seconds({10, 12})}));
    EXPECT_TRUE(first->isHidden());
    EXPECT_TRUE(first->getTags().contains(MODIFIED));

    // Out of range: nothing at all.
    first->mergeSectorRight(3);
    EXPECT_EQ(splitLists(run), (QList<QList<qint64>>{seconds({10, 20, 11}), seconds({10, 12})}));
}

TEST(MergeSector, AnEmptiedInLapHandsItsRoleToTheLapBefore)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = makeRun(store, {seconds({10, 8, 12}), seconds({5})});
    JyxReference<Lap> const first = run->getFirstLap();
    JyxReference<Lap> const inLap = run->getLastLap();
    inLap->setLapType(Lap::IN_LAP);
    run->mergeSectorRight(first, 2);
    EXPECT_EQ(splitLists(run), (QList<QList<qint64>>{seconds({10, 8, 17})}));
    EXPECT_TRUE(inLap->isRemoved());
    EXPECT_EQ(first->getLapType(), Lap::IN_LAP);
    EXPECT_TRUE(first->isHidden());

    // An out lap's last sector absorbs the first sector of the lap after it.
    RunRef const other = makeRun(store, {seconds({0, 0, 4}), seconds({10, 8, 12})});
    JyxReference<Lap> const outLap = other->getFirstLap();
    outLap->setLapType(Lap::OUT_LAP);
    JyxReference<Lap> const second = other->getLastLap();
    second->mergeSectorLeft(0);
    EXPECT_EQ(splitLists(other), (QList<QList<qint64>>{seconds({0, 0, 14}), seconds({8, 12})}));
    EXPECT_EQ(outLap->getLapType(), Lap::OUT_LAP);
    EXPECT_TRUE(second->isHidden());

    // An entry that is not among the run's sectors changes nothing.
    pullSplit(second, 5);
    EXPECT_EQ(splitLists(other), (QList<QList<qint64>>{seconds({0, 0, 14}), seconds({8, 12})}));
}

TEST(MergeSector, MergingLeftOfTheFirstSectorUsesThePreviousLapOrDoesNothing)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = makeRun(store, {seconds({10, 8, 12}), seconds({11, 10, 12})});
    JyxReference<Lap> const first = run->getFirstLap();
    first->mergeSectorLeft(0);
    EXPECT_EQ(splitLists(run), (QList<QList<qint64>>{seconds({10, 8, 12}), seconds({11, 10, 12})}));
    EXPECT_FALSE(first->isHidden());
    EXPECT_TRUE(first->getTags().isEmpty());

    JyxReference<Lap> const second = run->getLastLap();
    second->mergeSectorLeft(0);
    EXPECT_EQ(splitLists(run), (QList<QList<qint64>>{seconds({10, 8, 23}), seconds({10, 12})}));
    EXPECT_TRUE(second->isHidden());
    EXPECT_TRUE(second->getTags().contains(MODIFIED));
    EXPECT_FALSE(first->isHidden());

    second->mergeSectorLeft(1);
    EXPECT_EQ(splitLists(run), (QList<QList<qint64>>{seconds({10, 8, 23}), seconds({22})}));
}

TEST(MissedSplitTime, TheTypicalDistanceIsTheMeanOfTheGroupOfTheFirstOtherLap)
{
    JyxReference<Store> const store(new MemoryStore);
    // Distances through sector 0 (10 m/s): 402, 400, 401 and 520 m; the lap to repair missed the
    // split and holds two sectors in its first.
    RunRef const run = makeRun(store,
        {seconds({40.2, 20}), seconds({40.0, 20}), seconds({40.1, 20}), seconds({52.0, 20}), seconds({60.0, 20})},
        true);
    JyxReference<Lap> const lap = run->getLastLap();
    QPair<int, qint64> const found = run->findMissedSplitTime(lap, 0);
    EXPECT_EQ(found.first, 0);
    EXPECT_NEAR(found.second / NS, 40.1, 0.001);

    // Hidden laps do not count: without the first lap the group {400, 401} gives 400.5 m.
    run->getFirstLap()->setHidden(true);
    EXPECT_NEAR(run->findMissedSplitTime(lap, 0).second / NS, 40.05, 0.001);

    run->addMissedSplit(lap, 0);
    QList<qint64> const splits = lap->getSplitTimes();
    ASSERT_EQ(splits.size(), 2);
    EXPECT_NEAR(splits.at(0) / NS, 40.05, 0.001);
    EXPECT_NEAR(splits.at(1) / NS, 19.95, 0.001);
}

TEST(MissedSplitTime, OffsetsTooNearASectorEndAreRejectedAndTheFallbacksApply)
{
    JyxReference<Store> const store(new MemoryStore);
    // The other laps reach the end of sector 0 at 10 s, 0.9 s into this lap's second sector.
    RunRef const run = makeRun(store, {seconds({10, 20}), seconds({10, 20}), seconds({9.1, 30})}, true);
    JyxReference<Lap> const lap = run->getLastLap();
    EXPECT_EQ(run->findMissedSplitTime(lap, 0), qMakePair(0, qint64(0)));
    // The fallback: halfway along the sector's distance.
    run->addMissedSplit(lap, 0);
    QList<qint64> const splits = lap->getSplitTimes();
    ASSERT_EQ(splits.size(), 2);
    EXPECT_NEAR(splits.at(0) / NS, 4.55, 0.001);
    EXPECT_NEAR(splits.at(1) / NS, 4.55, 0.001);

    // Without a distance: halfway in time; and a 0 entry gives its own index.
    RunRef const plain = makeRun(store, {seconds({10, 0, 20}), seconds({30, 20})});
    JyxReference<Lap> const last = plain->getLastLap();
    EXPECT_EQ(plain->findMissedSplitTime(last, 0), qMakePair(0, qint64(0)));
    plain->addMissedSplit(last, 0);
    EXPECT_EQ(last->getSplitTimes(), seconds({15, 15, 20}));
    EXPECT_EQ(plain->findMissedSplitTime(plain->getFirstLap(), 1), qMakePair(1, qint64(0)));
    EXPECT_EQ(plain->findMissedSplitTime(plain->getFirstLap(), 3), qMakePair(0, qint64(0)));
    plain->addMissedSplit(plain->getFirstLap(), 1);
    EXPECT_EQ(plain->getFirstLap()->getSplitTimes(), seconds({10, 0, 0}));
}

} // namespace missed_splits_test

// The out laps of a run lined up with its full laps: empty sectors in front of each out lap of
// fewer sectors, nothing made for the other laps, progress told lap by lap (a cancel leaves the
// laps after as they were), and the room of the sectors added asked of the memory before any lap
// changes.

#include "import/framework/OutLapLining.h"

#include "model/entities/Lap.h"
#include "model/foundation/Exception.h"
#include "model/platform/AvailableMemory.h"
#include "model/storage/MemoryStore.h"

#include <gtest/gtest.h>

namespace out_lap_lining_test {

struct LapShape
{
    Lap::Type type;
    QList<qint64> splits;
};

LapList makeLaps(JyxReference<Store> const& store, QList<LapShape> const& shapes)
{
    JyxReference<Run> const run = store->newRun();
    LapList const laps = run->newLaps(shapes.size());
    for (int i = 0; i < shapes.size(); ++i) {
        laps.at(i)->setLapType(shapes.at(i).type);
        laps.at(i)->setSplitTimes(shapes.at(i).splits);
    }
    return laps;
}

QList<QList<qint64>> splitsOf(LapList const& laps)
{
    QList<QList<qint64>> splits;
    for (JyxReference<Lap> const& lap : laps)
        splits.append(lap->getSplitTimes());
    return splits;
}

constexpr Lap::Type OUT = Lap::OUT_LAP;
constexpr Lap::Type IN = Lap::IN_LAP;
constexpr Lap::Type NORMAL = Lap::NORMAL_LAP;

TEST(OutLapLining, OutLapsOfFewerSectorsGetEmptySectorsInFront)
{
    struct Case
    {
        char const* what;
        QList<LapShape> laps;
        int splitCount;
        QList<QList<qint64>> expected;
    };
    QList<Case> const cases{
        {"an out lap of one sector before laps of three", {{OUT, {9}}, {NORMAL, {1, 2, 3}}, {IN, {4}}}, 3,
            {{0, 0, 9}, {1, 2, 3}, {4}}},
        {"out laps anywhere, of one, two and three sectors",
            {{NORMAL, {1, 2, 3}}, {OUT, {5}}, {OUT, {6, 7}}, {OUT, {1, 1, 1}}, {OUT, {}}}, 3,
            {{1, 2, 3}, {0, 0, 5}, {0, 6, 7}, {1, 1, 1}, {0, 0, 0}}},
        {"an out lap of more sectors than the count", {{OUT, {1, 2, 3, 4}}, {NORMAL, {5, 6}}}, 2,
            {{1, 2, 3, 4}, {5, 6}}},
        {"no count", {{OUT, {5}}}, 0, {{5}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        JyxReference<Store> const store(new MemoryStore);
        LapList const laps = makeLaps(store, c.laps);
        lineUpOutLaps(laps, c.splitCount, {});
        EXPECT_EQ(splitsOf(laps), c.expected);
    }
}

// The progress rises to the whole after each lap lined up; a cancel thrown from it once two laps
// are lined up leaves the others as they were.
TEST(OutLapLining, ProgressIsToldLapByLapAndACancelLeavesTheLapsAfter)
{
    QList<LapShape> shapes{{NORMAL, {1, 2, 3}}};
    for (int i = 0; i < 6; ++i)
        shapes.append({OUT, {10 + i}});
    JyxReference<Store> const store(new MemoryStore);
    LapList const laps = makeLaps(store, shapes);
    auto lined = [&laps] {
        return int(std::count_if(laps.begin(), laps.end(), [](JyxReference<Lap> const& lap) {
            return lap->getLapType() == Lap::OUT_LAP && lap->getSplitTimes().size() == 3;
        }));
    };

    QList<double> shares;
    QList<int> linedAtReport;
    try {
        lineUpOutLaps(laps, 3, [&](double share) {
            shares.append(share);
            linedAtReport.append(lined());
            if (lined() == 2)
                throw ParsingCancelledException();
        });
        ADD_FAILURE() << "not cancelled";
    } catch (ParsingCancelledException const&) {
    }
    EXPECT_TRUE(linedAtReport.contains(1)) << "no report between the first and the second lap lined up";
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    QList<QList<qint64>> expected{{1, 2, 3}, {0, 0, 10}, {0, 0, 11}, {12}, {13}, {14}, {15}};
    EXPECT_EQ(splitsOf(laps), expected);

    shares.clear();
    lineUpOutLaps(laps, 3, [&](double share) { shares.append(share); });
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    ASSERT_FALSE(shares.isEmpty());
    EXPECT_EQ(shares.last(), 1.0);
    EXPECT_EQ(lined(), 6);
}

// 100 out laps each 10 sectors short: 1,000 sectors, more than 1 KiB: refused with the readers'
// message before any lap changes. With the memory there, they are lined up.
TEST(OutLapLining, TheRoomOfTheSectorsAddedIsAskedFirst)
{
    QList<LapShape> shapes{{NORMAL, QVector<qint64>(11, 1).toList()}};
    for (int i = 0; i < 100; ++i)
        shapes.append({OUT, {5}});
    JyxReference<Store> const store(new MemoryStore);
    LapList const laps = makeLaps(store, shapes);
    QList<QList<qint64>> const before = splitsOf(laps);
    {
        AvailableMemoryOverride const memory(1024);
        try {
            lineUpOutLaps(laps, 11, {});
            ADD_FAILURE() << "lined up";
        } catch (DataException const& e) {
            EXPECT_EQ(e.getMessage(), notEnoughMemoryMessage());
        }
    }
    EXPECT_EQ(splitsOf(laps), before);
    AvailableMemoryOverride const memory(1 << 20);
    lineUpOutLaps(laps, 11, {});
    EXPECT_EQ(laps.last()->getSplitTimes().size(), 11);
}

} // namespace out_lap_lining_test

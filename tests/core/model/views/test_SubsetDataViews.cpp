/*
 * Checks views that show a cut-out of a longer source with x starting again at zero. A subset view
 * takes its bounds as numbers, while a lap view gets them from a lap's position in its run and
 * adds the lap's colour and splits. Positions are shifted into the source for values, ranges and
 * times, and segments are shifted the other way. The lap tests share a fixture that lays laps end
 * to end from lists of split times.
 */
#include "model/foundation/TimeConstants.h"

#include "model/views/LapDataView.h"
#include "model/storage/MemoryStore.h"
#include "model/entities/Run.h"
#include "model/views/SubsetDataView.h"

#include "support_DataViewFixtures.h"

#include <gtest/gtest.h>

using namespace pellwick::test;

TEST(SubsetDataView, CutsARangeAndShiftsItToZero)
{
    auto source = functionView([](double x) { return 2 * x; }, 0, 200);
    source->segments = {DataView::XSegment(5, 20, "Before", "B"), DataView::XSegment(30, 50, "Inside", "I")};
    JyxReference<DataView> view(new SubsetDataView(JyxReference<DataView>(source), false, 10, 70));
    EXPECT_EQ(view->getMinX(), 0);
    EXPECT_EQ(view->getMaxX(), 60);
    EXPECT_EQ(view->getValue(5, 5), 30); // the source at 15
    EXPECT_EQ(view->getValues(QVector<double>{0, 60}), (QVector<double>{20, 140}));
    // Times stay those of the source: position 5 is source x 15, hence 15 seconds, and the reverse
    // call subtracts the start of 10 again.
    EXPECT_EQ(view->getTimeForX(5), 15 * TD_ONE_SECOND);
    EXPECT_EQ(view->getXForTime(15 * TD_ONE_SECOND), 5);
    EXPECT_EQ(view->getMaxY(0, 60, false), 140);
    EXPECT_EQ(source->ranges.last(), qMakePair(10.0, 70.0));
    QList<DataView::XSegment> const segments = view->getXSegments(false);
    // The segment from 5 to 20 begins before the cut at 10 and is dropped whole, not clipped. The
    // one from 30 to 50 lies inside and moves to 20 to 40.
    ASSERT_EQ(segments.size(), 1);
    EXPECT_EQ(segments[0], DataView::XSegment(20, 40, "Inside", "I"));
}

TEST(SubsetDataView, ResetAtStartSubtractsTheStartValueFromValuesOnly)
{
    // 1200 at x = 100, rising by 10 per second.
    auto source = functionView([](double x) { return 200 + 10 * x; }, 0, 300);
    JyxReference<DataView> view(new SubsetDataView(JyxReference<DataView>(source), true, 100, 160));
    EXPECT_EQ(view->getValue(15, 15), 150); // 1350 at the source
    EXPECT_EQ(view->getValues(QVector<double>{0, 60}), (QVector<double>{0, 600}));
    EXPECT_EQ(view->getMaxY(false), 1800); // the source's maximum over 100 to 160

    // Taken once at construction.
    source->f = [](double x) { return 10 * x; };
    // The source now gives 1000 at x = 100, but the 1200 read earlier is still subtracted.
    EXPECT_EQ(view->getValue(0, 0), -200);
}

namespace {

struct LapFixture
{
    // Declared first, the store is destroyed after the run and laps taken from it.
    MemoryStore store;
    JyxReference<Run> run;
    LapList laps;

    // Laps with the given split times (seconds) back to back.
    explicit LapFixture(QList<QList<double>> const& splits)
    {
        run = store.newRun();
        laps = run->newLaps(splits.size());
        for (int i = 0; i < splits.size(); ++i) {
            QList<qint64> times;
            // Rounding to whole milliseconds keeps a product such as 61.2 * 1000 from being cut to
            // one less when it falls just short of an integer.
            for (double s : splits[i])
                times.append(qint64(std::llround(s * 1000)) * TD_ONE_MSECOND);
            laps[i]->setSplitTimes(times);
        }
    }
};

} // namespace

TEST(LapDataView, CoversTheLapWithItsColourAndSplits)
{
    // The middle lap starts at 61.2, where the first ends, and lasts 20 + 25 + 18.5 = 63.5
    // seconds.
    LapFixture fixture({{61.2}, {20, 25, 18.5}, {}});
    JyxReference<Lap> const lap = fixture.laps[1];
    lap->setColor(QColor(Qt::darkGreen));
    auto source = functionView([](double x) { return x; }, 0, 200);
    JyxReference<DataView> view(new LapDataView(lap, JyxReference<DataView>(source), false));

    EXPECT_EQ(view->getMinX(), 0);
    EXPECT_NEAR(view->getMaxX(), 63.5, 1e-9);
    EXPECT_NEAR(view->getValue(0, 0), 61.2, 1e-9);
    EXPECT_EQ(view->getColor(), QColor(Qt::darkGreen));
    lap->setColor(QColor(Qt::gray)); // read on every call
    EXPECT_EQ(view->getColor(), QColor(Qt::gray));

    QList<DataView::XSegment> const segments = view->getXSegments(true);
    ASSERT_EQ(segments.size(), 3);
    // Segment bounds are running sums of the splits, counted from the lap's start and not the
    // run's.
    double const bounds[] = {0, 20, 45, 63.5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(segments[i].startX, bounds[i], 1e-12);
        EXPECT_NEAR(segments[i].endX, bounds[i + 1], 1e-12);
        // Split names count from 0 here.
        EXPECT_EQ(segments[i].name, QStringLiteral("Split %1").arg(i));
        EXPECT_EQ(segments[i].shortName, QStringLiteral("S%1").arg(i));
    }
    EXPECT_EQ(view->getXSegments(false), segments);

    JyxReference<DataView> empty(new LapDataView(fixture.laps[2], JyxReference<DataView>(source), false));
    EXPECT_TRUE(empty->getXSegments(false).isEmpty());
    // A lap without splits has no segments but still has a place in the run: 61.2 + 63.5 = 124.7.
    EXPECT_NEAR(empty->getValue(0, 0), 124.7, 1e-9);
}

TEST(LapDataView, WithoutALapThereIsNoRange)
{
    auto source = functionView([](double x) { return x; }, 0, 200);
    JyxReference<DataView> missing(new LapDataView(JyxReference<Lap>(), JyxReference<DataView>(source), true));
    // With a null lap, numbers come back as NaN, which needs isnan because it never compares
    // equal, and times as TD_INVALID.
    EXPECT_TRUE(std::isnan(missing->getMaxX()));
    EXPECT_TRUE(std::isnan(missing->getValue(1, 1)));
    EXPECT_EQ(missing->getTimeForX(1), TD_INVALID);
    EXPECT_TRUE(missing->getXSegments(false).isEmpty());
    EXPECT_FALSE(missing->getColor().isValid());
}

/*
 * Checks that a view's x axis can be remapped through pairs of source x and stretched x while its
 * values still come from the source. Helpers build source views from a function and an end, or
 * from a list of sector ends that become segments. The first tests pin the mapping in both
 * directions and what remains of colliding or NaN points. The later ones fill a map keyed by lap
 * and channel, compute the points that line its views up at shared ends, and let the stretch calls
 * replace the views inside that same map.
 */
#include "model/views/StretchDataView.h"

#include "model/channels/Channel.h"
#include "model/storage/MemoryStore.h"
#include "model/entities/Run.h"

#include "support_DataViewFixtures.h"
#include "support_TestChannel.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

using namespace pellwick::test;

namespace {

using Points = StretchDataView::StretchPoints;

JyxReference<StretchDataView> stretch(JyxReference<DataView> const& source, Points const& points)
{
    return JyxReference<StretchDataView>(new StretchDataView(source, points));
}

// A lap-like view from 0 to the last sector end, with one segment per sector.
JyxReference<DataView> sectors(QList<double> const& ends)
{
    // last() needs a non-empty list, so an empty one gives a view from 0 to 0 without segments.
    auto view = functionView([](double x) { return 2 * x; }, 0, ends.isEmpty() ? 0 : ends.last());
    double start = 0;
    for (int i = 0; i < ends.size(); ++i) {
        view->segments.append(
            DataView::XSegment(start, ends[i], QString("Split %1").arg(i + 1), QString("S%1").arg(i + 1)));
        // Sectors are contiguous: {30, 62, 95} gives 0 to 30, 30 to 62 and 62 to 95. A NaN end
        // therefore also becomes the start of the next sector.
        start = ends[i];
    }
    return JyxReference<DataView>(view);
}

JyxReference<DataView> endingAt(double maxX)
{
    return JyxReference<DataView>(functionView([](double x) { return x; }, 0, maxX));
}

} // namespace

TEST(StretchDataView, PiecewiseLinearMapping)
{
    QMap<double, double> const points{{0, 0}, {100, 110}};
    struct Case
    {
        double x, stretched;
    };
    // Between two points the mapping interpolates, here with slope 1.1, so 50 gives 55. Outside
    // them it keeps the offset of the nearest point instead of the slope: 120 lies past 100, which
    // moved by 10, and gives 130, while -5 takes the offset 0 of the first point.
    for (Case const c : {Case{50, 55}, Case{100, 110}, Case{120, 130}, Case{-5, -5}, Case{0, 0}, Case{10, 11}})
        EXPECT_DOUBLE_EQ(StretchDataView::stretchX(c.x, points), c.stretched) << c.x;
    // Without points x comes back unchanged.
    EXPECT_EQ(StretchDataView::stretchX(7, QMap<double, double>()), 7);
    EXPECT_TRUE(std::isnan(StretchDataView::stretchX(NaN, points)));

    // A single point is a pure shift, both ways.
    auto shifted = stretch(endingAt(50), {{10, 12}});
    EXPECT_EQ(shifted->getNewX(0), 2);
    EXPECT_EQ(shifted->getNewX(40), 42);
    EXPECT_EQ(shifted->getOriginalX(42), 40);
    // The end of the view goes through the forward mapping too: 50 + 2.
    EXPECT_EQ(shifted->getMaxX(), 52);
}

TEST(StretchDataView, ValuesAreTheSourcesAtTheMappedBackX)
{
    auto source = functionView([](double x) { return 3 * x; }, 0, 100);
    auto view = stretch(JyxReference<DataView>(source), {{0, 0}, {100, 110}});
    EXPECT_EQ(view->getMinX(), 0);
    EXPECT_DOUBLE_EQ(view->getMaxX(), 110);
    // Requested positions are stretched ones and need not be sorted; results keep the order of the
    // request. 55 maps back to 55 * 100 / 110 = 50, where the source gives 150.
    QVector<double> const values = view->getValues(QVector<double>{55, 0, 110});
    ASSERT_EQ(values.size(), 3);
    EXPECT_DOUBLE_EQ(values[0], 150);
    EXPECT_DOUBLE_EQ(values[1], 0);
    EXPECT_DOUBLE_EQ(values[2], 300);
    // Both bounds are mapped back, to about 49.09 and 50.91. They lie evenly around 50, so the
    // linear source gives 150 for the interval.
    EXPECT_DOUBLE_EQ(view->getValue(54, 56), 150);
    // Earlier calls may have recorded ranges in the source, so the list is emptied to leave just
    // the one from getMaxY.
    source->ranges.clear();
    view->getMaxY(11, 55, false);
    ASSERT_EQ(source->ranges.size(), 1);
    EXPECT_DOUBLE_EQ(source->ranges[0].first, 10);
    EXPECT_DOUBLE_EQ(source->ranges[0].second, 50);
    // Time belongs to the source position: stretching moves x from 50 to 55 but not the moment it
    // stands for.
    EXPECT_EQ(view->getTimeForX(55), source->getTimeForX(50));
    EXPECT_EQ(view->getYLabel(), source->getYLabel());
}

// Each direction keeps one stretched x per source x and one source x per
// stretched x: a later point with the same key replaces the earlier one, and
// points that are not numbers are left out, so no mapping divides by a zero
// span or loses its order.
TEST(StretchDataView, NoKeyCollisionsInThePointMaps)
{
    auto view = stretch(endingAt(100), {{0, 0}, {0, 5}, {50, 60}, {80, 60}, {NaN, 70}, {100, NaN}, {100, 110}});
    // Source x 0 occurs twice and keeps the later target 5. 50 and 80 are different keys here, so
    // both stay although they share the target 60.
    QMap<double, double> const expectedForward{{0, 5}, {50, 60}, {80, 60}, {100, 110}};
    // Keyed by stretched x, the first two points no longer collide, so 0 and 5 both lead to 0. The
    // collision is now at 60, where 80 replaces 50.
    QMap<double, double> const expectedBackward{{0, 0}, {5, 0}, {60, 80}, {110, 100}};
    EXPECT_EQ(view->getForwardPoints(), expectedForward);
    EXPECT_EQ(view->getBackwardPoints(), expectedBackward);
    // The walk runs past the outermost points on both sides and across the flat piece from 50 to
    // 80.
    for (double x = -10; x <= 120; x += 0.5) {
        EXPECT_TRUE(std::isfinite(view->getNewX(x))) << x;
        EXPECT_TRUE(std::isfinite(view->getOriginalX(x))) << x;
    }
    // Halfway from 0 to 50, so halfway from 5 to 60: 5 + 0.5 * 55.
    EXPECT_DOUBLE_EQ(view->getNewX(25), 32.5);
    EXPECT_EQ(view->getNewX(60), 60);
}

TEST(StretchDataView, StretchToTheLongest)
{
    MemoryStore store;
    LapList const laps = store.newRun()->newLaps(3);
    JyxReference<Channel> const speed(new TestChannel(QStringLiteral("Speed")));
    JyxReference<Channel> const rpm(new TestChannel(QStringLiteral("RPM")));
    DataViewMap map;
    map.insert(laps[0], speed, endingAt(95));
    map.insert(laps[1], speed, endingAt(100));
    map.insert(laps[2], speed, endingAt(102));
    map.insert(laps[0], rpm, endingAt(90));
    // An entry with a null view must be tolerated: it gets no points and stays null after
    // stretching.
    map.insert(laps[1], rpm, JyxReference<DataView>());

    // The target is the largest end over every lap and channel together, so the rpm view ending at
    // 90 is also drawn out to 102, the end of a speed view.
    StretchDataView::StretchPointMap const points = StretchDataView::getMaxStretchPoints(map);
    EXPECT_EQ(points.size(), 4); // one entry per (lap, channel) that holds a view
    EXPECT_EQ(points.value(qMakePair(laps[0], speed)), (Points{{0, 0}, {95, 102}}));
    EXPECT_EQ(points.value(qMakePair(laps[1], speed)), (Points{{0, 0}, {100, 102}}));
    EXPECT_EQ(points.value(qMakePair(laps[2], speed)), (Points{{0, 0}, {102, 102}}));
    EXPECT_EQ(points.value(qMakePair(laps[0], rpm)), (Points{{0, 0}, {90, 102}}));
    EXPECT_FALSE(points.contains(qMakePair(laps[1], rpm)));

    // Stretching replaces the entry in the map, so the original view has to be fetched beforehand
    // to compare it with what the new view wraps.
    JyxReference<DataView> const before = map.getView(laps[0], speed);
    DataViewMap const returned = StretchDataView::stretchViewsToMax(map);
    for (JyxReference<Lap> const& lap : laps)
        EXPECT_DOUBLE_EQ(map.getView(lap, speed)->getMaxX(), 102);
    EXPECT_EQ(returned.getView(laps[0], speed), map.getView(laps[0], speed));
    EXPECT_EQ(JyxReference<StretchDataView>(map.getView(laps[0], speed))->getOriginalDataView(), before);
    EXPECT_TRUE(map.getView(laps[1], rpm).isNull());

    // The largest end starts just above zero: views without length are only shifted.
    DataViewMap empty;
    // Both resulting points have source x 0, so the forward map keeps a single one and there is no
    // zero span to divide by.
    empty.insert(laps[0], speed, endingAt(0));
    EXPECT_EQ(
        StretchDataView::getMaxStretchPoints(empty).value(qMakePair(laps[0], speed)), (Points{{0, 0}, {0, DBL_MIN}}));
    EXPECT_TRUE(StretchDataView::getMaxStretchPoints(DataViewMap()).isEmpty());
}

TEST(StretchDataView, AlignBySplits)
{
    MemoryStore store;
    LapList const laps = store.newRun()->newLaps(3);
    JyxReference<Channel> const channel(new TestChannel(QStringLiteral("Speed")));
    DataViewMap map;
    map.insert(laps[0], channel, sectors({30, 62, 95}));
    map.insert(laps[1], channel, sectors({31, 60, 97}));

    StretchDataView::StretchPointMap points = StretchDataView::getSegmentStretchPoints(map);
    // The common end of each sector is the largest among the laps: 31 from the second lap, 62 from
    // the first, 97 from the second.
    EXPECT_EQ(points.value(qMakePair(laps[0], channel)), (Points{{0, 0}, {30, 31}, {62, 62}, {95, 97}}));
    EXPECT_EQ(points.value(qMakePair(laps[1], channel)), (Points{{0, 0}, {31, 31}, {60, 62}, {97, 97}}));

    // A lap with fewer sectors: its own ends only, shifted beyond its last one.
    map.insert(laps[2], channel, sectors({29, 65}));
    // The points depend on all laps in the map, so they are computed anew: the added 65 raises the
    // second common end from 62 to 65 for the others too.
    points = StretchDataView::getSegmentStretchPoints(map);
    EXPECT_EQ(points.value(qMakePair(laps[2], channel)), (Points{{0, 0}, {29, 31}, {65, 65}}));
    EXPECT_EQ(points.value(qMakePair(laps[0], channel)), (Points{{0, 0}, {30, 31}, {62, 65}, {95, 97}}));

    StretchDataView::stretchViewsToSegments(map);
    EXPECT_DOUBLE_EQ(map.getView(laps[2], channel)->getMaxX(), 65);
    // The last point of this lap is 65 to 65, an offset of 0, so 70 stays 70 even though the other
    // laps go on to 97.
    EXPECT_DOUBLE_EQ(JyxReference<StretchDataView>(map.getView(laps[2], channel))->getNewX(70), 70);
    // The sector bands of all laps coincide after aligning.
    for (JyxReference<Lap> const& lap : {laps[0], laps[1]}) {
        QList<DataView::XSegment> const segments = map.getView(lap, channel)->getXSegments(false);
        ASSERT_EQ(segments.size(), 3);
        EXPECT_DOUBLE_EQ(segments[0].startX, 0);
        EXPECT_DOUBLE_EQ(segments[0].endX, 31);
        EXPECT_DOUBLE_EQ(segments[1].startX, 31);
        EXPECT_DOUBLE_EQ(segments[1].endX, 65);
        EXPECT_DOUBLE_EQ(segments[2].endX, 97);
        EXPECT_EQ(segments[2].name, QStringLiteral("Split 3"));
        EXPECT_EQ(segments[2].shortName, QStringLiteral("S3"));
    }
}

// A lap whose split was missed has a NaN sector end: it leaves the common ends
// alone, whichever lap is walked first, so the other laps still align there.
TEST(StretchDataView, AMissedSplitDoesNotHideTheCommonSectorEnd)
{
    MemoryStore store;
    LapList const laps = store.newRun()->newLaps(2);
    JyxReference<Channel> const channel(new TestChannel(QStringLiteral("Speed")));
    double const NaN = std::numeric_limits<double>::quiet_NaN();
    // A comparison with NaN is false, so a running maximum can depend on whether the NaN comes
    // first or later; both orders are tried.
    for (bool missedFirst : {true, false}) {
        // This map serves only to learn in which order getLaps lists the two laps, so that the NaN
        // can be put on either one.
        DataViewMap order;
        order.insert(laps[0], channel, endingAt(1));
        order.insert(laps[1], channel, endingAt(1));
        JyxReference<Lap> const first = order.getLaps().first();
        JyxReference<Lap> const second = order.getLaps().last();
        JyxReference<Lap> const missed = missedFirst ? first : second;
        JyxReference<Lap> const whole = missedFirst ? second : first;
        DataViewMap map;
        map.insert(missed, channel, sectors({30, NaN, 95}));
        map.insert(whole, channel, sectors({31, 60, 97}));
        StretchDataView::StretchPointMap const points = StretchDataView::getSegmentStretchPoints(map);
        EXPECT_EQ(points.value(qMakePair(whole, channel)), (Points{{0, 0}, {31, 31}, {60, 60}, {97, 97}}))
            << missedFirst;
        Points const missedPoints = points.value(qMakePair(missed, channel));
        ASSERT_EQ(missedPoints.size(), 4);
        EXPECT_EQ(missedPoints[1], qMakePair(30.0, 31.0));
        // The source x of this point is NaN, which is not equal to itself, so only the target is
        // compared and not the whole list.
        EXPECT_EQ(missedPoints[2].second, 60);
        EXPECT_EQ(missedPoints[3], qMakePair(95.0, 97.0));
    }
}

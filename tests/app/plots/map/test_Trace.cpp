// One lap on the map: how many points its path gets, its bars, where it reads the views and how
// it finds the direction of travel.

#include "MapFixtures.h"

#include "plots/map/Trace.h"

#include <QGraphicsScene>

namespace pellwick::test {
namespace {

// Builds single traces from computed series, mostly without a plot, and looks at the items they
// create. A Trace samples its latitude and longitude views into a path, places bars at the sector
// starts and moves a cursor bar to an asked x. The location and heading tests use series with
// known answers, so the sampled position or direction can be told from the result. Scale and
// projection centre are passed to the constructor, and colours come from the shared scheme that
// the fixture sets.
class TraceTest : public ::testing::Test
{
protected:
    // ColoursFollowTheScheme needs this dark start before it switches to light.
    ScopedPlotState state{ColorScheme::COLOR_SCHEME_DARK};
    Circuit circuit;
};

TEST_F(TraceTest, PathHasOnePointPerTenthOfASecondUpTo50000)
{
    struct Case
    {
        double seconds;
        // Ten points a second: 60 s gives 600 and 5000 s just reaches the limit. 7200 s would give
        // 72000 and is held at 50000, while 0.05 s is too short for a single point.
        int points;
    } const cases[] = {{5000, 50000}, {7200, 50000}, {60, 600}, {0.05, 0}};
    for (Case const& c : cases) {
        auto const latitude = circuit.latitude(c.seconds);
        auto const longitude = circuit.longitude(c.seconds);
        Trace trace(latitude, longitude, 1.0, circuit.centre, nullptr);
        // A lap without points has no path item at all, hence the null check.
        int const points = trace.getDrawable().path ? trace.getDrawable().path->path().elementCount() : 0;
        EXPECT_EQ(points, c.points) << c.seconds;
    }
    MapPlot plot;
    plot.projectionCenter = circuit.centre;
    // A lap too short to draw is refused with -1 and uses up no index, so the next one gets 0.
    EXPECT_EQ(plot.addTrace(circuit.latitude(0.05), circuit.longitude(0.05)), -1);
    EXPECT_EQ(plot.getTraceCount(), 0);
    EXPECT_EQ(plot.addTrace(circuit.latitude(60), circuit.longitude(60)), 0);
}

TEST_F(TraceTest, NonFiniteSamplesAddNoPoint)
{
    auto const latitude = JyxReference<SeriesView>(
        new SeriesView([this](double x) { return x > 20.05 && x < 29.95 ? NAN : circuit.latitudeAt(x); }, 0, 60));
    // Only the latitude has the gap; one missing coordinate is enough to skip a point. In steps of
    // a tenth, 20.1 to 29.9 are 99 samples, which leaves 600 - 99 = 501.
    Trace trace(latitude, circuit.longitude(60), 1.0, circuit.centre, nullptr);
    EXPECT_EQ(trace.getDrawable().path->path().elementCount(), 600 - 100 + 1);
}

TEST_F(TraceTest, ThreeSectorsGiveAStartFinishAndTwoSplitBars)
{
    auto const latitude = circuit.latitude(60);
    // Bars stand where sectors begin: 0 is the start/finish, 20 and 40 are the splits. The end at
    // 60 gets no bar of its own.
    latitude->segments = {{0, 20, "Split 1", "S1"}, {20, 40, "Split 2", "S2"}, {40, 60, "Split 3", "S3"}};
    Trace trace(latitude, circuit.longitude(60), 2.0, circuit.centre, nullptr);
    Trace::MapDrawable const& items = trace.getDrawable();
    ASSERT_TRUE(items.startFinishMarker);
    ASSERT_EQ(items.splitMarkers.size(), 2);
    EXPECT_EQ(items.startFinishMarker->pos(), dataToMap(trace.getLocationAt(0), circuit.centre));
    EXPECT_EQ(items.splitMarkers[0]->pos(), dataToMap(trace.getLocationAt(20), circuit.centre));
    EXPECT_EQ(items.splitMarkers[1]->pos(), dataToMap(trace.getLocationAt(40), circuit.centre));
    // Pixel sizes at scale 2: 14 x 2 for the start/finish bar, 7 x 1 for a split bar.
    EXPECT_EQ(items.startFinishMarker->rect(), QRectF(-0.5, -3.5, 1, 7));
    // Dividing by the scale keeps the size on screen: 7 / 2 = 3.5 long and 1 / 2 = 0.5 wide,
    // centred on the item's position.
    EXPECT_EQ(items.splitMarkers[0]->rect(), QRectF(-0.25, -1.75, 0.5, 3.5));

    QGraphicsScene scene;
    trace.addToScene(&scene);
    EXPECT_TRUE(items.startFinishMarker->isVisible());
    EXPECT_FALSE(items.cursorMarker->isVisible());
    // Above items left at Qt's default of 0.
    EXPECT_EQ(items.cursorMarker->zValue(), 1);
    trace.hideSplits();
    EXPECT_FALSE(items.startFinishMarker->isVisible());
    EXPECT_FALSE(items.splitMarkers[0]->isVisible());
    EXPECT_FALSE(items.splitMarkers[1]->isVisible());
    trace.showSplits();
    EXPECT_TRUE(items.splitMarkers[1]->isVisible());

    trace.setCursorPosition(30);
    EXPECT_TRUE(items.cursorMarker->isVisible());
    trace.setCursorPosition(NAN);
    EXPECT_FALSE(items.cursorMarker->isVisible());

    // The scene is declared after the trace and so destroyed before it; clear takes the items out
    // while both still exist.
    trace.clear();
    EXPECT_TRUE(scene.items().isEmpty());
}

TEST_F(TraceTest, LapWithoutSectorsHasNoBars)
{
    Trace trace(circuit.latitude(60), circuit.longitude(60), 1.0, circuit.centre, nullptr);
    EXPECT_FALSE(trace.getDrawable().startFinishMarker);
    EXPECT_TRUE(trace.getDrawable().splitMarkers.isEmpty());
}

TEST_F(TraceTest, LocationIsReadJustBeforeTheAskedX)
{
    // Series that return their own x show where they were sampled.
    auto const identity = [] { return JyxReference<SeriesView>(new SeriesView([](double x) { return x; }, 0, 100)); };
    Trace trace(identity(), identity(), 1.0, Location2D(0, 0), nullptr);
    struct Case
    {
        double x;
        // The last multiple of 0.02 below x: 2.98 for 3, 0.04 for 0.05. At 0 there is nothing
        // earlier, so 0 itself is read.
        double sampled;
    } const cases[] = {{3, 2.98}, {0.05, 0.04}, {0, 0}, {0.5, 0.48}};
    for (Case const& c : cases) {
        Location2D const location = trace.getLocationAt(c.x);
        EXPECT_NEAR(location.latitude, c.sampled, 1e-12) << c.x;
        EXPECT_NEAR(location.longitude, c.sampled, 1e-12) << c.x;
    }
}

TEST_F(TraceTest, HeadingWidensTheSearchOverAStandstill)
{
    // Driving east at 10 m/s, with a standstill of 30 s; north at 10 m/s for the last case.
    double const metresPerDegree = 111111.0;
    auto const eastWithStop = [=](double stopFrom, double stopTo) {
        return [=](double x) {
            // Seconds spent moving: with a stop from 20 to 50, x = 30 gives 20 and x = 60 gives 20
            // + 10 = 30.
            double const moving = std::min(x, stopFrom) + std::max(0.0, x - stopTo);
            return 8.5 + moving * 10 / (metresPerDegree * std::cos(47.25 * M_PI / 180));
        };
    };
    // At x = 30 the car stands until 50, so the later point must move past that. In the second
    // case the stop outlasts the 60 s lap, and only going back before 20 finds movement.
    struct Case
    {
        char const* name;
        std::function<double(double)> latitude;
        std::function<double(double)> longitude;
        double duration;
        double x;
        double heading;
    } const cases[] = {
        {"stop in the middle: the later point moves on", [](double) { return 47.25; }, eastWithStop(20, 50), 80, 30,
         180},
        {"stop to the end: the earlier point moves back", [](double) { return 47.25; }, eastWithStop(20, 1000), 60,
         40, 180},
        {"driving north", [=](double x) { return 47.25 + x * 10 / metresPerDegree; }, [](double) { return 8.5; }, 60,
         30, 90},
    };
    for (Case const& c : cases) {
        auto const latitude = JyxReference<SeriesView>(new SeriesView(c.latitude, 0, c.duration));
        auto const longitude = JyxReference<SeriesView>(new SeriesView(c.longitude, 0, c.duration));
        Trace trace(latitude, longitude, 1.0, Location2D(47.25, 8.5), nullptr);
        // The sign is dropped because 180 and -180 are the same direction; east reads as 180 here
        // and north as 90.
        EXPECT_NEAR(std::abs(trace.getHeadingAt(c.x)), c.heading, 0.5) << c.name;
    }
    // A lap that never moves ends the search at its bounds.
    Trace still(constantSeries(47.25, 0, 200), constantSeries(8.5, 0, 200), 1.0, Location2D(47.25, 8.5), nullptr);
    EXPECT_FALSE(std::isnan(still.getHeadingAt(100)));
}

TEST_F(TraceTest, ColoursFollowTheScheme)
{
    QColor const lap(200, 40, 40);
    Trace trace(circuit.latitude(60, lap), circuit.longitude(60, lap), 1.0, circuit.centre, nullptr);
    // On the dark scheme the lap colour is brightened, its red going from 200 to 250; on the light
    // one it is darkened to 160.
    EXPECT_EQ(trace.getDrawable().path->pen().color(), lap.lighter(125));
    EXPECT_EQ(trace.getDrawable().cursorMarker->brush().color(), lap.lighter(125));
    state.state->setColorScheme(ColorScheme::COLOR_SCHEME_LIGHT);
    // The existing trace has to recolour itself; it is not built again after the switch.
    EXPECT_EQ(trace.getDrawable().path->pen().color(), lap.darker(125));
    EXPECT_EQ(trace.getDrawable().cursorMarker->pen().color(), ColorScheme::COLOR_SCHEME_LIGHT.highlight);
    // A cosmetic pen keeps its width on screen at every zoom.
    EXPECT_TRUE(trace.getDrawable().path->pen().isCosmetic());
}

} // namespace
} // namespace pellwick::test

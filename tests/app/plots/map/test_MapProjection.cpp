// The map plane: the projection around a centre, its inverse and the Bézier solver of the grid.

#include "plots/map/MapPlot.h"
#include "plots/map/MapProjection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the map plane as plain arithmetic, without showing a widget. dataToMap turns degrees into
// metres around a centre, mapToData has to undo that for the plot's projectionCenter, and the
// expected distance to the north comes from an ellipsoid radius worked out in the test itself. The
// Bézier test puts the solved control points back into the cubic and checks that the curve meets
// the inner points.
TEST(MapProjection, CentreIsTheOriginAndNorthIsUp)
{
    Location2D const centre(47.25, 8.5);
    QPointF const origin = dataToMap(centre, centre);
    EXPECT_DOUBLE_EQ(origin.x(), 0.0);
    EXPECT_DOUBLE_EQ(origin.y(), 0.0);

    // The radius of the ellipsoid with a = 6384400 m and b = 6352800 m at the centre's latitude.
    double const phi = 47.25 * M_PI / 180;
    double const a = 6384400, b = 6352800;
    double const r = std::sqrt((std::pow(a * a * std::cos(phi), 2) + std::pow(b * b * std::sin(phi), 2))
                               / (std::pow(a * std::cos(phi), 2) + std::pow(b * std::sin(phi), 2)));
    // getRadiusAt wants its latitude in radians, whereas the locations given to dataToMap are in
    // degrees.
    EXPECT_NEAR(MapPlot::getRadiusAt(Location2D(phi, 0)), r, 1e-6);

    QPointF const north = dataToMap(Location2D(47.251, 8.5), centre);
    EXPECT_NEAR(north.x(), 0.0, 1e-9);
    // Map y grows downwards, so north is negative: a thousandth of a degree at this radius is
    // about 111 m, which puts y near -111.
    EXPECT_NEAR(north.y(), -r * 0.001 * M_PI / 180, 1e-3);
    QPointF const east = dataToMap(Location2D(47.25, 8.501), centre);
    EXPECT_GT(east.x(), 0.0);
}

TEST(MapProjection, InverseRoundTripsAndKeepsTheCentre)
{
    MapPlot plot;
    plot.projectionCenter = Location2D(-33.9, 151.2);
    struct Case
    {
        QPointF point;
    } const cases[] = {{{1000, 0}}, {{0, -1000}}, {{-707.1, 707.1}}, {{350, 940}}};
    for (Case const& c : cases) {
        Location2D const location = plot.mapToData(c.point);
        QPointF const back = dataToMap(location, plot.projectionCenter);
        EXPECT_NEAR(back.x(), c.point.x(), 1e-6);
        EXPECT_NEAR(back.y(), c.point.y(), 1e-6);
    }
    Location2D const centre = plot.mapToData(QPointF(0, 0));
    EXPECT_EQ(centre, plot.projectionCenter);
    // 7,000 km is more than either half-axis of the ellipsoid, so no location projects there and
    // the latitude comes back as NaN.
    EXPECT_TRUE(std::isnan(plot.mapToData(QPointF(7e6, 0)).latitude));
}

TEST(MapProjection, BezierControlPointsPassThroughTheInnerPoints)
{
    QPointF const p0(0, 0), p1(10, 25), p2(35, -5), p3(50, 10);
    auto const controls = MapPlot::calculateCubicBezierControlPoints(p0, 1.0 / 3, p1, 2.0 / 3, p2, p3);
    auto const at = [&](double t) {
        double const u = 1 - t;
        return u * u * u * p0 + 3 * u * u * t * controls.first + 3 * u * t * t * controls.second + t * t * t * p3;
    };
    for (auto const& [t, expected] : {std::pair{1.0 / 3, p1}, std::pair{2.0 / 3, p2}}) {
        EXPECT_NEAR(at(t).x(), expected.x(), 1e-9);
        EXPECT_NEAR(at(t).y(), expected.y(), 1e-9);
    }
    // Equal parameters leave nothing to solve.
    auto const degenerate = MapPlot::calculateCubicBezierControlPoints(p0, 0.5, p1, 0.5, p2, p3);
    EXPECT_EQ(degenerate.first, QPointF(0, 0));
    EXPECT_EQ(degenerate.second, QPointF(0, 0));
}

} // namespace

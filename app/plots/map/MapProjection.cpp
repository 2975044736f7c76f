/*
 * Turns latitude and longitude into plane coordinates and back with the orthographic formulas.
 * Both directions work in radians inside and take their radius from radiusAt at the centre's
 * latitude, so a point near the centre comes back only when the same centre goes into both calls.
 * Nothing is kept between calls.
 */
#include "plots/map/MapProjection.h"

#include <cmath>
#include <limits>

namespace {
constexpr double DEGREES_TO_RADIANS = M_PI / 180.0;
constexpr double RADIANS_TO_DEGREES = 180.0 / M_PI;
} // namespace

namespace MapProjection {

double radiusAt(double latitudeRadians)
{
    double const a = SEMI_MAJOR_AXIS;
    double const b = SEMI_MINOR_AXIS;
    double const c = std::cos(latitudeRadians);
    double const s = std::sin(latitudeRadians);
    // At the equator the sine is 0 and the root below gives 6384400; at a pole the cosine all but
    // vanishes and it gives 6352800.
    double const numerator = (a * a * c) * (a * a * c) + (b * b * s) * (b * b * s);
    double const denominator = (a * c) * (a * c) + (b * s) * (b * s);
    if (numerator == 0.0 || denominator == 0.0)
        return a;
    return std::sqrt(numerator / denominator);
}

Location2D mapToData(QPointF const& point, Location2D const& center)
{
    double const phi0 = center.latitude * DEGREES_TO_RADIANS;
    double const lambda0 = center.longitude * DEGREES_TO_RADIANS;
    double const r = radiusAt(phi0);
    double const x = point.x();
    double const y = point.y();
    double const rho = std::sqrt(x * x + y * y);
    // The centre maps onto itself; the general formula divides by rho there.
    if (rho == 0.0)
        return center;
    // Past the rim of the disc the root below would be taken of a negative number.
    if (rho > r) {
        double const nan = std::numeric_limits<double>::quiet_NaN();
        return Location2D(nan, nan);
    }
    double const cosC = std::sqrt(r * r - rho * rho) / r;
    double const sinC = rho / r;
    // y grows to the south, so its term is subtracted where the textbook formula adds it.
    double const latitude = std::asin(std::sin(phi0) * cosC - sinC * y * std::cos(phi0) / rho);
    double longitude;
    if (center.latitude == 90.0)
        longitude = lambda0 + std::atan2(x, y);
    else if (center.latitude == -90.0)
        longitude = lambda0 + std::atan2(x, -y);
    else
        longitude = lambda0
                    + std::atan2(x * sinC, rho * std::cos(phi0) * cosC + y * std::sin(phi0) * sinC);
    return Location2D(latitude * RADIANS_TO_DEGREES, longitude * RADIANS_TO_DEGREES);
}

} // namespace MapProjection

QPointF dataToMap(Location2D const& location, Location2D const& center)
{
    double const phi = location.latitude * DEGREES_TO_RADIANS;
    double const phi0 = center.latitude * DEGREES_TO_RADIANS;
    double const deltaLambda = (location.longitude - center.longitude) * DEGREES_TO_RADIANS;
    double const r = MapProjection::radiusAt(phi0);
    double const x = r * std::cos(phi) * std::sin(deltaLambda);
    // The minus puts north up: around centre (0, 0) a point at latitude 0.001 lands at y of about
    // -111.4.
    double const y = -r * (std::cos(phi0) * std::sin(phi) - std::sin(phi0) * std::cos(phi) * std::cos(deltaLambda));
    return QPointF(x, y);
}

#pragma once
// The flat plane of the track map: an orthographic projection of the earth around a centre.
// Scene units are metres, x towards the east and y towards the south (north is up on screen).

#include "model/values/Location2D.h"

#include <QPointF>

namespace MapProjection {

// Semi-axes of the ellipsoid the map's radius is taken from (metres).
constexpr double SEMI_MAJOR_AXIS = 6384400.0;
constexpr double SEMI_MINOR_AXIS = 6352800.0;

// The geocentric radius at a latitude given in radians; the semi-major axis when the formula
// has nothing to divide.
double radiusAt(double latitudeRadians);

// The inverse of dataToMap around `center`. At the centre itself the centre is returned; a point
// farther than the radius from the centre gives NaN.
Location2D mapToData(QPointF const& point, Location2D const& center);

} // namespace MapProjection

// The position of `location` (degrees) on the plane around `center`, in metres.
QPointF dataToMap(Location2D const& location, Location2D const& center);

/*
 * Measures, prints and streams GPS positions; nothing in the stream labels the fields, so the
 * writer and the reader must name them in the same order.
 */
#include "model/values/Location2D.h"

#include <QDataStream>
#include <cmath>

namespace {
constexpr qint16 LOCATION_MAGIC = 4141;
constexpr qint16 LOCATION_VERSION = 1;
} // namespace

double Location2D::distanceTo(Location2D const& other) const
{
    double const dLat = latitude - other.latitude;
    double const dLon = longitude - other.longitude;
    // Degrees of longitude shrink away from the equator, so x is scaled at the mean latitude: at
    // 60 degrees, 0.001 degrees east is 111.111 * 0.5, about 55.6 m.
    double const meanLat = (latitude + other.latitude) * 0.5 * M_PI / 180.0;
    double const y = METRES_PER_DEGREE * dLat;
    double const x = METRES_PER_DEGREE * dLon * std::cos(meanLat);
    return std::sqrt(y * y + x * x);
}

QString Location2D::format() const
{
    return QStringLiteral("(%0, %1)").arg(latitude, 0, 'f', 9).arg(longitude, 0, 'f', 9);
}

QDataStream& operator<<(QDataStream& stream, Location2D const& location)
{
    stream << LOCATION_MAGIC << LOCATION_VERSION << location.latitude << location.longitude;
    return stream;
}

QDataStream& operator>>(QDataStream& stream, Location2D& location)
{
    qint16 magic = 0;
    qint16 version = 0;
    stream >> magic >> version >> location.latitude >> location.longitude;
    return stream;
}

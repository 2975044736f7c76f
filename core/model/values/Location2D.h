#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>

class QDataStream;

// A GPS position in degrees (positive north and east). Value-initialised it is (0, 0).
struct Location2D
{
    // The flat projection every distance on a circuit is measured with: metres per degree of
    // latitude, and of longitude times the cosine of the latitude.
    static constexpr double METRES_PER_DEGREE = 111111.0;

    double latitude = 0.0;
    double longitude = 0.0;

    Location2D() = default;
    Location2D(double lat, double lon)
        : latitude(lat)
        , longitude(lon)
    {
    }

    // Distance in metres on the flat projection (METRES_PER_DEGREE): exact enough within a circuit.
    double distanceTo(Location2D const& other) const;
    // "(lat, lon)" with nine decimals each.
    QString format() const;

    bool operator==(Location2D const& other) const
    {
        return latitude == other.latitude && longitude == other.longitude;
    }
    bool operator!=(Location2D const& other) const { return !(*this == other); }
};

// Two doubles: copied as bytes, and all bits zero is the value-initialised (0, 0).
Q_DECLARE_TYPEINFO(Location2D, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(Location2D)

// A list of positions (a trace, a layout's split points): stored contiguously, one allocation
// for the whole list.
using LocationList = QVector<Location2D>;

// Stream form: int16 magic 4141, int16 version 1, then latitude and longitude as doubles.
// The reader skips magic and version without checking them.
QDataStream& operator<<(QDataStream& stream, Location2D const& location);
QDataStream& operator>>(QDataStream& stream, Location2D& location);

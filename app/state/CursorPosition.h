#pragma once
// The data cursor as a value type, shared by every analysis view.
//
// DataPosition is the cursor's place in one lap: seconds from the lap's start and the lap's
// distance at that time (NaN when the lap cannot convert time to distance). A default one is
// NaN in both fields; a newly selected lap stands at {0, 0}.
//
// CursorPosition is one cursor: the unit of the x axis it was placed on (not owned; null when
// none), one DataPosition per lap and the raw x value (NaN: no position). A default one is
// {null, empty, 0}. The map is implicitly shared, so copies are cheap.
//
// Equality: DataPositions are equal when both fields are; CursorPositions when the unit is the
// same pointer, the maps hold the same laps with equal positions and the raw values are equal.
// A NaN is never equal to anything.

#include "model/entities/Lap.h"
#include "model/values/Units.h"

#include <QMap>
#include <QMetaType>

#include <limits>

struct DataPosition
{
    double time = std::numeric_limits<double>::quiet_NaN();
    double distance = std::numeric_limits<double>::quiet_NaN();

    DataPosition() = default;
    DataPosition(double timeInLap, double distanceInLap)
        : time(timeInLap)
        , distance(distanceInLap)
    {
    }

    bool operator==(DataPosition const& other) const { return time == other.time && distance == other.distance; }
    bool operator!=(DataPosition const& other) const { return !(*this == other); }
};

struct CursorPosition
{
    Unit const* xUnit = nullptr;
    QMap<JyxReference<Lap>, DataPosition> lapPositions;
    double rawValue = 0.0;

    bool operator==(CursorPosition const& other) const
    {
        return xUnit == other.xUnit && rawValue == other.rawValue && lapPositions == other.lapPositions;
    }
    bool operator!=(CursorPosition const& other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(DataPosition)
Q_DECLARE_METATYPE(CursorPosition)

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
//
// The map is keyed by handles, which order by address: what is shown per lap goes through
// lapsInOrder(), the order of the lap selection, never through the map's own order.
// inSelectionOrder() puts any list of laps in that order.

#include "model/entities/Lap.h"
#include "model/entities/SortPredicates.h"
#include "model/values/Units.h"

#include <QList>
#include <QMap>
#include <QMetaType>

#include <algorithm>
#include <limits>

// The laps in the order of GlobalState::getSelectedLaps(): by track layout, run start and lap
// number.
inline QList<JyxReference<Lap>> inSelectionOrder(QList<JyxReference<Lap>> laps)
{
    std::sort(laps.begin(), laps.end(), lapsLessThanByTracksThenStartThenOrder);
    return laps;
}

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

    // The laps of the map in selection order.
    QList<JyxReference<Lap>> lapsInOrder() const { return inSelectionOrder(lapPositions.keys()); }

    bool operator==(CursorPosition const& other) const
    {
        return xUnit == other.xUnit && rawValue == other.rawValue && lapPositions == other.lapPositions;
    }
    bool operator!=(CursorPosition const& other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(DataPosition)
Q_DECLARE_METATYPE(CursorPosition)

// Finding this store's own track, layout, vehicle or driver for one of another store (a parser's
// scratch store, a package, the cloud), recognising a layout from a GPS position, and copying
// tracks, vehicles and drivers in. Names are compared in normalised form (no accents, lower
// case).

#include "model/entities/Run.h"
#include "model/storage/Store.h"
#include "model/foundation/TextUtilities.h"

#include <limits>

namespace {

// The entities of the list whose normalised name equals that of `name`, in list order.
template <class T>
QList<JyxReference<T>> withNormalizedName(QList<JyxReference<T>> const& entities, QString const& name)
{
    // Normalised once, before the loop; the entities supply their own normalised names, so both
    // sides have to follow the same rules for equal names to meet.
    QString const wanted = normalize(name);
    QList<JyxReference<T>> result;
    for (JyxReference<T> const& entity : entities) {
        if (entity && entity->getNormalizedName() == wanted)
            result.append(entity);
    }
    return result;
}

// The entity itself when it is in the list; otherwise the last one with the same normalised name.
template <class T> JyxReference<T> mostSimilar(QList<JyxReference<T>> const& entities, JyxReference<T> const& wanted)
{
    // Has to come before the name is read, since a null reference has none.
    if (!wanted)
        return JyxReference<T>::null;
    QString const name = wanted->getNormalizedName();
    JyxReference<T> candidate;
    for (JyxReference<T> const& entity : entities) {
        // Identity ends the search, while a name match is only remembered, so a namesake earlier
        // in the list cannot displace the entity itself. With two entities A and B both named
        // "monza", in that order, asking for A gives A; asking for a third "Monza" from another
        // store gives B.
        if (entity == wanted)
            return entity;
        if (entity && entity->getNormalizedName() == name)
            candidate = entity;
    }
    return candidate;
}

// Within this distance of the position a layout is taken at once; beyond the search radius never.
constexpr double IMMEDIATE_MATCH_METRES = 100.0;
// Inclusive, unlike the immediate limit: a distance of exactly 10000 still counts, one of exactly
// 100 is not yet immediate.
constexpr double SEARCH_RADIUS_METRES = 10000.0;

} // namespace

QList<JyxReference<Track>> Store::getTracksByName(QString const& name)
{
    return withNormalizedName(getTracks(), name);
}

QList<JyxReference<TrackLayout>> Store::getUserTrackLayoutsByName(QString const& name)
{
    return withNormalizedName(getUserTrackLayouts(), name);
}

QList<JyxReference<TrackLayout>> Store::getTrackLayoutsByName(QString const& name)
{
    return withNormalizedName(getTrackLayouts(), name);
}

QList<JyxReference<Vehicle>> Store::getVehiclesByName(QString const& name)
{
    return withNormalizedName(getVehicles(), name);
}

QList<JyxReference<Driver>> Store::getDriversByName(QString const& name)
{
    return withNormalizedName(getDrivers(), name);
}

// Walks the layouts offered for the parser type and returns the first one found under 100 m, else
// the nearest within the search radius, else null. List order therefore matters at close range:
// layouts at 4000, 90 and 20 m, in that order, give the one at 90 m.
JyxReference<TrackLayout> Store::getTrackLayoutByLocationAndParser(Location2D const& location, ParserType parserType)
{
    JyxReference<TrackLayout> best;
    double bestDistance = std::numeric_limits<double>::max();
    double const minimumQuality = Run::getMinimumViableGPSQuality(Jyx::MODE_IMPORT);
    for (JyxReference<TrackLayout> const& layout : getTrackLayoutsForParserType(parserType)) {
        if (!layout)
            continue;
        LocationList const splitPoints = layout->getSplitPoints();
        if (!splitPoints.isEmpty()) {
            double const d = splitPoints.first().distanceTo(location);
            if (d <= SEARCH_RADIUS_METRES) {
                if (d < IMMEDIATE_MATCH_METRES)
                    return layout;
                // Strictly smaller, so of two layouts at the same distance the earlier one stays.
                if (d < bestDistance) {
                    best = layout;
                    bestDistance = d;
                }
            }
            // Split points settle the matter alone: even when the first one is too far away, the
            // runs of this layout are not consulted.
            continue;
        }
        // Without split points the layout is placed by the GPS midpoints of its recorded runs,
        // each of which may bring it closer.
        for (JyxReference<Run> const& run : getRuns(layout)) {
            Location2D const midpoint = run->getGPSMidpoint();
            if (midpoint.latitude == 0.0 || midpoint.longitude == 0.0)
                continue;
            double const d = midpoint.distanceTo(location);
            if (d > SEARCH_RADIUS_METRES)
                continue;
            // Has to precede the immediate match, or a run with poor GPS could decide the layout
            // just by being near.
            if (run->getGPSQuality() < minimumQuality)
                continue;
            if (d < IMMEDIATE_MATCH_METRES)
                return layout;
            if (d < bestDistance) {
                best = layout;
                bestDistance = d;
            }
        }
    }
    return bestDistance <= SEARCH_RADIUS_METRES ? best : JyxReference<TrackLayout>::null;
}

// Like mostSimilar, but a shared third-party id counts as much as identity: whichever of the two
// turns up first in the list is returned. A name match is the fallback, the last one winning, and
// null means nothing matched.
JyxReference<TrackLayout> Store::getMostSimilarTrackLayout(JyxReference<TrackLayout> const& layout)
{
    if (!layout)
        return JyxReference<TrackLayout>::null;
    QString const name = layout->getNormalizedName();
    QString const externalId = layout->getThirdPartyId();
    JyxReference<TrackLayout> candidate;
    for (JyxReference<TrackLayout> const& own : getTrackLayouts()) {
        if (!own)
            continue;
        if (own == layout)
            return own;
        QString const ownExternalId = own->getThirdPartyId();
        // Without the empty check, two layouts that both lack an id would compare equal and the
        // first such layout would be returned.
        if (!ownExternalId.isEmpty() && ownExternalId == externalId)
            return own;
        if (own->getNormalizedName() == name)
            candidate = own;
    }
    return candidate;
}

JyxReference<Track> Store::getMostSimilarTrack(JyxReference<Track> const& track)
{
    return mostSimilar(getTracks(), track);
}

JyxReference<Vehicle> Store::getMostSimilarVehicle(JyxReference<Vehicle> const& vehicle)
{
    return mostSimilar(getVehicles(), vehicle);
}

JyxReference<Driver> Store::getMostSimilarDriver(JyxReference<Driver> const& driver)
{
    return mostSimilar(getDrivers(), driver);
}

// Null counts as existing here, but not for vehicles and drivers below. importRun tests for null
// itself before calling any of the three, so it accepts a missing one of each kind.
bool Store::trackLayoutExists(JyxReference<TrackLayout> const& layout)
{
    return !layout || getTrackLayouts().contains(layout);
}

bool Store::vehicleExists(JyxReference<Vehicle> const& vehicle)
{
    return vehicle && getVehicles().contains(vehicle);
}

bool Store::driverExists(JyxReference<Driver> const& driver)
{
    return driver && getDrivers().contains(driver);
}

// A null source gives a blank track; the check also keeps getName from being called on null.
JyxReference<Track> Store::newTrack(JyxReference<Track> const& other)
{
    if (!other)
        return newTrack();
    return newTrack(other, other->getName());
}

// Copies the track's own fields under the given name, and touches no layouts.
JyxReference<Track> Store::newTrack(JyxReference<Track> const& other, QString const& name)
{
    JyxReference<Track> const track = newTrack();
    // Set before the null check, so the name is kept even when there is no source to copy from.
    track->setName(name);
    if (!other)
        return track;
    track->setAlternateNames(other->getAlternateNames());
    track->setOfficial(other->isOfficial());
    track->setLocation(other->getLocation());
    track->setCountry(other->getCountry());
    return track;
}

// Creates a new vehicle on every call, without looking for a namesake; getMostSimilarVehicle is
// the way to find one first.
JyxReference<Vehicle> Store::newVehicle(JyxReference<Vehicle> const& other)
{
    JyxReference<Vehicle> const vehicle = newVehicle();
    if (!other)
        return vehicle;
    vehicle->setCurrentSetup(other->getCurrentSetup());
    vehicle->setSetups(other->getSetups());
    vehicle->setName(other->getName());
    return vehicle;
}

JyxReference<Driver> Store::newDriver(JyxReference<Driver> const& other)
{
    JyxReference<Driver> const driver = newDriver();
    if (!other)
        return driver;
    driver->setIcon(other->getIcon());
    driver->setName(other->getName());
    return driver;
}

// Local objects from the service's records: each conversion writes a cloud record into the
// local object the caller found or made, resolving references through cloud ids.

#include "cloud/sync/QjStore.h"

#include "cloud/client/QuorvaneValues.h"
#include "cloud/sync/QjSyncLogger.h"
#include "model/entities/Driver.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Share.h"
#include "model/entities/SplitSource.h"
#include "model/entities/Team.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Data.h"

#include <cmath>
#include <limits>

namespace {

// Seconds from the service into nanoseconds: negative and NaN give 0.
qint64 secondsToNs(double seconds)
{
    // NaN needs its own test, since comparing it with <= gives false and it would reach the
    // conversion below.
    if (std::isnan(seconds) || seconds <= 0.0)
        return 0;
    double const ns = seconds * double(TD_ONE_SECOND);
    // A qint64 ends near 9.223e18, and converting a double beyond its range is undefined, so
    // values from 9.2e18 up, infinity included, become the maximum. Below that the cast drops the
    // fraction.
    if (ns >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    return qint64(ns);
}

Lap::Type lapTypeFromCloud(int lapType)
{
    // Values other than -1 and 1 become normal laps, so an unknown type doesn't stop the import.
    switch (lapType) {
    case -1: return Lap::IN_LAP;
    case 1: return Lap::OUT_LAP;
    default: return Lap::NORMAL_LAP;
    }
}

// Shares and sessions don't use this helper, because they hold the row version back until their
// references are found. The pointer is used without a test, so callers check their reference
// first.
void setBookkeeping(WithProperties* object, QString const& id, QString const& rowVersion, QString const& ownerId)
{
    object->setProperty(WithProperties::CLOUD_ID, id);
    object->setProperty(WithProperties::ROW_VERSION, rowVersion);
    object->setProperty(WithProperties::OWNER_ID, ownerId);
}

// The laps of the run already match the record: as many, with the same times (within 1 µs).
// Their split times (sectors) are then kept.
bool lapsMatch(LapList const& laps, QList<Quorvane::Lap> const& cloudLaps)
{
    if (laps.size() != cloudLaps.size())
        return false;
    for (int i = 0; i < laps.size(); ++i) {
        // A stored lap of 61,500,000,900 ns against a cloud lap of 61,500,000,000 ns differs by
        // 900 and matches. A single lap that is 1,001 ns off makes the whole list differ.
        if (qAbs(laps.at(i)->getLapTime() - cloudLaps.at(i).durationNs) > 1000)
            return false;
    }
    return true;
}

} // namespace

void QjStore::setLocalUserFromCloud(JyxReference<Driver> const& driver, Quorvane::User const& user)
{
    if (!driver)
        return;
    setBookkeeping(driver.data(), user.id, user.rowVersion, user.ownerId);
    driver->setProperty(WithProperties::HANDLE, user.handle);
    driver->setProperty(WithProperties::AVATAR_URL, user.avatarUrl);
    driver->setCreatedOn(user.createdOn);
    driver->setName(user.getUserName());
    driver->setRemoved(user.deleted);
    // Set after the other fields, so the service's time stands even if an earlier setter changes
    // it.
    driver->setUpdatedOn(user.updatedOn);
}

void QjStore::setLocalTeamFromCloud(JyxReference<Team> const& team, Quorvane::Team const& record)
{
    if (!team)
        return;
    setBookkeeping(team.data(), record.id, record.rowVersion, record.ownerId);
    team->setProperty(WithProperties::HANDLE, record.handle);
    team->setProperty(WithProperties::AVATAR_URL, record.avatarUrl);
    team->setName(record.name);
    team->setDescription(record.description);
    team->setRemoved(record.deleted);
    team->setCreatedOn(record.createdOn);
    // An empty owner id gives a null owner silently; an id without a local driver gives null with
    // a warning. Either way setOwner() replaces the former owner, so users have to be stored
    // before the teams they own.
    JyxReference<Driver> owner;
    if (!record.ownerId.isEmpty()) {
        owner = getDriverWithProperty(WithProperties::CLOUD_ID, record.ownerId);
        if (!owner)
            QjSyncLogger::warning(QStringLiteral("Couldn't find driver for the owner of a team"));
    }
    team->setOwner(owner);
    team->setUpdatedOn(record.updatedOn);
}

void QjStore::setLocalTrackFromCloud(JyxReference<Track> const& track, Quorvane::Track const& record)
{
    if (!track)
        return;
    setBookkeeping(track.data(), record.id, record.rowVersion, record.ownerId);
    track->setCreatedOn(record.createdOn);
    track->setLocation(record.location);
    track->setName(record.name);
    track->setOfficial(record.isOfficial);
    track->setRemoved(record.deleted);
    track->setCountry(record.country);
    track->setUpdatedOn(record.updatedOn);
}

// Builds the list as start, segments, end. With two segments and an end equal to the start the
// result has three points, as the shared point is stored once; with a different end it has four. A
// start or end at 0, 0 is left out.
LocationList QjStore::splitPointsFromCloud(Quorvane::Layout const& record)
{
    LocationList points = record.segments.toVector();
    Location2D const& start = record.startPoint;
    Location2D const& end = record.endPoint;
    if (start.latitude != 0.0 && start.longitude != 0.0)
        points.prepend(start);
    if (end.latitude != 0.0 && end.longitude != 0.0
        && (end.latitude != start.latitude || end.longitude != start.longitude))
        points.append(end);
    return points;
}

void QjStore::setLocalLayoutFromCloud(
    JyxReference<TrackLayout> const& layout, Quorvane::Layout const& record, JyxReference<Track> const& track)
{
    if (!layout)
        return;
    // Without a track the layout is removed, and nothing from the record is written, not even the
    // row version.
    if (!track) {
        layout->remove();
        return;
    }
    setBookkeeping(layout.data(), record.id, record.rowVersion, record.ownerId);
    layout->setCreatedOn(record.createdOn);
    layout->setName(record.name);
    layout->setOfficial(record.isOfficial);
    layout->setRemoved(record.deleted);
    layout->setSplitPoints(splitPointsFromCloud(record));
    // The count becomes at least 1 and the delay at most the count minus 1. A count of 3 with a
    // delay of 5 gives 3 and 2; a count of 0 with a delay of 0 gives 1 and 0.
    int const magnets = record.magnetCount > 0 ? record.magnetCount : 1;
    layout->setMagnetCount(magnets);
    layout->setMagnetDelay(magnets > record.magnetDelay ? record.magnetDelay : magnets - 1);
    layout->setIrDelayTime(secondsToNs(record.irDelayTime));
    layout->setLoopDelayTime(secondsToNs(record.loopDelayTime));
    layout->setStartFinishReceiver(record.receiverType);
    layout->setSplitReceiver(record.receiverType);
    layout->setType(record.typeTrackId == 9 ? TrackLayout::KART : TrackLayout::CAR);
    layout->setTrack(track);
    layout->setSimulatorPlatform(static_cast<SimulatorPlatform>(record.simulatorPlatform));
    layout->setThirdPartyId(record.thirdPartyId);
    layout->setStartingPointAngle(record.startingPointAngle);
    layout->setUpdatedOn(record.updatedOn);
}

void QjStore::setLocalVehicleFromCloud(JyxReference<Vehicle> const& vehicle, Quorvane::Vehicle const& record)
{
    if (!vehicle)
        return;
    setBookkeeping(vehicle.data(), record.id, record.rowVersion, record.ownerId);
    vehicle->setCreatedOn(record.createdOn);
    vehicle->setName(record.name);
    vehicle->setRemoved(record.deleted);
    vehicle->setUpdatedOn(record.updatedOn);
}

void QjStore::setLocalDataFromCloud(JyxReference<Data> const& data, Quorvane::EntityFileInfo const& record)
{
    if (!data)
        return;
    data->setPropertiesAndMetadata({qMakePair(WithProperties::CLOUD_ID, record.id),
                                       qMakePair(WithProperties::ROW_VERSION, record.rowVersion),
                                       qMakePair(WithProperties::OWNER_ID, record.ownerId)},
        record.createdOn, record.deleted, record.updatedOn);
}

void QjStore::setLocalShareFromCloud(JyxReference<Share> const& share, Quorvane::ShareInfo const& record)
{
    if (!share)
        return;
    share->setProperty(WithProperties::CLOUD_ID, record.id);
    share->setProperty(WithProperties::OWNER_ID, record.ownerId);
    share->setCreatedOn(record.createdOn);
    share->setRemoved(record.deleted);

    JyxReference<JyxObject> source;
    if (record.sharedEntityType == 1) {
        source = getRunWithProperty(WithProperties::CLOUD_ID, record.sharedEntityId);
        if (!source)
            QjSyncLogger::warning(QStringLiteral("Couldn't find session for share"));
    } else {
        QjSyncLogger::warning(
            QStringLiteral("Invalid share type %1. Can only share sessions").arg(record.sharedEntityType));
    }
    JyxReference<JyxObject> destination;
    if (record.destinationEntityType == 3) {
        destination = getTeamWithProperty(WithProperties::CLOUD_ID, record.destinationEntityId);
        if (!destination)
            QjSyncLogger::warning(QStringLiteral("Couldn't find team for share"));
    } else if (record.destinationEntityType == 2) {
        destination = getDriverWithProperty(WithProperties::CLOUD_ID, record.destinationEntityId);
        if (!destination)
            QjSyncLogger::warning(QStringLiteral("Couldn't find user for share"));
    } else {
        QjSyncLogger::warning(QStringLiteral("Invalid share with type %1. Can only share with teams or users")
                                  .arg(record.destinationEntityType));
    }
    // Both ends are set together or not at all. If the session is known but the team isn't, the
    // share keeps its former ends, row version and update time, so it doesn't pass for up to date.
    if (source && destination) {
        share->setSourceAndDestination(source, destination);
        share->setProperty(WithProperties::ROW_VERSION, record.rowVersion);
        share->setUpdatedOn(record.updatedOn);
    } else {
        QjSyncLogger::warning(QStringLiteral("Could not find source/destination objects for sharing."));
    }
}

void QjStore::setLocalLapsFromCloud(JyxReference<Run> const& run, Quorvane::Session const& session)
{
    LapList const existing = run->getLaps();
    // An empty session must not take this shortcut: with no laps on either side lapsMatch() is
    // true, yet the run still needs the single lap made at the end of this method.
    if (!session.laps.isEmpty() && lapsMatch(existing, session.laps)) {
        // Same laps: keep their split times, take what the service may have changed.
        for (int i = 0; i < existing.size(); ++i) {
            existing.at(i)->setHidden(session.laps.at(i).hidden);
            existing.at(i)->setLapType(lapTypeFromCloud(session.laps.at(i).lapType));
        }
        return;
    }
    // The old laps are all replaced, and their sector times go with them. The loop uses the list
    // fetched before the first removal.
    for (JyxReference<Lap> const& lap : existing)
        lap->remove();
    LapList const laps = run->newLaps(session.laps.size());
    for (int i = 0; i < session.laps.size(); ++i) {
        Quorvane::Lap const& cloudLap = session.laps.at(i);
        // Covers newLaps() giving fewer laps than asked for. With five cloud laps and three new
        // ones, the times of the fourth and fifth are appended as further splits of the third.
        if (i < laps.size()) {
            // New laps are shown and normal: write only what differs (one row write each).
            if (cloudLap.hidden)
                laps.at(i)->setHidden(true);
            if (lapTypeFromCloud(cloudLap.lapType) != Lap::NORMAL_LAP)
                laps.at(i)->setLapType(lapTypeFromCloud(cloudLap.lapType));
            laps.at(i)->setSplitTimes({cloudLap.durationNs});
        } else if (!laps.isEmpty()) {
            laps.last()->appendSplitTime(cloudLap.durationNs);
        }
    }
    // A run that still has no laps gets one out lap spanning the whole session.
    if (run->getLapCount() == 0) {
        JyxReference<Lap> const lap = run->newFirstLap();
        if (lap) {
            lap->addSplitTime(session.durationNs);
            lap->setLapType(Lap::OUT_LAP);
        }
    }
}

// Writes plain fields and laps first, then the references, and the update time and row version
// last. Drivers, vehicles and layouts given by cloud id must already be stored, as those ids are
// only looked up here.
void QjStore::setLocalSessionFromCloud(JyxReference<Run> const& run, Quorvane::Session const& session)
{
    if (!run)
        return;
    run->setProperty(WithProperties::CLOUD_ID, session.id);
    run->setProperty(WithProperties::OWNER_ID, session.ownerId);
    run->setCreatedOn(session.createdOn);
    run->setRemoved(session.deleted);
    run->setStartTime(session.start);
    run->setName(session.name);
    run->setNotes(session.description);
    run->setVisibility(static_cast<SessionVisibility>(session.visibility));
    run->setTags(session.notes);
    run->setParserType(Quorvane::getParserTypeFromOriginalTelemetryId(session.source));

    setLocalLapsFromCloud(run, session);

    // Turns false when a cloud id has no local match. An empty id is no failure: the reference is
    // then found or made by name, or left null.
    bool complete = true;
    JyxReference<Driver> driver;
    if (!session.driverId.isEmpty()) {
        driver = getDriverWithProperty(WithProperties::CLOUD_ID, session.driverId);
        if (!driver) {
            QjSyncLogger::warning(QStringLiteral("Driver for session doesn't exist, ignoring"));
            complete = false;
        }
    } else if (!session.driverName.isEmpty()) {
        // Only a driver with an empty getQjId() may stand in for a bare name, so one that has an
        // id isn't tied to this run just for sharing the name.
        for (JyxReference<Driver> const& candidate : getDriversByName(session.driverName)) {
            if (getQjId(candidate.data()).isEmpty()) {
                driver = candidate;
                break;
            }
        }
        // A removed match isn't revived; a new driver takes its place, owned by the session's
        // owner.
        if (!driver || driver->isRemoved()) {
            driver = newDriver();
            driver->setName(session.driverName);
            driver->setProperty(WithProperties::OWNER_ID, session.ownerId);
        }
    }
    if (driver)
        driver->setIcon(Quorvane::parseDriverIconURL(session.driverIconURL));
    run->setDriver(driver);

    JyxReference<Vehicle> vehicle;
    // Vehicles follow the same path as drivers: by cloud id, or by name only if the id is empty,
    // with a new one made if no usable match is found.
    if (!session.vehicleId.isEmpty()) {
        vehicle = getVehicleWithProperty(WithProperties::CLOUD_ID, session.vehicleId);
        if (!vehicle) {
            QjSyncLogger::warning(QStringLiteral("Vehicle for session doesn't exist, ignoring"));
            complete = false;
        }
    } else if (!session.vehicleName.isEmpty()) {
        for (JyxReference<Vehicle> const& candidate : getVehiclesByName(session.vehicleName)) {
            if (getQjId(candidate.data()).isEmpty()) {
                vehicle = candidate;
                break;
            }
        }
        if (!vehicle || vehicle->isRemoved()) {
            vehicle = newVehicle();
            vehicle->setName(session.vehicleName);
            vehicle->setProperty(WithProperties::OWNER_ID, session.ownerId);
        }
    }
    run->setVehicle(vehicle);

    // Layouts have no fallback by name. Without an id the run is left with no layout and still
    // counts as complete.
    JyxReference<TrackLayout> layout;
    if (!session.layoutId.isEmpty()) {
        layout = getTrackLayoutWithProperty(WithProperties::CLOUD_ID, session.layoutId);
        if (!layout) {
            QjSyncLogger::warning(QStringLiteral("Ignoring layout of session"));
            complete = false;
        }
    }
    run->setTrackLayout(layout);

    // Has to follow the lap import, which would otherwise overwrite the recalculated laps, and
    // setTrackLayout(), so that the timing is worked out with the new layout in place.
    SplitSource const source = run->getSplitSource();
    if (source.type == 2 && source.info.startFinishReceiver == TrackReceiver::GPS
        && source.info.splitReceiver == TrackReceiver::GPS && !source.info.splitPoints.isEmpty())
        run->recalculateLapsWithGPSTiming();

    // After a failed lookup the version and update time are held back, so the run isn't marked as
    // matching the service's record. The fields written above stay.
    if (complete) {
        run->setUpdatedOn(session.updatedOn);
        run->setProperty(WithProperties::ROW_VERSION, session.rowVersion);
    }
}

// Cloud records made from local objects, for the upload step: units, codes and coordinates
// converted to the service's; nothing local is changed.

#include "cloud/sync/QjStore.h"

#include "cloud/client/QuorvaneIds.h"
#include "cloud/client/QuorvaneValues.h"
#include "model/entities/Driver.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Data.h"
#include "model/values/Units.h"
#include "model/views/ConversionDataView.h"
#include "model/views/DataView.h"

#include <QColor>

#include <cmath>

namespace {

// The service's kinds of record.
QString const TYPE_TRACK = QStringLiteral("track");
QString const TYPE_LAYOUT = QStringLiteral("layout");
QString const TYPE_VEHICLE = QStringLiteral("vehicle");
QString const TYPE_SESSION = QStringLiteral("session");
QString const TYPE_ENTITY_FILE = QStringLiteral("entityFile");

// The channel data code has two uses: it is the category of a data file and also the subcategory
// of one whose channel is absent.
constexpr int CATEGORY_CHANNEL_DATA = 2000;
constexpr int CATEGORY_SOURCE_FILE = 3000;

// Layout type codes of the service: kart circuits and everything else.
constexpr int TYPE_TRACK_KART = 9;
constexpr int TYPE_TRACK_OTHER = 100;

// Both ids go into one arg() call, which fills the two places in a single pass, so a percent sign
// inside the first id can't be taken for a place marker. Entity a1 and file f7 give
// Sessions/a1/f7.
QString storagePath(QString const& entityId, QString const& fileId)
{
    return QStringLiteral("Sessions/%1/%2").arg(entityId, fileId);
}

// Maximum, minimum and mean of a series in the unit; zeros without a series.
struct Extremes
{
    double max = 0.0;
    double min = 0.0;
    double avg = 0.0;
};

// The view is wrapped in a converting view, and the three figures are read through its
// getConverted methods, so they come out in the requested unit whatever unit the series is kept
// in. A null view is legal and returns the zeros of a fresh Extremes, so callers needn't test for
// one.
Extremes extremesIn(JyxReference<DataView> const& view, Unit::Specific unit)
{
    Extremes extremes;
    if (!view)
        return extremes;
    JyxReference<DataView> const converted(new ConversionDataView(view, Unit::getSpecificUnit(unit)));
    extremes.max = converted->getConvertedMaxY();
    extremes.min = converted->getConvertedMinY();
    extremes.avg = converted->getConvertedAvgY();
    return extremes;
}

// Only in and out laps have a sign of their own; every other lap type becomes 0.
int cloudLapType(Lap::Type type)
{
    switch (type) {
    case Lap::IN_LAP: return -1;
    case Lap::OUT_LAP: return 1;
    default: return 0;
    }
}

} // namespace

namespace {

// The members every object record shares.
template <class Record, class Object>
void fillCommon(Record& record, Object* object, QString const& userId, QString const& type)
{
    // The object is dereferenced without a test, so callers must return early on a null reference.
    // They also call this before setting their own fields, because some of them replace values
    // written here or read record.id afterwards.
    record.id = QjStore::getQjId(object);
    record.rowVersion = QjStore::getQjRowVersion(object);
    record.ownerId = QjStore::getQjOwnerId(object, userId);
    // The lookup already receives the user id but can still come back empty; this makes the
    // current user the owner in that case.
    if (record.ownerId.isEmpty())
        record.ownerId = userId;
    record.createdOn = object->getCreatedOn();
    record.updatedOn = object->getUpdatedOn();
    record.deleted = object->isRemoved();
    record.type = type;
}

} // namespace

// Shifts each coordinate by whole periods, 180 for latitude and 360 for longitude, until it lies
// in range. Longitude 190 gives floor(370 / 360) = 1 and becomes -170; 540 gives floor(720 / 360)
// = 2 and becomes -180. Values in range, the bounds included, pass unchanged.
Location2D QjStore::normalizedCloudPoint(Location2D const& point)
{
    Location2D normalized = point;
    // A reference into the copy, so the corrections below reach the returned point and leave the
    // caller's as it was.
    double& latitude = normalized.latitude;
    if (latitude < -90.0)
        latitude += 180.0 * std::floor(std::fabs(latitude - 90.0) / 180.0);
    else if (latitude > 90.0)
        latitude -= 180.0 * std::floor((latitude + 90.0) / 180.0);
    double& longitude = normalized.longitude;
    if (longitude < -180.0)
        longitude += 360.0 * std::floor(std::fabs(longitude - 180.0) / 360.0);
    else if (longitude > 180.0)
        longitude -= 360.0 * std::floor((longitude + 180.0) / 360.0);
    return normalized;
}

// A null track gives a default record without id or type, the same answer the other builders for
// local objects give to null.
Quorvane::Track QjStore::createCloudTrackFromLocal(JyxReference<Track> const& track) const
{
    Quorvane::Track record;
    if (!track)
        return record;
    fillCommon(record, track.data(), m_userId, TYPE_TRACK);
    record.isOfficial = track->isOfficial();
    record.name = track->getName();
    record.location = track->getLocation();
    record.country = track->getCountry();
    return record;
}

Quorvane::Layout QjStore::createCloudLayoutFromLocal(JyxReference<TrackLayout> const& layout) const
{
    Quorvane::Layout record;
    if (!layout)
        return record;
    fillCommon(record, layout.data(), m_userId, TYPE_LAYOUT);
    record.isOfficial = layout->isOfficial();
    record.name = layout->getName();

    // The first split point is the start line and the rest become segments in their order. Points
    // A, B, C give start A, end A and segments B, C. Without points, start and end keep their
    // defaults and there are no segments.
    LocationList const points = layout->getSplitPoints();
    if (!points.isEmpty())
        record.startPoint = normalizedCloudPoint(points.first());
    // Copied after normalizing, so start and end are identical and the layout is closed.
    record.endPoint = record.startPoint;
    for (int i = 1; i < points.size(); ++i)
        record.segments.append(normalizedCloudPoint(points.at(i)));

    // There is at least one magnet, and the delay is held between 0 and one less than the count.
    // Three magnets with delay 5 send 3 and 2; no magnets with delay 4 send 1 and 0.
    int const magnets = layout->getMagnetCount() > 0 ? layout->getMagnetCount() : 1;
    int const delay = magnets > layout->getMagnetDelay() ? layout->getMagnetDelay() : magnets - 1;
    record.magnetCount = magnets;
    record.magnetDelay = qMax(0, delay);
    // Both operands are cast before dividing, so fractions of a second survive.
    record.loopDelayTime = double(layout->getLoopDelayTime()) / double(TD_ONE_SECOND);
    record.irDelayTime = double(layout->getIrDelayTime()) / double(TD_ONE_SECOND);
    record.receiverType = layout->getStartFinishReceiver();
    JyxReference<Track> const track = layout->getTrack();
    record.trackId = track ? getQjId(track.data()) : QString();
    record.typeTrackId = layout->getType() == TrackLayout::KART ? TYPE_TRACK_KART : TYPE_TRACK_OTHER;
    record.surfaceType = 1;
    record.simulatorPlatform = int(layout->getSimulatorPlatform());
    record.thirdPartyId = layout->getThirdPartyId();
    record.startingPointAngle = layout->getStartingPointAngle();
    // Direction and turn count are constants here, not worked out from the split points.
    record.isClockwise = false;
    record.turnCount = 0;
    return record;
}

Quorvane::Vehicle QjStore::createCloudVehicleFromLocal(JyxReference<Vehicle> const& vehicle) const
{
    Quorvane::Vehicle record;
    if (!vehicle)
        return record;
    // Must run before the update time is cleared below, since it copies the local one into the
    // record.
    fillCommon(record, vehicle.data(), m_userId, TYPE_VEHICLE);
    // The service keeps its own update time of a vehicle.
    record.updatedOn = QDateTime();
    record.name = vehicle->getName();
    return record;
}

Quorvane::Session QjStore::createCloudSessionFromLocal(JyxReference<Run> const& run) const
{
    Quorvane::Session record;
    if (!run)
        return record;
    fillCommon(record, run.data(), m_userId, TYPE_SESSION);
    record.name = run->getName();
    // These two don't pair by name: local notes go to the description, and local tags go to the
    // notes.
    record.description = run->getNotes();
    record.notes = run->getTags();
    record.visibility = int(run->getVisibility());
    record.source = Quorvane::getOriginalTelemetryIdFromParserType(run->getParserType());
    record.checksum = run->getSourceFileChecksum();

    qint64 const runTime = run->getRunTime();
    record.start = run->getStartTime();
    // The finish is cut to whole milliseconds, while durationNs keeps the full value and duration
    // keeps the fraction. A run of 61.2345 s finishes 61234 ms after its start and has duration
    // 61234.5.
    record.finish = record.start.addMSecs(runTime / TD_ONE_MSECOND);
    record.durationNs = runTime;
    record.duration = double(runTime) / double(TD_ONE_MSECOND);
    record.fastestLap = double(run->getBestTime()) / double(TD_ONE_MSECOND);

    // Fetched once and used again for each lap below; without a channel, the matching figures are
    // left at their defaults in the session and its laps.
    JyxReference<Channel> const speedChannel = run->getSpeedChannel();
    JyxReference<Channel> const distanceChannel = run->getDistanceChannel();
    if (speedChannel) {
        Extremes const speed = extremesIn(run->getDataView(speedChannel, QColor(), false, false, false), Unit::METERS_PER_SECOND);
        record.topSpeed = speed.max;
        record.lowSpeed = speed.min;
        record.avgSpeed = speed.avg;
    }
    if (distanceChannel) {
        Extremes const distance = extremesIn(run->getDataView(distanceChannel, QColor(), false, false, false), Unit::METERS);
        // The span, not the maximum, so a series that doesn't begin at zero still gives the
        // distance covered: 1200 to 3400 m is 2200 m.
        record.distance = distance.max - distance.min;
    }

    JyxReference<TrackLayout> const layout = run->getTrackLayout();
    record.layoutId = layout ? getQjId(layout.data()) : QString();
    if (JyxReference<Driver> const driver = run->getDriver()) {
        record.driverId = getQjId(driver.data());
        record.driverName = driver->getName();
        record.driverIconURL = Quorvane::formatDriverIconURL(driver->getIcon());
    }
    if (JyxReference<Vehicle> const vehicle = run->getVehicle()) {
        record.vehicleId = getQjId(vehicle.data());
        record.vehicleName = vehicle->getName();
    }

    LapList const laps = run->getLaps();
    for (int i = 0; i < laps.size(); ++i) {
        JyxReference<Lap> const& lap = laps.at(i);
        if (!lap)
            continue;
        Quorvane::Lap cloudLap;
        qint64 const lapTime = lap->getLapTime();
        // Start and duration are cut to milliseconds separately, so a finish can fall 1 ms short
        // of the next start. A lap from 10.0006 s lasting 5.0006 s ends at 15000 ms, while one
        // starting at 15.0012 s begins at 15001.
        cloudLap.start = record.start.addMSecs(lap->getLapStartInRun() / TD_ONE_MSECOND);
        cloudLap.finish = cloudLap.start.addMSecs(lapTime / TD_ONE_MSECOND);
        cloudLap.durationNs = lapTime;
        cloudLap.duration = double(lapTime) / double(TD_ONE_MSECOND);
        cloudLap.lapType = cloudLapType(lap->getLapType());
        // The index in the local list, so a skipped null lap leaves a gap: with the second of
        // three missing, the orders are 0 and 2.
        cloudLap.order = i;
        // Relies on fillCommon having set the session's id before the loop.
        cloudLap.sessionId = record.id;
        cloudLap.hidden = lap->isHidden();
        if (speedChannel) {
            Extremes const speed = extremesIn(lap->getDataView(speedChannel, false, false, false), Unit::METERS_PER_SECOND);
            cloudLap.topSpeed = speed.max;
            cloudLap.lowSpeed = speed.min;
            cloudLap.avgSpeed = speed.avg;
        }
        if (distanceChannel) {
            Extremes const distance = extremesIn(lap->getDataView(distanceChannel, false, false, false), Unit::METERS);
            cloudLap.distance = distance.max - distance.min;
        }
        record.laps.append(cloudLap);
    }
    return record;
}

// The bytes serve only for the size; the record doesn't carry them.
Quorvane::EntityFileInfo QjStore::createCloudEntityFileFromLocal(JyxReference<Data> const& data, QByteArray const& bytes) const
{
    Quorvane::EntityFileInfo record;
    if (!data)
        return record;
    fillCommon(record, data.data(), m_userId, TYPE_ENTITY_FILE);
    JyxReference<Run> const run = data->getRun();
    record.entityId = run ? getQjId(run.data()) : QString();
    record.typeCategoryId = CATEGORY_CHANNEL_DATA;
    JyxReference<Channel> const channel = data->getChannel();
    record.typeSubCategoryId = channel ? Channel::getQuorvaneIdByType(channel->getType()) : CATEGORY_CHANNEL_DATA;
    record.size = bytes.size();
    // The path is built from both ids, so it has to follow their assignment.
    record.storageFilePath = storagePath(record.entityId, record.id);
    return record;
}

Quorvane::EntityFileInfo QjStore::createCloudEntityFileFromLocalSourceFile(JyxReference<Run> const& run) const
{
    Quorvane::EntityFileInfo record;
    if (!run)
        return record;
    fillCommon(record, run.data(), m_userId, TYPE_ENTITY_FILE);
    // fillCommon has just put the run's own id and row version in the record. The source file is a
    // separate object in the cloud, so both are replaced by the values kept in the run's
    // properties.
    record.id = run->getProperty(WithProperties::SOURCE_FILES_ID).toString();
    if (record.id.isEmpty())
        record.id = Quorvane::generateObjectId();
    // The run's id belongs here, as the entity that the file hangs on.
    record.entityId = getQjId(run.data());
    record.rowVersion = run->getProperty(WithProperties::SOURCE_FILES_ROW_VERSION).toString();
    record.typeCategoryId = CATEGORY_SOURCE_FILE;
    record.typeSubCategoryId = Quorvane::getOriginalTelemetryIdFromParserType(run->getParserType());
    record.size = 0;
    record.storageFilePath = storagePath(record.entityId, record.id);
    return record;
}

// The id comes from the caller and is set before the null test, so even a null invitation returns
// a record carrying it. Owner, dates and type aren't filled. The local destination becomes the
// recipient and the local source becomes the target.
Quorvane::Invitation QjStore::createCloudInvitationFromLocal(QString const& id, JyxReference<Invitation> const& invitation)
{
    Quorvane::Invitation record;
    record.id = id;
    if (!invitation)
        return record;
    record.recipientSpec = invitation->getDestinationIdentifier();
    record.recipientType = invitation->getDestinationType();
    record.targetSpec = invitation->getSourceIdentifier();
    record.targetType = invitation->getSourceType();
    record.message = invitation->getMessage();
    return record;
}

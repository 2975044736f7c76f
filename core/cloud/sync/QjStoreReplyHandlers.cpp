// The store's handlers of the requests a sync reply makes: records to collect, objects to
// remove, objects to upload; the lookup of the object a cycle is processing; the end of an
// object's exchange and failed uploads.

#include "cloud/sync/QjStore.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/client/QuorvaneIds.h"
#include "cloud/sync/QjEntityUploader.h"
#include "cloud/sync/QjSyncLogger.h"
#include "model/entities/Driver.h"
#include "model/entities/Run.h"
#include "model/entities/Share.h"
#include "model/entities/Team.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/values/Data.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

// Takes in what a sync reply asks of the local store and settles each object's exchange. The add
// and update handlers pass acceptRecord and then just collect the record; nothing is written to a
// local object at that point. Removals go through getProcessingObject, which returns an object
// only while it still carries the PROCESSING flag. handleObjectSynced and handleUploadError close
// an exchange: both take the id out of m_uploadingIds and then call checkSyncState, because an id
// left there keeps the cycle outstanding. A kind that the lookup's switch doesn't list yields a
// null reference.
JyxReference<Syncable> QjStore::findByCloudId(Store::ObjectType kind, QString const& id)
{
    QVariant const value(id);
    switch (kind) {
    case RUN: return getRunWithProperty(WithProperties::CLOUD_ID, value);
    case TRACK: return getTrackWithProperty(WithProperties::CLOUD_ID, value);
    case TRACK_LAYOUT: return getTrackLayoutWithProperty(WithProperties::CLOUD_ID, value);
    case VEHICLE: return getVehicleWithProperty(WithProperties::CLOUD_ID, value);
    case DATA: return getDataWithProperty(WithProperties::CLOUD_ID, value);
    case DRIVER: return getDriverWithProperty(WithProperties::CLOUD_ID, value);
    case TEAM: return getTeamWithProperty(WithProperties::CLOUD_ID, value);
    case SHARE: return getShareWithProperty(WithProperties::CLOUD_ID, value);
    default: return JyxReference<Syncable>();
    }
}

// Returns null in two cases that count differently: an unknown id is only logged, while an object
// with another dirty flag also marks the cycle's result through recordObjectError. Callers have to
// handle null in both cases.
JyxReference<Syncable> QjStore::getProcessingObject(QString const& id, Store::ObjectType const& kind)
{
    JyxReference<Syncable> const object = findByCloudId(kind, id);
    if (!object) {
        QjSyncLogger::warning(QStringLiteral("Unable to find processing object of type %1 with id %2").arg(int(kind)).arg(id));
        return JyxReference<Syncable>();
    }
    WithDirtyFlag::DirtyFlag const flag = object->getDirtyFlag();
    // An object that lost PROCESSING since the first flag pass no longer matches what the client
    // state described, so the reply's request is not applied to it.
    if (flag != WithDirtyFlag::PROCESSING) {
        QjSyncLogger::error(QStringLiteral("Incorrect dirty flag value %1 on object with type %2 and id %3")
                                .arg(int(flag))
                                .arg(int(kind))
                                .arg(id));
        recordObjectError(SYNC_FAIL_OBJECT_NOT_PROCESSING);
        return JyxReference<Syncable>();
    }
    return object;
}

// Reasons pile up in a set while the result only gets worse: SYNC_RESULT_FAILED is not lowered to
// SYNC_RESULT_OBJECT_ERRORS. After a server error and then a 412, the result stays FAILED and the
// 412's reason is still added. SYNC_FAIL_NONE_REASON marks the result without naming a reason.
void QjStore::recordObjectError(SyncFailReason reason)
{
    if (reason != SYNC_FAIL_NONE_REASON)
        m_syncFailReasons.insert(reason);
    if (m_syncResult != SYNC_RESULT_FAILED)
        m_syncResult = SYNC_RESULT_OBJECT_ERRORS;
}

bool QjStore::acceptRecord(QString const& recordId, char const* kind)
{
    // A record is applied only under the id of the diff that carried it, and only a valid id:
    // a damaged entity never creates or overwrites anything.
    if (!m_syncing)
        return false;
    // The comparison with the diff's id is exact, including case, unlike the one in
    // takeUploadAnswer. A refused record marks the cycle as having object errors, but the cycle
    // goes on.
    if (recordId != m_currentDiffId || !Quorvane::isValidObjectId(recordId)) {
        QjSyncLogger::warning(QStringLiteral("Ignoring a damaged %1 record for id %2").arg(QLatin1String(kind), m_currentDiffId));
        recordObjectError(SYNC_FAIL_NONE_REASON);
        return false;
    }
    return true;
}

void QjStore::handleAddTeam(Quorvane::Team const& team)
{
    if (acceptRecord(team.id, "team"))
        m_newTeams.append(team);
}

void QjStore::handleUpdateTeam(Quorvane::Team const& team)
{
    if (acceptRecord(team.id, "team"))
        m_updatedTeams.append(team);
}

void QjStore::handleAddLayout(Quorvane::Layout const& layout)
{
    if (!acceptRecord(layout.id, "layout"))
        return;
    // A layout without a track is dropped after acceptRecord has passed it, so it leaves a log
    // line and no object error in the result.
    if (layout.trackId.isEmpty()) {
        QjSyncLogger::warning(QStringLiteral("Ignoring cloud layout with no track"));
        return;
    }
    m_newLayouts.append(layout);
}

void QjStore::handleUpdateLayout(Quorvane::Layout const& layout)
{
    if (acceptRecord(layout.id, "layout"))
        m_updatedLayouts.append(layout);
}

void QjStore::handleAddTrack(Quorvane::Track const& track)
{
    if (acceptRecord(track.id, "track"))
        m_newTracks.append(track);
}

void QjStore::handleUpdateTrack(Quorvane::Track const& track)
{
    if (acceptRecord(track.id, "track"))
        m_updatedTracks.append(track);
}

void QjStore::handleAddVehicle(Quorvane::Vehicle const& vehicle)
{
    if (acceptRecord(vehicle.id, "vehicle"))
        m_newVehicles.append(vehicle);
}

void QjStore::handleUpdateVehicle(Quorvane::Vehicle const& vehicle)
{
    if (acceptRecord(vehicle.id, "vehicle"))
        m_updatedVehicles.append(vehicle);
}

void QjStore::handleAddUser(Quorvane::User const& user)
{
    // Tested before acceptRecord, so this one fixed id is skipped without counting as an object
    // error.
    if (user.id == QLatin1String("00000000-0000-0000-0000-000000000001")) {
        QjSyncLogger::warning(QStringLiteral("Ignoring track manager user."));
        return;
    }
    if (acceptRecord(user.id, "user"))
        m_newUsers.append(user);
}

void QjStore::handleUpdateUser(Quorvane::User const& user)
{
    if (acceptRecord(user.id, "user"))
        m_updatedUsers.append(user);
}

void QjStore::handleAddSession(Quorvane::Session const& session)
{
    if (acceptRecord(session.id, "session"))
        m_newSessions.append(session);
}

void QjStore::handleUpdateSession(Quorvane::Session const& session)
{
    if (acceptRecord(session.id, "session"))
        m_updatedSessions.append(session);
}

void QjStore::handleAddData(Quorvane::EntityFileInfo const& file)
{
    if (!acceptRecord(file.id, "entity file"))
        return;
    // Entity files are stored under their id, unlike the other records, which are appended to
    // lists.
    m_newEntityFiles.insert(file.id, file);
    // Reached only for an accepted record, so a refused one prepares no series writes.
    prepareForSeriesWrites();
}

void QjStore::handleUpdateData(Quorvane::EntityFileInfo const& file)
{
    if (!acceptRecord(file.id, "entity file"))
        return;
    m_updatedEntityFiles.insert(file.id, file);
    prepareForSeriesWrites();
}

void QjStore::handleAddShare(Quorvane::ShareInfo const& share)
{
    if (!acceptRecord(share.id, "share"))
        return;
    // Only shares of entity type 1 are collected; another value is logged and dropped without an
    // object error.
    if (share.sharedEntityType != 1) {
        QjSyncLogger::warning(QStringLiteral("Can't share entities of type %1, ignoring.").arg(share.sharedEntityType));
        return;
    }
    m_newShares.append(share);
}

void QjStore::handleUpdateShare(Quorvane::ShareInfo const& share)
{
    if (acceptRecord(share.id, "share"))
        m_updatedShares.append(share);
}

// Removes an object the service reports as deleted, but only while it is still PROCESSING, so a
// local change made during the cycle keeps the object. An unknown id, a wrong flag and an object
// that is not a JyxRemovableObject all end at the same null test.
void QjStore::handleDeleted(QString const& id, Store::ObjectType kind)
{
    if (!m_syncing)
        return;
    if (kind == DATA)
        QjSyncLogger::log(QStringLiteral("Handling delete of data with id %1").arg(id));
    JyxReference<Syncable> const object = getProcessingObject(id, kind);
    JyxReference<JyxRemovableObject> const removable = object.dynamicCast<JyxRemovableObject>();
    if (!removable)
        return;
    removable->remove();
    // Comes after remove(), so CLEAN is the last flag this method writes; it also runs the
    // completion test.
    handleObjectSynced(id, object);
}

// Accepts a null object: the id is still released and the completion test still runs, otherwise
// the cycle would wait for an object that can no longer be found.
void QjStore::handleObjectSynced(QString const& id, JyxReference<Syncable> const& object)
{
    if (object) {
        QjSyncLogger::log(QStringLiteral("Object with id %1 synced").arg(id));
        object->setDirtyFlag(WithDirtyFlag::CLEAN);
    } else {
        QjSyncLogger::warning(QStringLiteral("NULL object with id %1 synced").arg(id));
    }
    m_uploadingIds.remove(id);
    checkSyncState();
}

// Common end of a failed upload, also reached from the session and entity file handlers. It frees
// the in-flight slot and the id first, then records the failure on the object and in the cycle's
// result, and tests for completion last.
void QjStore::handleUploadError(QString const& id, JyxReference<Syncable> const& object, JyxOAuth::Error const& error)
{
    releaseUploadInFlight(id);
    if (m_entityUploader)
        m_entityUploader->entityUploadFinished(id);
    // An id that was not being uploaded is only logged; the rest of the method still runs for it.
    if (!m_uploadingIds.remove(id)) {
        QjSyncLogger::warning(
            QStringLiteral("Unexpected object with id %1 had an upload error - %2").arg(id, error.toString()));
    }
    // Only an answer about the object itself counts as a failure of the object: a stop, a dropped
    // connection or a server error says nothing about it, and must not shut it out for good.
    bool const objectFault = error.httpStatus == 400 || error.httpStatus == 412;
    if (object) {
        // The flag is set for every kind of error, the count only for an object fault. A 503 gives
        // UNSYNCABLE with the count unchanged, a 400 adds one, and handleUploadRequest leaves an
        // object out once its count is 3.
        object->setDirtyFlag(WithDirtyFlag::UNSYNCABLE);
        if (objectFault)
            object->incrementUnsyncableCount();
    } else {
        QjSyncLogger::warning(
            QStringLiteral("Unable to find uploading object with id %1. Maybe it's an OriginalDataFile?").arg(id));
    }
    qWarning() << "Error uploading object with id" << id << "-" << error.toString();
    // This default stays when nothing below recognises the answer: a 400 whose body is not a JSON
    // object keeps "Unknown error code: 400".
    QString reason = QStringLiteral("Unknown error code: %1").arg(error.httpStatus);
    if (error.httpStatus == 400) {
        QJsonDocument const body = QJsonDocument::fromJson(error.body);
        if (body.isObject()) {
            QJsonObject const answer = body.object();
            int const code = answer.value(QLatin1String("Code")).toInt(0);
            // For code 2001 the message holds the bare name of the violated foreign key, compared
            // exactly. "FK_Sessions_Vehicles_VehicleId" becomes "Vehicle is not uploaded"; an
            // unlisted name keeps the default reason.
            if (code == 2001) {
                QString const name = answer.value(QLatin1String("Message")).toString();
                QjSyncLogger::warning(QStringLiteral("FK violation: %1").arg(name));
                if (name == QLatin1String("FK_Sessions_Layouts_LayoutId"))
                    reason = tr("Track is not uploaded");
                else if (name == QLatin1String("FK_Sessions_Users_DriverId"))
                    reason = tr("Driver is not uploaded");
                else if (name == QLatin1String("FK_Sessions_Vehicles_VehicleId"))
                    reason = tr("Vehicle is not uploaded");
                else if (name == QLatin1String("FK_Laps_Sessions_SessionId"))
                    reason = tr("Problem uploading laps");
                else
                    QjSyncLogger::warning(QStringLiteral("Unknown FK violation"));
            } else {
                // The code from the body goes only to the log; the object's reason keeps the HTTP
                // status. A missing or non-numeric code reads as 0 and lands here.
                QjSyncLogger::warning(QStringLiteral("Unknown error code: %1").arg(code));
            }
        }
        recordObjectError(SYNC_FAIL_NONE_REASON);
    } else if (error.httpStatus == 412) {
        reason = tr("Changed while syncing. Please sync again.");
        // 412 means the precondition failed, so the row version held here is dropped as outdated.
        if (object)
            object->setProperty(WithProperties::ROW_VERSION, QString());
        recordObjectError(SYNC_FAIL_CHANGED_WHILE_SYNCING);
    } else {
        // Overwrites an earlier SYNC_RESULT_OBJECT_ERRORS. The cycle still works through what is
        // outstanding, but checkSyncState then reports without the final flag pass.
        m_syncResult = SYNC_RESULT_FAILED;
    }
    QjSyncLogger::warning(QStringLiteral("Unsyncable reason: %1").arg(reason));
    if (object)
        object->setUnsyncableReason(reason);
    QjSyncLogger::error(QStringLiteral("Failed to upload object with id %1 - %2").arg(id, error.toString()));
    // Must stay last: for a failed result it can emit syncingComplete within this call, so the
    // result and reasons have to be complete by now.
    checkSyncState();
}

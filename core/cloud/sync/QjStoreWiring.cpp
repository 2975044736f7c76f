// The wiring between QjStore and the cloud client, and the store's side of the sync reply:
// the diff slot and the application of the reply once it has been walked.

#include "cloud/sync/QjStore.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/sync/QjEntityUploader.h"
#include "cloud/sync/QjSyncLogger.h"
#include "cloud/sync/SyncStateProcessor.h"
#include "model/entities/Driver.h"
#include "model/values/Data.h"
#include "model/entities/Run.h"
#include "model/entities/Share.h"
#include "model/entities/Team.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "store/engine/SqliteStore.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <exception>

namespace {

// Translates a diff's type into the store's own type, which diffProcessed pairs with the id to
// find the entry in m_syncObjects. A wrong mapping would leave a mentioned object in that set, and
// handleClientStateResponseHandled would then treat it as unchanged. Types without a case of their
// own map to RUN, the same as sessions.
Store::ObjectType objectTypeOfDiff(SyncStateProcessor::QjObjectType type)
{
    switch (type) {
    case SyncStateProcessor::OBJECT_TYPE_TEAM: return Store::TEAM;
    case SyncStateProcessor::OBJECT_TYPE_LAYOUT: return Store::TRACK_LAYOUT;
    case SyncStateProcessor::OBJECT_TYPE_TRACK: return Store::TRACK;
    case SyncStateProcessor::OBJECT_TYPE_USER: return Store::DRIVER;
    case SyncStateProcessor::OBJECT_TYPE_SESSION: return Store::RUN;
    case SyncStateProcessor::OBJECT_TYPE_VEHICLE: return Store::VEHICLE;
    case SyncStateProcessor::OBJECT_TYPE_SHARE: return Store::SHARE;
    case SyncStateProcessor::OBJECT_TYPE_ENTITY_FILE: return Store::DATA;
    default: return Store::RUN;
    }
}

} // namespace

// Connects the client's signals to the store's handlers. Call it once per store: Qt does not merge
// repeated connections to lambdas, so a second call would make each signal run its handler twice.
// Passing this as the context object ties the lambdas to the store's lifetime, so none runs after
// the store is destroyed.
void QjStore::connectStore()
{
    // Qt copies the arguments of a queued signal through its meta-type system, so these types must
    // be registered before such a signal is delivered. Layout and Track are needed by the queued
    // upload connections further down.
    qRegisterMetaType<SyncResult>("SyncResult");
    qRegisterMetaType<QjStore::SyncState>("QjStore::SyncState");
    qRegisterMetaType<QSet<QjStore::SyncFailReason>>("QSet<QjStore::SyncFailReason>");
    qRegisterMetaType<Quorvane::Layout>("Quorvane::Layout");
    qRegisterMetaType<Quorvane::Track>("Quorvane::Track");

    Quorvane::Auth* client = &Quorvane::Auth::instance();
    m_entityUploader = new QjEntityUploader(this);

    connect(this, &QjStore::syncingComplete, this, [this] { changeSyncState(SYNC_STATE_IDLE); });
    connect(client, &Quorvane::Auth::clientStateSendError, this, &QjStore::handleClientStateSendError);
    connect(client, &Quorvane::Auth::clientStateResponseHandled, this, &QjStore::handleClientStateResponseHandled);
    // The signal can arrive while no cycle is running, and must not pull an idle store into the
    // processing state.
    connect(client, &Quorvane::Auth::processingServerSyncStateResponse, this, [this] {
        if (m_syncing)
            changeSyncState(SYNC_STATE_PROCESSING_RESPONSE);
    });
    // Queued, so the next batch starts from the event loop after the uploader has returned from
    // emitting finished, not from inside that emission.
    connect(m_entityUploader.data(), &QjEntityUploader::finished, this, &QjStore::uploadNextBatchLater,
        Qt::QueuedConnection);
    connectDownloads();

    using A = Quorvane::Auth;
    connect(client, &A::addTeamRequested, this, &QjStore::handleAddTeam);
    connect(client, &A::updateTeamRequested, this, &QjStore::handleUpdateTeam);
    connect(client, &A::deleteTeamRequested, this, [this](QString const& id) { handleDeleted(id, TEAM); });
    // Teams are not uploaded from here: post and patch requests for them are logged and dropped.
    // The user requests below are treated the same way.
    connect(client, &A::postTeamRequested, this, [](QString const& id) {
        QjSyncLogger::warning(QStringLiteral(
            "We shouldn't be uploading teams from the client. Ignoring instruction to upload team with id %1.").arg(id));
    });
    connect(client, &A::patchTeamRequested, this, [](QString const& id) {
        QjSyncLogger::warning(QStringLiteral(
            "We shouldn't be uploading teams from the client. Ignoring instruction to upload team with id %1.").arg(id));
    });
    connect(client, &A::addLayoutRequested, this, &QjStore::handleAddLayout);
    connect(client, &A::updateLayoutRequested, this, &QjStore::handleUpdateLayout);
    connect(client, &A::deleteLayoutRequested, this, [this](QString const& id) { handleDeleted(id, TRACK_LAYOUT); });
    // The last argument tells the two upload requests apart: true for a post, false for a patch.
    // Tracks, vehicles and sessions follow the same convention.
    connect(client, &A::postLayoutRequested, this, [this](QString const& id) { handleUploadRequest(id, TRACK_LAYOUT, true); });
    connect(client, &A::patchLayoutRequested, this, [this](QString const& id) { handleUploadRequest(id, TRACK_LAYOUT, false); });
    connect(client, &A::addTrackRequested, this, &QjStore::handleAddTrack);
    connect(client, &A::updateTrackRequested, this, &QjStore::handleUpdateTrack);
    connect(client, &A::deleteTrackRequested, this, [this](QString const& id) { handleDeleted(id, TRACK); });
    connect(client, &A::postTrackRequested, this, [this](QString const& id) { handleUploadRequest(id, TRACK, true); });
    connect(client, &A::patchTrackRequested, this, [this](QString const& id) { handleUploadRequest(id, TRACK, false); });
    connect(client, &A::addVehicleRequested, this, &QjStore::handleAddVehicle);
    connect(client, &A::updateVehicleRequested, this, &QjStore::handleUpdateVehicle);
    connect(client, &A::deleteVehicleRequested, this, [this](QString const& id) { handleDeleted(id, VEHICLE); });
    connect(client, &A::postVehicleRequested, this, [this](QString const& id) { handleUploadRequest(id, VEHICLE, true); });
    connect(client, &A::patchVehicleRequested, this, [this](QString const& id) { handleUploadRequest(id, VEHICLE, false); });
    connect(client, &A::addUserRequested, this, &QjStore::handleAddUser);
    connect(client, &A::updateUserRequested, this, &QjStore::handleUpdateUser);
    connect(client, &A::deleteUserRequested, this, [this](QString const& id) { handleDeleted(id, DRIVER); });
    connect(client, &A::postUserRequested, this, [](QString const& id) {
        QjSyncLogger::warning(QStringLiteral(
            "We shouldn't be uploading users from the client. Ignoring instruction to upload user with id %1.").arg(id));
    });
    connect(client, &A::patchUserRequested, this, [](QString const& id) {
        QjSyncLogger::warning(QStringLiteral(
            "We shouldn't be uploading users from the client. Ignoring instruction to upload user with id %1.").arg(id));
    });
    connect(client, &A::addSessionRequested, this, &QjStore::handleAddSession);
    connect(client, &A::updateSessionRequested, this, &QjStore::handleUpdateSession);
    connect(client, &A::deleteSessionRequested, this, [this](QString const& id) { handleDeleted(id, RUN); });
    connect(client, &A::postSessionRequested, this, [this](QString const& id) { handleUploadRequest(id, RUN, true); });
    connect(client, &A::patchSessionRequested, this, [this](QString const& id) { handleUploadRequest(id, RUN, false); });
    // Strikes each object the reply mentions from m_syncObjects, so that what is left when the
    // reply has been walked is the set the service agrees with. With objects A, B and C in the set
    // and one diff for B, A and C remain and are later marked clean.
    connect(client, &A::diffProcessed, this, [this](SyncStateProcessor::Diff const& diff) {
        m_currentDiffId = diff.id;
        m_syncObjects.remove(qMakePair(objectTypeOfDiff(diff.type), diff.id));
    });
    connect(client, &A::addEntityFileRequested, this, &QjStore::handleAddData);
    connect(client, &A::updateEntityFileRequested, this, &QjStore::handleUpdateData);
    connect(client, &A::deleteEntityFileRequested, this, [this](QString const& id) { handleDeleted(id, DATA); });
    connect(client, &A::postEntityFileRequested, this, [this](QString const& id) { handleUploadRequest(id, DATA, true); });
    connect(client, &A::addShareRequested, this, &QjStore::handleAddShare);
    connect(client, &A::updateShareRequested, this, &QjStore::handleUpdateShare);
    connect(client, &A::deleteShareRequested, this, [this](QString const& id) { handleDeleted(id, SHARE); });

    // Finished and failed uploads (sent by the upload step).
    auto finished = [this](Store::ObjectType kind) {
        // The outer lambda fixes the object kind and the inner one is the slot itself. Its auto
        // parameter lets one body serve every record type that has id, updatedOn and rowVersion.
        // The inner lambda holds its own copies of this and kind, so it stays valid after the
        // local variable finished goes out of scope.
        return [this, kind](auto const& record) {
            // An answer that takeUploadAnswer rejects is dropped here, before the uploader or the
            // local object is touched.
            if (!takeUploadAnswer(record.id, kind))
                return;
            if (m_entityUploader)
                m_entityUploader->entityUploadFinished(record.id);
            // The object may be gone from the store by the time the answer arrives. A null result
            // skips just the two property updates; handleObjectSynced still runs, so the id is
            // accounted for either way.
            JyxReference<Syncable> const object = findByCloudId(kind, record.id);
            if (object) {
                object->setUpdatedOn(record.updatedOn);
                object->setProperty(WithProperties::ROW_VERSION, record.rowVersion);
            }
            handleObjectSynced(record.id, object);
        };
    };
    auto failed = [this](Store::ObjectType kind) {
        // Same two-step shape as finished. The object is looked up when the error arrives, not
        // when the connection is made, so the handler gets the store's current state, which may be
        // null.
        return [this, kind](QString const& id, JyxOAuth::Error const& error) {
            handleUploadError(id, findByCloudId(kind, id), error);
        };
    };
    connect(client, &A::teamUploadFinished, this, finished(TEAM));
    connect(client, &A::teamUploadError, this, failed(TEAM));
    // Layout and track answers are queued, so their slot runs later from the event loop with
    // copied arguments. The other finished signals use the default connection, which calls the
    // slot directly when sender and receiver share a thread.
    connect(client, &A::layoutUploadFinished, this, finished(TRACK_LAYOUT), Qt::QueuedConnection);
    connect(client, &A::layoutUploadError, this, failed(TRACK_LAYOUT));
    connect(client, &A::trackUploadFinished, this, finished(TRACK), Qt::QueuedConnection);
    connect(client, &A::trackUploadError, this, failed(TRACK));
    connect(client, &A::vehicleUploadFinished, this, finished(VEHICLE));
    connect(client, &A::vehicleUploadError, this, failed(VEHICLE));
    connect(client, &A::userUploadError, this, failed(DRIVER));
    connect(client, &A::sessionUploadFinished, this, finished(RUN));
    connect(client, &A::sessionUploadError, this, &QjStore::handleSessionUploadError);
    connect(client, &A::entityFileUploadFinished, this, &QjStore::handleEntityFileUploadFinished);
    connect(client, &A::entityFileUploadError, this, &QjStore::handleEntityFileUploadError);
    // Invitations do not go through finished() because success removes the local object instead of
    // updating it. The local invitation is found through m_uploadingInvitations, not by a cloud id
    // lookup.
    connect(client, &A::invitationUploadFinished, this, [this](Quorvane::Invitation const& invitation) {
        releaseUploadInFlight(invitation.id);
        if (m_entityUploader)
            m_entityUploader->entityUploadFinished(invitation.id);
        // take() also erases the map entry, so a second answer for the same id yields a null
        // reference and removes nothing.
        JyxReference<Invitation> const local = m_uploadingInvitations.take(invitation.id);
        if (local)
            local->remove();
        handleObjectSynced(invitation.id, local);
    });
    connect(client, &A::invitationUploadError, this, [this](Quorvane::Invitation const& invitation, JyxOAuth::Error const& error) {
        QjSyncLogger::warning(QStringLiteral("Unable to upload invitation: %1").arg(error.toString()));
        releaseUploadInFlight(invitation.id);
        // The uploader is told that the item is finished on failure too, since its part in the
        // batch is over whatever the outcome.
        if (m_entityUploader)
            m_entityUploader->entityUploadFinished(invitation.id);
        // The invitation stays, to be sent again by a later cycle.
        JyxReference<Invitation> const local = m_uploadingInvitations.take(invitation.id);
        if (local)
            local->setDirtyFlag(WithDirtyFlag::MODIFIED);
        // The error is recorded and the id dropped from m_uploadingIds before checkSyncState runs,
        // so that the check sees both the failure and one upload fewer outstanding.
        recordObjectError(SYNC_FAIL_NONE_REASON);
        m_uploadingIds.remove(invitation.id);
        checkSyncState();
    });
}

// Runs once the whole reply has been walked. It marks the unmentioned objects clean, queues unsent
// entity files, applies the collected records, and then starts the download and upload batches. A
// failure in any of the first three steps ends the cycle through endCycleAfterApplyFailure, and no
// batch is started from here.
void QjStore::handleClientStateResponseHandled()
{
    if (!m_syncing || m_responseHandled)
        return; // a reply of a cycle that has ended

    SqliteStore* const store = innerSqlite();
    if (!store) {
        endCycleAfterApplyFailure(QStringLiteral("The store closed while the sync reply was applied"));
        return;
    }

    // Objects the reply did not mention: the service agrees with them.
    long long const cleanTime = QDateTime::currentMSecsSinceEpoch();
    // The name and time are handed to begin, commit and rollback alike, so the same pair must be
    // kept for the whole transaction.
    QString const cleanName = QStringLiteral("CleanObjects");
    try {
        store->beginTransaction(cleanName, cleanTime);
        // The store calls below take one object type at a time, so the pairs are first sorted into
        // one list of cloud ids per type.
        QMap<int, QStringList> groups;
        for (QPair<Store::ObjectType, QString> const& object : qAsConst(m_syncObjects))
            groups[object.first].append(object.second);
        for (auto group = groups.begin(); group != groups.end(); ++group) {
            QStringList& ids = group.value();
            // Sorting makes the content of each chunk independent of the order in which
            // m_syncObjects is iterated.
            ids.sort();
            // Works in chunks of 100 to keep each query's id list bounded. With 250 ids, start
            // takes the values 0, 100 and 200, and mid() returns 100, 100 and finally 50 ids,
            // since it stops at the end of the list.
            for (int start = 0; start < ids.size(); start += 100) {
                Store::ObjectType const type = static_cast<Store::ObjectType>(group.key());
                // The update addresses objects by local id, so the cloud ids have to be translated
                // first.
                QList<int> const localIds = store->getIdsWithPropertyIn(type, WithProperties::CLOUD_ID, ids.mid(start, 100));
                store->updatePropertiesForObjectsWithId(type, WithProperties::DIRTY_FLAG,
                    int(WithDirtyFlag::CLEAN), localIds, int(WithDirtyFlag::PROCESSING));
            }
        }
        store->commit(cleanName, cleanTime);
    } catch (std::exception const& exception) {
        // The rollback can throw as well. That second exception is swallowed so that the original
        // error is the one reported and the cycle is still brought to an end.
        try {
            store->rollback(cleanName, cleanTime);
        } catch (std::exception const&) {
        }
        endCycleAfterApplyFailure(QStringLiteral("Couldn't mark the unchanged objects clean: %1").arg(exception.what()));
        return;
    }

    if (!queueUnsentEntityFiles()) {
        endCycleAfterApplyFailure(QStringLiteral("Couldn't queue the entity files never uploaded"));
        return;
    }

    // Set before the records are applied; from here on, another signal for the same cycle returns
    // at the guard at the top.
    m_responseHandled = true;
    // Only an undecided result becomes a success. A failure recorded earlier in the cycle is kept.
    if (m_syncResult == SYNC_RESULT_NONE)
        m_syncResult = SYNC_RESULT_SUCCESS;

    // Times applyCollectedRecords alone, not the network transfer. elapsed() is in milliseconds,
    // so 2500 is logged as 2.5 seconds, and the line is written even when applying failed.
    QElapsedTimer stopwatch;
    stopwatch.start();
    bool const applied = applyCollectedRecords();
    qInfo() << "Finished downloading in" << stopwatch.elapsed() / 1000.0 << "seconds";
    if (!applied) {
        // Nothing of the reply was applied: the cycle fails, and reports once.
        endCycleAfterApplyFailure(QStringLiteral("The changes of the service were rolled back"));
        return;
    }

    // Reached only after the records were committed, so both batches start from a store that
    // already holds the changes of the reply.
    downloadNextBatchLater();
    uploadNextBatchLater();
}

void QjStore::endCycleAfterApplyFailure(QString const& message)
{
    // The reply cannot be applied: the cycle fails without the final pass (objects stay
    // processing and are marked again by the next cycle), and reports once.
    QjSyncLogger::error(message);
    // Every completion flag is set and both pending collections are emptied before checkSyncState,
    // so that nothing still appears outstanding and the check can close the cycle.
    m_responseHandled = true;
    m_downloadsDone = true;
    m_uploadsDone = true;
    m_uploadingIds.clear();
    m_downloadingEntityFiles.clear();
    // Overwrites whatever was there, including the success that handleClientStateResponseHandled
    // may have set just before applying the records.
    m_syncResult = SYNC_RESULT_FAILED;
    checkSyncState();
}

namespace {

// Gives null both for a null reference and for an object of another class, so callers need a
// single null test after the cast.
template <class T> JyxReference<T> as(JyxReference<Syncable> const& object)
{
    return object.dynamicCast<T>();
}

} // namespace

// A null return has two meanings: the object does not exist, or it exists but may not be
// overwritten. Callers tell them apart by checking for existence beforehand; without that check
// they would create a duplicate of an object with a local edit.
JyxReference<Syncable> QjStore::objectForNewRecord(Store::ObjectType kind, QString const& id, char const* warning)
{
    // An object the service adds that exists already is overwritten only while the cycle is
    // processing it: a local edit made meanwhile wins (reason 5, result 4).
    JyxReference<Syncable> const existing = findByCloudId(kind, id);
    if (!existing)
        return existing;
    QjSyncLogger::warning(QLatin1String(warning));
    return getProcessingObject(id, kind);
}

// Applies all collected records in one transaction, so the reply takes effect as a whole or, when
// something throws, not at all. The order matters: tracks come before layouts, and users, teams
// and sessions before shares, because the later records look the earlier ones up by cloud id. A
// record skipped with continue is only logged and does not fail the transaction.
bool QjStore::applyCollectedRecords()
{
    SqliteStore* const store = innerSqlite();
    long long const time = QDateTime::currentMSecsSinceEpoch();
    QString const name = QStringLiteral("SqliteLap::download");
    try {
        store->beginTransaction(name, time);

        for (Quorvane::User const& user : qAsConst(m_newUsers)) {
            // Each block for new records, except the one for shares, follows this pattern. An
            // absent object is created, one still being processed is overwritten, and one that
            // exists but comes back null is skipped.
            bool const exists = !findByCloudId(DRIVER, user.id).isNull();
            JyxReference<Driver> driver = as<Driver>(
                objectForNewRecord(DRIVER, user.id, "A user we were trying to add already exists."));
            if (exists && !driver)
                continue;
            if (!driver)
                driver = newDriver();
            setLocalUserFromCloud(driver, user);
            // Set after the fields are copied, so the object ends up clean whatever the copying
            // does to its flag.
            driver->setDirtyFlag(WithDirtyFlag::CLEAN);
        }
        for (Quorvane::Team const& team : qAsConst(m_newTeams)) {
            bool const exists = !findByCloudId(TEAM, team.id).isNull();
            JyxReference<Team> local = as<Team>(objectForNewRecord(TEAM, team.id, "A team we're trying to add already exists"));
            if (exists && !local)
                continue;
            if (!local)
                local = newTeam();
            setLocalTeamFromCloud(local, team);
            local->setDirtyFlag(WithDirtyFlag::CLEAN);
        }
        for (Quorvane::Track const& track : qAsConst(m_newTracks)) {
            bool const exists = !findByCloudId(TRACK, track.id).isNull();
            JyxReference<Track> local = as<Track>(objectForNewRecord(TRACK, track.id, "A track we're trying to add already exists"));
            if (exists && !local)
                continue;
            if (!local)
                local = newTrack();
            setLocalTrackFromCloud(local, track);
            local->setDirtyFlag(WithDirtyFlag::CLEAN);
        }
        for (Quorvane::Layout const& layout : qAsConst(m_newLayouts)) {
            // A track added by this same reply is already found here, because the loop above
            // created it within the open transaction. Without a track the layout has no owner and
            // is skipped.
            JyxReference<Track> const track = getTrackWithProperty(WithProperties::CLOUD_ID, layout.trackId);
            if (!track) {
                QjSyncLogger::warning(QStringLiteral("The track for a layout we're trying to add doesn't exist"));
                continue;
            }
            bool const exists = !findByCloudId(TRACK_LAYOUT, layout.id).isNull();
            JyxReference<TrackLayout> local = as<TrackLayout>(
                objectForNewRecord(TRACK_LAYOUT, layout.id, "A layout we're trying to add already exists"));
            if (exists && !local)
                continue;
            // Layouts are created through their track, unlike the top-level objects, which the
            // store creates itself.
            if (!local)
                local = track->newTrackLayout();
            setLocalLayoutFromCloud(local, layout, track);
            local->setDirtyFlag(WithDirtyFlag::CLEAN);
        }
        for (Quorvane::Vehicle const& vehicle : qAsConst(m_newVehicles)) {
            bool const exists = !findByCloudId(VEHICLE, vehicle.id).isNull();
            JyxReference<Vehicle> local = as<Vehicle>(
                objectForNewRecord(VEHICLE, vehicle.id, "A vehicle we're trying to add already exists"));
            if (exists && !local)
                continue;
            if (!local)
                local = newVehicle();
            setLocalVehicleFromCloud(local, vehicle);
            local->setDirtyFlag(WithDirtyFlag::CLEAN);
        }
        for (Quorvane::Session const& session : qAsConst(m_newSessions)) {
            bool const exists = !findByCloudId(RUN, session.id).isNull();
            JyxReference<Run> local = as<Run>(objectForNewRecord(RUN, session.id, "A session we're trying to add already exists"));
            if (exists && !local)
                continue;
            if (!local)
                local = newRun();
            setLocalSessionFromCloud(local, session);
            local->setDirtyFlag(WithDirtyFlag::CLEAN);
        }
        for (Quorvane::ShareInfo const& share : qAsConst(m_newShares)) {
            // Shares skip objectForNewRecord: an existing share is reused directly, whatever its
            // dirty flag, and without a warning. Otherwise both ends must be found before one can
            // be created.
            JyxReference<Share> local = getShareWithProperty(WithProperties::CLOUD_ID, share.id);
            if (!local) {
                // The shared entity is looked up among runs alone. The destination type then
                // selects the other end: 3 looks for a team, 2 for a driver, and any other value
                // is refused.
                JyxReference<Run> const run = getRunWithProperty(WithProperties::CLOUD_ID, share.sharedEntityId);
                if (!run) {
                    QjSyncLogger::warning(QStringLiteral("The session for a share we're trying to add doesn't exist, ignoring"));
                } else if (share.destinationEntityType == 3) {
                    JyxReference<Team> const team = getTeamWithProperty(WithProperties::CLOUD_ID, share.destinationEntityId);
                    if (!team)
                        QjSyncLogger::warning(QStringLiteral("The team for a share we're trying to add doesn't exist, ignoring"));
                    else
                        local = run->shareWith(team);
                } else if (share.destinationEntityType == 2) {
                    JyxReference<Driver> const driver = getDriverWithProperty(WithProperties::CLOUD_ID, share.destinationEntityId);
                    if (!driver)
                        QjSyncLogger::warning(QStringLiteral("The driver for a share we're trying to add doesn't exist, ignoring"));
                    else
                        local = run->shareWith(driver);
                } else {
                    QjSyncLogger::warning(QStringLiteral("Can't share entities to %1, ignoring.").arg(share.destinationEntityType));
                }
            }
            // Catches every branch above that left local null, so a share to an unknown team logs
            // two lines: the specific reason and then its own id.
            if (!local) {
                QjSyncLogger::warning(QStringLiteral("Couldn't create share %1").arg(share.id));
                continue;
            }
            setLocalShareFromCloud(local, share);
            local->setDirtyFlag(WithDirtyFlag::CLEAN);
        }

        // Updates never create objects. getProcessingObject also withholds an object that was
        // edited locally since the cycle took it up, so the warning does not necessarily mean that
        // the object is absent, and the local edit is kept.
        for (Quorvane::User const& user : qAsConst(m_updatedUsers)) {
            JyxReference<Driver> const local = as<Driver>(getProcessingObject(user.id, DRIVER));
            if (!local) {
                QjSyncLogger::warning(QStringLiteral("Couldn't find user %1 to update").arg(user.id));
                continue;
            }
            setLocalUserFromCloud(local, user);
            local->setDirtyFlag(WithDirtyFlag::CLEAN);
        }
        for (Quorvane::Team const& team : qAsConst(m_updatedTeams)) {
            JyxReference<Team> const local = as<Team>(getProcessingObject(team.id, TEAM));
            if (!local) {
                QjSyncLogger::warning(QStringLiteral("Couldn't find team %1 to update").arg(team.id));
                continue;
            }
            setLocalTeamFromCloud(local, team);
            local->setDirtyFlag(WithDirtyFlag::CLEAN);
        }
        for (Quorvane::Track const& track : qAsConst(m_updatedTracks)) {
            JyxReference<Track> const local = as<Track>(getProcessingObject(track.id, TRACK));
            if (!local) {
                QjSyncLogger::warning(QStringLiteral("Couldn't find track %1 to update").arg(track.id));
                continue;
            }
            setLocalTrackFromCloud(local, track);
            local->setDirtyFlag(WithDirtyFlag::CLEAN);
        }
        for (Quorvane::Layout const& layout : qAsConst(m_updatedLayouts)) {
            // The track is required even when the layout itself exists, since
            // setLocalLayoutFromCloud takes both. The record's trackId decides which track is
            // passed.
            JyxReference<Track> const track = getTrackWithProperty(WithProperties::CLOUD_ID, layout.trackId);
            if (!track) {
                QjSyncLogger::warning(QStringLiteral("Can't update layout with no track"));
                continue;
            }
            JyxReference<TrackLayout> const local = as<TrackLayout>(getProcessingObject(layout.id, TRACK_LAYOUT));
            if (!local) {
                QjSyncLogger::warning(QStringLiteral("Couldn't find layout %1 to update").arg(layout.id));
                continue;
            }
            setLocalLayoutFromCloud(local, layout, track);
            local->setDirtyFlag(WithDirtyFlag::CLEAN);
        }
        for (Quorvane::Vehicle const& vehicle : qAsConst(m_updatedVehicles)) {
            JyxReference<Vehicle> const local = as<Vehicle>(getProcessingObject(vehicle.id, VEHICLE));
            if (!local) {
                QjSyncLogger::warning(QStringLiteral("Couldn't find vehicle %1 to update").arg(vehicle.id));
                continue;
            }
            setLocalVehicleFromCloud(local, vehicle);
            local->setDirtyFlag(WithDirtyFlag::CLEAN);
        }
        for (Quorvane::Session const& session : qAsConst(m_updatedSessions)) {
            JyxReference<Run> const local = as<Run>(getProcessingObject(session.id, RUN));
            if (!local) {
                QjSyncLogger::warning(QStringLiteral("Couldn't find session %1 to update").arg(session.id));
                continue;
            }
            setLocalSessionFromCloud(local, session);
            local->setDirtyFlag(WithDirtyFlag::CLEAN);
        }
        for (Quorvane::ShareInfo const& share : qAsConst(m_updatedShares)) {
            // Unlike a new share, an updated one must still be in processing. Its run and
            // destination are not looked up again.
            JyxReference<Share> const local = as<Share>(getProcessingObject(share.id, SHARE));
            if (!local) {
                QjSyncLogger::warning(QStringLiteral("Couldn't find share %1 to update").arg(share.id));
                continue;
            }
            setLocalShareFromCloud(local, share);
            local->setDirtyFlag(WithDirtyFlag::CLEAN);
        }

        clearCollectedRecords();
        store->commit(name, time);
        return true;
    } catch (std::exception const& exception) {
        // As in the clean pass, a failing rollback must not hide the first exception or escape to
        // the caller, which relies on the false result to end the cycle.
        try {
            store->rollback(name, time);
        } catch (std::exception const&) {
        }
        QjSyncLogger::error(QStringLiteral("Couldn't apply the changes of the service: %1").arg(QString::fromUtf8(exception.what())));
        return false;
    }
}

// The uploads of a sync cycle: what the service asks for (post and patch requests) and the
// entity files never sent are queued as cloud records; the upload step sends them one at a time,
// in a fixed order of kinds, each after the result of the one before; results that need more
// than the common path (sessions, entity files, answers about another object) end here.
//
// Source files travel as one archive of the run's folder "ImportedFiles/<checksum>" in the data
// folder. The folder's name is the run's own checksum and must be a plain name; the archive is a
// private temporary file, removed when it has been read.

#include "cloud/sync/QjStore.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/data/ChannelDataCodec.h"
#include "cloud/sync/QjEntityUploader.h"
#include "cloud/sync/QjSyncLogger.h"
#include "import/framework/ImportedFiles.h"
#include "model/entities/Run.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/export/FolderArchive.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <exception>

namespace {

// Queues what a cycle has to upload and sends it record by record. Requests from the reply and
// files without a row version end up in the same queues, and m_uploadingIds keeps an id from being
// queued twice and holds the cycle open until its result is in. Each step picks the first
// non-empty queue, notes the record's id as in flight and sends it; the payload of an entity file
// is built only then. An answer is first matched with the id in flight, and its result is then
// written to the object or, for source files, to properties of the run.
constexpr int CATEGORY_SOURCE_FILE = 3000;
// A channel type that maps to this id has no place on the service, so its data is not uploaded.
constexpr Quorvane::SubCategoryId NO_SUB_CATEGORY = 2000;
// A failed upload count from which an object is left out.
constexpr int MAX_UNSYNCABLE_COUNT = 3;

// The folder of a run's imported source files, from its checksum; empty for a checksum that
// cannot name a folder.
QString sourceFilesFolder(QString const& checksum)
{
    if (!isValidSourceFileChecksum(checksum))
        return QString();
    // The path depends on the process's working directory at the time of the call. The
    // three-argument arg() fills the places in one pass, so a "%2" inside that directory's name
    // stays as it is.
    return QStringLiteral("%1/%2/%3").arg(QDir::currentPath(), QStringLiteral("ImportedFiles"), checksum);
}

// The same two statuses as objectFault in handleUploadError; the two tests have to change
// together.
bool isObjectFault(JyxOAuth::Error const& error)
{
    return error.httpStatus == 400 || error.httpStatus == 412;
}

// Runs the writes in one savepoint of the store: one commit to the file instead of one per
// write. False, with the writes rolled back and the failure logged, when one of them failed.
template <class Writes> bool inSavepoint(SqliteStore* store, QString const& name, Writes writes)
{
    long long const time = QDateTime::currentMSecsSinceEpoch();
    // Tells a failed beginTransaction from a failed write: without a begun transaction there is
    // nothing to roll back.
    bool begun = false;
    try {
        // Without a store the writes still run, just not grouped.
        if (store) {
            store->beginTransaction(name, time);
            begun = true;
        }
        // A rollback covers the store only. What the writes did to members such as m_uploadingIds
        // or the queues stays.
        writes();
        if (store)
            store->commit(name, time);
        return true;
    } catch (std::exception const& exception) {
        if (begun) {
            try {
                // An exception of the rollback is swallowed so that the original failure is the
                // one logged and the caller still gets false.
                store->rollback(name, time);
            } catch (std::exception const&) {
            }
        }
        QjSyncLogger::error(QStringLiteral("%1 failed: %2").arg(name, QString::fromUtf8(exception.what())));
        return false;
    }
}

} // namespace

// Upload requests of the sync reply.

void QjStore::handleUploadRequest(QString const& id, Store::ObjectType kind, bool isPost)
{
    // Requests handled after the cycle has ended queue nothing.
    if (!m_syncing)
        return;
    if (kind == DATA) {
        // Channel data is only posted; a patch request for it is ignored.
        if (!isPost)
            return;
        JyxReference<Data> const data = getProcessingObject(id, DATA).dynamicCast<Data>();
        if (!data) {
            // An id that names no processing data may belong to a run's source files, so that is
            // tried before a warning is given.
            if (!handleUploadOriginalSourceFile(id))
                QjSyncLogger::warning(QStringLiteral("Null returned from getProcessingData(%1)").arg(id));
            return;
        }
        // With a limit of 3, counts 0 to 2 are still uploaded and 3 is left out.
        if (data->getUnsyncableCount() >= MAX_UNSYNCABLE_COUNT) {
            QjSyncLogger::warning(QStringLiteral("Data %1 has been unsyncable too many times").arg(id));
            return;
        }
        JyxReference<Channel> const channel = data->getChannel();
        Channel::Type const type = channel ? channel->getType() : Channel::Type();
        // Data without a channel is judged by the default channel type.
        if (Channel::getQuorvaneIdByType(type) == NO_SUB_CATEGORY) {
            QjSyncLogger::warning(
                QStringLiteral("Channel type %1 maps to SubCategoryInvalidTelemetry. Ignoring upload for %2").arg(int(type)).arg(id));
            data->setDirtyFlag(WithDirtyFlag::UNSYNCABLE);
            data->incrementUnsyncableCount();
            return;
        }
        // Built with empty contents: the queue holds descriptions only, and sendChannelData adds
        // the measurements when the record's turn comes.
        Quorvane::EntityFileInfo const record = createCloudEntityFileFromLocal(data, QByteArray());
        if (record.id != id) {
            QjSyncLogger::warning(QStringLiteral("Invalid cloud data created, ignoring"));
            return;
        }
        if (m_uploadingIds.contains(id))
            return; // queued already as unsent data
        m_uploadingIds.insert(id);
        m_entityFilesToUpload.append(record);
        return;
    }

    JyxReference<Syncable> const object = getProcessingObject(id, kind);
    if (!object)
        return;
    // Shared by the four kinds below. The record's id must be the one asked for, because the
    // answer is matched by that id later; an empty or different id is logged and skipped.
    auto queue = [this, &id, isPost](auto const& record, auto& posts, auto& patches, char const* invalid) {
        if (record.id.isEmpty() || record.id != id) {
            QjSyncLogger::warning(QLatin1String(invalid));
            return;
        }
        if (m_uploadingIds.contains(id))
            return; // asked for twice in one reply: sent once
        m_uploadingIds.insert(id);
        (isPost ? posts : patches).append(record);
    };
    switch (kind) {
    case RUN: {
        Quorvane::Session const record = createCloudSessionFromLocal(object.dynamicCast<Run>());
        // A session is converted before its count is tested, unlike the kinds below. One over the
        // limit is left out silently, while an invalid record still goes on to the warning in the
        // queue helper.
        if (record.id == id && !id.isEmpty() && object->getUnsyncableCount() >= MAX_UNSYNCABLE_COUNT)
            return;
        queue(record, m_sessionsToUpload, m_sessionUpdatesToUpload, "Invalid cloud session created, ignoring");
        break;
    }
    case TRACK:
        if (object->getUnsyncableCount() < MAX_UNSYNCABLE_COUNT)
            queue(createCloudTrackFromLocal(object.dynamicCast<Track>()), m_tracksToUpload, m_trackUpdatesToUpload,
                "Invalid cloud track created, ignoring");
        break;
    case TRACK_LAYOUT:
        if (object->getUnsyncableCount() < MAX_UNSYNCABLE_COUNT)
            queue(createCloudLayoutFromLocal(object.dynamicCast<TrackLayout>()), m_layoutsToUpload, m_layoutUpdatesToUpload,
                "Invalid cloud layout created, ignoring.");
        break;
    case VEHICLE:
        if (object->getUnsyncableCount() < MAX_UNSYNCABLE_COUNT)
            queue(createCloudVehicleFromLocal(object.dynamicCast<Vehicle>()), m_vehiclesToUpload, m_vehicleUpdatesToUpload,
                "Invalid cloud vehicle created, ignoring.");
        break;
    // Other kinds, such as teams, drivers and shares, are not uploaded on request.
    default:
        break;
    }
}

// Returns whether a run owns the id, not whether something was queued. An invalid record or one
// already queued also gives true, so the caller's warning is kept for ids that nobody owns.
bool QjStore::handleUploadOriginalSourceFile(QString const& id)
{
    JyxReference<Run> const run = getRunWithProperty(WithProperties::SOURCE_FILES_ID, id);
    if (!run)
        return false;
    Quorvane::EntityFileInfo const record = createCloudEntityFileFromLocalSourceFile(run);
    if (record.id != id) {
        QjSyncLogger::warning(QStringLiteral("Invalid cloud source file created, ignoring"));
        return true;
    }
    if (!m_uploadingIds.contains(id)) {
        m_uploadingIds.insert(id);
        m_entityFilesToUpload.append(record);
    }
    return true;
}

// Entity files never sent, queued when the reply has been walked.

bool QjStore::queueUnsentEntityFiles()
{
    // Channel data without a row version has never reached the service.
    bool const dataQueued = inSavepoint(innerSqlite(), QStringLiteral("UnsentData"), [this] {
        for (JyxReference<Data> const& data : getDataWithoutProperty(WithProperties::ROW_VERSION)) {
            if (!data)
                continue;
            QString const id = getOrGenerateQjId(data.data());
            if (data->getUnsyncableCount() >= MAX_UNSYNCABLE_COUNT) {
                QjSyncLogger::warning(QStringLiteral("Data %1 has been unsyncable too many times").arg(id));
                continue;
            }
            JyxReference<Channel> const channel = data->getChannel();
            Channel::Type const type = channel ? channel->getType() : Channel::Type();
            // Only skipped here, without the flag and count that handleUploadRequest writes in the
            // same case.
            if (Channel::getQuorvaneIdByType(type) == NO_SUB_CATEGORY) {
                QjSyncLogger::warning(QStringLiteral("Channel type %1 maps to SubCategoryInvalidTelemetry. Ignoring upload for %2")
                                          .arg(int(type))
                                          .arg(id));
                continue;
            }
            Quorvane::EntityFileInfo const record = createCloudEntityFileFromLocal(data, QByteArray());
            if (record.id != id) {
                QjSyncLogger::warning(QStringLiteral("Invalid cloud data created, ignoring"));
                continue;
            }
            if (m_uploadingIds.contains(id))
                continue; // asked for by the service already
            // Needed for the sending: sendChannelData fetches the data through getProcessingObject
            // and drops it when the flag is anything else.
            data->setDirtyFlag(WithDirtyFlag::PROCESSING);
            m_uploadingIds.insert(id);
            m_entityFilesToUpload.append(record);
        }
    });
    if (!dataQueued)
        return false;

    // Original data files of sessions whose files have never been sent.
    SqliteStore* const store = innerSqlite();
    // The first pass can run without a store, this one cannot, so a missing store ends the method
    // with false.
    if (!store)
        return false;
    long long const time = QDateTime::currentMSecsSinceEpoch();
    QString const name = QStringLiteral("OriginalDatafiles");
    try {
        store->beginTransaction(name, time);
        for (JyxReference<Run> const& run : getRunsWithoutProperty(WithProperties::SOURCE_FILES_ROW_VERSION)) {
            // Runs set aside earlier, by a missing folder or by a refusal of the file, are not
            // looked at again while the flag stays.
            if (!run || run->getProperty(WithProperties::SOURCE_FILES_DIRTY_FLAG).toInt() == WithDirtyFlag::UNSYNCABLE)
                continue;
            QString const folder = sourceFilesFolder(run->getSourceFileChecksum());
            if (folder.isEmpty() || !QDir(folder).exists()) {
                // Nothing to send, now or later.
                run->setProperty(WithProperties::SOURCE_FILES_DIRTY_FLAG, int(WithDirtyFlag::UNSYNCABLE));
                continue;
            }
            Quorvane::EntityFileInfo const record = createCloudEntityFileFromLocalSourceFile(run);
            // Kept, so that the result of the upload finds its run.
            if (run->getProperty(WithProperties::SOURCE_FILES_ID).toString().isEmpty())
                run->setProperty(WithProperties::SOURCE_FILES_ID, record.id);
            // The reply may have asked for the same archive, in which case
            // handleUploadOriginalSourceFile has queued it.
            if (m_uploadingIds.contains(record.id))
                continue;
            m_uploadingIds.insert(record.id);
            m_entityFilesToUpload.append(record);
        }
        store->commit(name, time);
    } catch (std::exception const& exception) {
        try {
            store->rollback(name, time);
        } catch (std::exception const&) {
        }
        QjSyncLogger::error(QStringLiteral("Couldn't queue the unsent original data files: %1").arg(QString::fromUtf8(exception.what())));
        return false;
    }
    return true;
}

// The upload step.

void QjStore::uploadNextBatch()
{
    // Cleared ahead of the test below, so a timer left over from a stopped cycle doesn't block the
    // arming of the next one.
    m_uploadPending = false;
    if (!m_syncing)
        return;
    // The order follows the references between records: layouts need their track, sessions need
    // their layout and vehicle, entity files need their session. For a new run on a new track the
    // track goes first, then the layout, the session and last its data. Sent the other way round,
    // the service would refuse a session with one of the foreign key errors handled in
    // handleUploadError. The four update queues come after everything new.
    if (!m_tracksToUpload.isEmpty())
        uploadNextBatchPart(SYNC_STATE_UPLOADING_NEW_TRACKS, m_tracksToUpload, &QjStore::sendTrack);
    else if (!m_layoutsToUpload.isEmpty())
        uploadNextBatchPart(SYNC_STATE_UPLOADING_NEW_LAYOUTS, m_layoutsToUpload, &QjStore::sendLayout);
    else if (!m_vehiclesToUpload.isEmpty())
        uploadNextBatchPart(SYNC_STATE_UPLOADING_NEW_VEHICLES, m_vehiclesToUpload, &QjStore::sendVehicle);
    else if (!m_sessionsToUpload.isEmpty())
        uploadNextBatchPart(SYNC_STATE_UPLOADING_NEW_SESSIONS, m_sessionsToUpload, &QjStore::sendSession);
    else if (!m_entityFilesToUpload.isEmpty())
        uploadNextBatchPart(SYNC_STATE_UPLOADING_NEW_DATA, m_entityFilesToUpload, &QjStore::sendEntityFile);
    else if (!m_invitationsToUpload.isEmpty())
        uploadNextBatchPart(SYNC_STATE_UPLOADING_NEW_INVITATIONS, m_invitationsToUpload, &QjStore::sendInvitation);
    else if (!m_trackUpdatesToUpload.isEmpty())
        uploadNextBatchPart(SYNC_STATE_UPLOADING_UPDATED_TRACKS, m_trackUpdatesToUpload, &QjStore::sendTrackUpdate);
    else if (!m_layoutUpdatesToUpload.isEmpty())
        uploadNextBatchPart(SYNC_STATE_UPLOADING_UPDATED_LAYOUTS, m_layoutUpdatesToUpload, &QjStore::sendLayoutUpdate);
    else if (!m_vehicleUpdatesToUpload.isEmpty())
        uploadNextBatchPart(SYNC_STATE_UPLOADING_UPDATED_VEHICLES, m_vehicleUpdatesToUpload, &QjStore::sendVehicleUpdate);
    else if (!m_sessionUpdatesToUpload.isEmpty())
        uploadNextBatchPart(SYNC_STATE_UPLOADING_UPDATED_SESSIONS, m_sessionUpdatesToUpload, &QjStore::sendSessionUpdate);
    else {
        QjSyncLogger::log(QStringLiteral("Finished with entity upload chain."));
        // Set before the state is announced and the completion test runs. The last record may have
        // been the only thing left, and then this call ends the cycle. The count of -1 goes with
        // the finished state, where nothing remains to be counted.
        m_uploadsDone = true;
        changeUploadingSyncState(SYNC_STATE_UPLOADING_FINISHED, -1);
        checkSyncState();
    }
}

template <class T> void QjStore::uploadNextBatchPart(SyncState state, QList<T>& queue, void (QjStore::*send)(T const&))
{
    // One record per step: the next goes when its result has been handled.
    changeUploadingSyncState(state, queue.size());
    if (!m_syncing || queue.isEmpty())
        return; // stopped by a receiver of the state
    QjSyncLogger::log(QStringLiteral("Uploading %1 %2").arg(1).arg(T::s_typeName));
    // Taken out as a copy before sending: an error reported within the send can lead to
    // handleSessionUploadError, which changes the entity file queue. The count announced above
    // still includes this record, so three queued records are announced as 3.
    T const record = queue.takeFirst();
    // Noted before the send, since takeUploadAnswer and releaseUploadInFlight compare the answer's
    // id with it.
    m_uploadInFlight = record.id;
    if (m_entityUploader) {
        // Drops what the uploader still waited for, so that it awaits just the one record being
        // sent.
        m_entityUploader->clear();
        m_entityUploader->await(record.id);
    }
    (this->*send)(record);
}

// This and the senders below give each kind the one signature that uploadNextBatchPart takes as a
// member pointer.
void QjStore::sendTrack(Quorvane::Track const& record)
{
    Quorvane::Auth::instance().addTrack(record);
}

void QjStore::sendTrackUpdate(Quorvane::Track const& record)
{
    Quorvane::Auth::instance().updateTrack(record);
}

void QjStore::sendLayout(Quorvane::Layout const& record)
{
    Quorvane::Auth::instance().addLayout(record);
}

void QjStore::sendLayoutUpdate(Quorvane::Layout const& record)
{
    Quorvane::Auth::instance().updateLayout(record);
}

void QjStore::sendVehicle(Quorvane::Vehicle const& record)
{
    Quorvane::Auth::instance().addVehicle(record);
}

void QjStore::sendVehicleUpdate(Quorvane::Vehicle const& record)
{
    Quorvane::Auth::instance().updateVehicle(record);
}

void QjStore::sendSession(Quorvane::Session const& record)
{
    Quorvane::Auth::instance().addSession(record);
}

void QjStore::sendSessionUpdate(Quorvane::Session const& record)
{
    Quorvane::Auth::instance().updateSession(record);
}

void QjStore::sendInvitation(Quorvane::Invitation const& record)
{
    Quorvane::Auth::instance().addInvitation(record);
}

// Both kinds of entity file share one queue; the category tells an archive of source files from
// channel data.
void QjStore::sendEntityFile(Quorvane::EntityFileInfo const& record)
{
    if (record.typeCategoryId == CATEGORY_SOURCE_FILE)
        sendOriginalDataFile(record);
    else
        sendChannelData(record);
}

// Takes the record by value because its size is known only after packing. The ways out without an
// upload must release the id, or the cycle would wait for a result that doesn't come.
void QjStore::sendOriginalDataFile(Quorvane::EntityFileInfo record)
{
    JyxReference<Run> const run = getRunWithProperty(WithProperties::CLOUD_ID, record.entityId);
    if (!run) {
        QjSyncLogger::warning(
            QStringLiteral("Couldn't find run by id %1 for original data file with id %2").arg(record.entityId, record.id));
        finishUpload(record.id);
        return;
    }
    QString const checksum = run->getSourceFileChecksum();
    if (checksum.isEmpty()) {
        QjSyncLogger::log(
            QStringLiteral("Sha for run %1 is empty. Not uploading original data and setting original data as unsyncable.")
                .arg(record.entityId));
        // Marks the run's source files, not the run itself, so that queueUnsentEntityFiles passes
        // over them later while the session keeps syncing.
        run->setProperty(WithProperties::SOURCE_FILES_DIRTY_FLAG, int(WithDirtyFlag::UNSYNCABLE));
        finishUpload(record.id);
        return;
    }
    QString const folder = sourceFilesFolder(checksum);
    // Tested again because a record queued on request has not had its folder looked at, and one
    // queued as unsent may have lost it since.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        QjSyncLogger::log(QStringLiteral("Original data file for session %1 doesn't exist.").arg(record.entityId));
        run->setProperty(WithProperties::SOURCE_FILES_DIRTY_FLAG, int(WithDirtyFlag::UNSYNCABLE));
        finishUpload(record.id);
        return;
    }

    // Packed into a private temporary file (0600), removed when this goes out of scope.
    QTemporaryFile temporary(QDir::temp().filePath(QStringLiteral("pellwick-sourcefiles-XXXXXX.archive")));
    QByteArray contents;
    bool packed = temporary.open();
    if (packed) {
        // open() above creates the file and settles its name; the packing and the reading then go
        // through a second file object of that name.
        QFile archive(temporary.fileName());
        packed = compressFolder(QDir(folder), archive) && archive.open(QIODevice::ReadOnly);
        if (packed) {
            contents = archive.readAll();
            // readAll() has no way to report a failure, so a read that broke off is told from a
            // complete one by the error state.
            packed = archive.error() == QFileDevice::NoError;
        }
    }
    if (!packed) {
        if (m_entityUploader)
            m_entityUploader->entityUploadFinished(record.id);
        // A local failure to pack: the result is marked, but the run's flag stays as it was, so a
        // later cycle can try again.
        m_uploadingIds.remove(record.id);
        recordObjectError(SYNC_FAIL_NONE_REASON);
        QjSyncLogger::error(
            QStringLiteral("Can't open compressed src file: %1 for run with id %2. Not uploading.").arg(folder, record.entityId));
        checkSyncState();
        return;
    }
    // The size of the packed archive, not of the files in the folder.
    record.size = contents.size();
    Quorvane::Auth::instance().addEntityFile(record, contents);
}

void QjStore::sendChannelData(Quorvane::EntityFileInfo record)
{
    // Only what the cycle still processes: data edited meanwhile waits for the next cycle.
    JyxReference<Data> const data = getProcessingObject(record.id, DATA).dynamicCast<Data>();
    JyxReference<Channel> const channel = data ? data->getChannel() : JyxReference<Channel>();
    JyxReference<Run> const run = data ? data->getRun() : JyxReference<Run>();
    // Without a channel the measurements have no type, and without a run no start time; both go
    // into the encoding below.
    if (!channel || !run) {
        finishUpload(record.id);
        return;
    }
    // Encoded at sending time from the current values, so just the record in flight needs its
    // payload in memory.
    QByteArray const message
        = ChannelDataCodec::measurementsToProtobuf(data->getRawValues(), channel->getType(), run->getStartTime());
    record.size = message.size();
    Quorvane::Auth::instance().addEntityFile(record, message);
}

// Closes a record that was taken from the queue but not sent. No error is recorded and the result
// stays as it is.
void QjStore::finishUpload(QString const& id)
{
    if (m_entityUploader)
        m_entityUploader->entityUploadFinished(id);
    m_uploadingIds.remove(id);
    checkSyncState();
}

// Results.

void QjStore::releaseUploadInFlight(QString const& id)
{
    // Ids are compared without regard to case. An error for some other id leaves the slot alone,
    // so the answer still awaited can be matched.
    if (m_uploadInFlight.compare(id, Qt::CaseInsensitive) == 0)
        m_uploadInFlight.clear();
}

// Decides whether an answer belongs to the record in flight. With "A1" in flight, an answer for
// "a1" returns true; one for "B2" fails "A1" and returns false, and the caller must then leave the
// answer alone.
bool QjStore::takeUploadAnswer(QString const& answeredId, Store::ObjectType kind)
{
    QString const inFlight = m_uploadInFlight;
    m_uploadInFlight.clear();
    // With nothing in flight there is nothing to compare, so the answer is taken.
    if (inFlight.isEmpty() || inFlight.compare(answeredId, Qt::CaseInsensitive) == 0)
        return true;
    // Never taken for a success of the object named: the one sent failed.
    JyxOAuth::Error const error = JyxOAuth::Error::local(
        QStringLiteral("The service answered the upload of %1 with the record of %2.").arg(inFlight, answeredId));
    // The failure goes to the handler of the kind in flight, since sessions and entity files have
    // more to undo than the flag of one object.
    switch (kind) {
    case RUN: handleSessionUploadError(inFlight, error); break;
    case DATA: handleEntityFileUploadError(inFlight, error); break;
    default: handleUploadError(inFlight, findByCloudId(kind, inFlight), error); break;
    }
    return false;
}

void QjStore::handleSessionUploadError(QString const& id, JyxOAuth::Error const& error)
{
    JyxReference<Run> const run = getRunWithProperty(WithProperties::CLOUD_ID, id);
    if (!run) {
        QjSyncLogger::error(QStringLiteral("Session upload error for session %1, but that session can't be found. Bailing.").arg(id));
        // Without the run its data ids can't be collected, so only the session's own upload is
        // closed.
        handleUploadError(id, JyxReference<Syncable>(), error);
        return;
    }
    // The service has no session to attach the run's files to: none of them goes in this cycle.
    QjSyncLogger::warning(QStringLiteral("Session upload error, removing all uploading data associated with session"));
    QSet<QString> dropped;
    // Includes removed channels, because their data may have been queued as well.
    for (JyxReference<Channel> const& channel : run->getChannelsWithDataWithRemoved()) {
        JyxReference<Data> const data = run->getDataWithRemoved(channel);
        if (data)
            dropped.insert(getQjId(data.data()));
    }
    // Data without a cloud id contributes an empty id, which must not match anything in the queue.
    dropped.remove(QString());
    // Walks backwards so that removeAt doesn't shift entries still to be visited.
    for (int i = m_entityFilesToUpload.size() - 1; i >= 0; --i) {
        Quorvane::EntityFileInfo const& file = m_entityFilesToUpload.at(i);
        // An archive is recognised by the run it belongs to, channel data by its own id. A queue
        // with an archive of this run, data of this run and data of another run keeps only the
        // last.
        bool const ownFile = file.typeCategoryId == CATEGORY_SOURCE_FILE ? file.entityId == id : dropped.contains(file.id);
        if (ownFile) {
            // Done before removeAt, because the id is read through a reference into the list.
            m_uploadingIds.remove(file.id);
            m_entityFilesToUpload.removeAt(i);
        }
    }
    for (QString const& dataId : qAsConst(dropped))
        m_uploadingIds.remove(dataId);
    // Comes last because it runs the completion test: ids of dropped files still in m_uploadingIds
    // would make the cycle look busy.
    handleUploadError(id, run, error);
}

void QjStore::handleEntityFileUploadFinished(Quorvane::EntityFileInfo const& file)
{
    // On a mismatch takeUploadAnswer has already failed the record that was sent, so nothing of
    // this answer is stored.
    if (!takeUploadAnswer(file.id, DATA))
        return;
    if (m_entityUploader)
        m_entityUploader->entityUploadFinished(file.id);
    if (file.typeCategoryId == CATEGORY_SOURCE_FILE) {
        JyxReference<Run> const run = getRunWithProperty(WithProperties::CLOUD_ID, file.entityId);
        if (run) {
            // The stored version takes the run out of the selection in queueUnsentEntityFiles, so
            // the archive is not queued again as unsent.
            run->setProperty(WithProperties::SOURCE_FILES_ROW_VERSION, file.rowVersion);
            run->setProperty(WithProperties::SOURCE_FILES_DIRTY_FLAG, int(WithDirtyFlag::CLEAN));
        }
        // Released directly: an archive has no object of its own that handleObjectSynced could
        // mark clean.
        m_uploadingIds.remove(file.id);
        checkSyncState();
        return;
    }
    JyxReference<Data> const data = getDataWithProperty(WithProperties::CLOUD_ID, file.id);
    bool const written = inSavepoint(innerSqlite(), QStringLiteral("EntityFileUploaded"), [&] {
        // A data row holds its series: writing a stamp rewrites all of it, so an unchanged one
        // (the service kept the time sent) is left as it is.
        if (data && data->getUpdatedOn() != file.updatedOn)
            data->setUpdatedOn(file.updatedOn);
        // Releases the id even when the data is gone, and may already find the cycle complete. The
        // final flag pass then waits for its timer and so runs after this savepoint.
        handleObjectSynced(file.id, data);
        if (data)
            data->setProperty(WithProperties::ROW_VERSION, file.rowVersion);
    });
    if (!written) {
        // The file is on the service, but not marked here: a later cycle sends it again.
        m_uploadingIds.remove(file.id);
        recordObjectError(SYNC_FAIL_NONE_REASON);
        checkSyncState();
    }
}

// Looks for the owner of the id in turn: channel data first, then the run whose source files carry
// it. If neither is found, the error still goes to handleUploadError, so that the id is released
// and the cycle can end.
void QjStore::handleEntityFileUploadError(QString const& id, JyxOAuth::Error const& error)
{
    if (JyxReference<Data> const data = getDataWithProperty(WithProperties::CLOUD_ID, id)) {
        handleUploadError(id, data, error);
        return;
    }
    JyxReference<Run> const run = getRunWithProperty(WithProperties::SOURCE_FILES_ID, id);
    if (run)
        handleOriginalDatafileUploadError(id, run, error);
    else
        handleUploadError(id, JyxReference<Syncable>(), error);
}

void QjStore::handleOriginalDatafileUploadError(QString const& id, JyxReference<Run> const& run, JyxOAuth::Error const& error)
{
    if (run) {
        QjSyncLogger::warning(QStringLiteral("Original data file with id %1 for run with local id %2 and Qj id %3 marked as unsyncable.")
                                  .arg(id)
                                  .arg(run->getId())
                                  .arg(getQjId(run.data())));
        // Only an answer about the file itself sets it aside; after a dropped connection or a
        // server error the next cycle sends it again.
        run->setProperty(WithProperties::SOURCE_FILES_DIRTY_FLAG,
            int(isObjectFault(error) ? WithDirtyFlag::UNSYNCABLE : WithDirtyFlag::MODIFIED));
        // As for other objects, a 412 makes the held version useless, here the one kept for the
        // source files.
        if (error.httpStatus == 412)
            run->setProperty(WithProperties::SOURCE_FILES_ROW_VERSION, QString());
    }
    // The object is left null on purpose: with the run passed in, the session itself would become
    // unsyncable because of its source files. The warning about an object that can't be found is
    // expected here.
    handleUploadError(id, JyxReference<Syncable>(), error);
}

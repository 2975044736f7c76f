// The sync cycle of QjStore: start with its refusals, the gathering, dirty-flag and send phases,
// the busy and completion tests, the stop and the reset.
//
// One cycle ends with exactly one syncingComplete: a refusal reports at once and leaves a
// running cycle alone; a stop reports (2, {14}); a client state that was not sent (3, {7});
// otherwise the completion test, after the final dirty-flag pass unless the cycle failed.
// A stopped or ended cycle clears `m_syncing`, so steps that outlive it (armed timers, aborted
// requests) find nothing to do and report nothing.

#include "cloud/sync/QjStore.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/client/QuorvaneIds.h"
#include "cloud/sync/DirtyFlagSetter.h"
#include "cloud/sync/QjEntityUploader.h"
#include "cloud/sync/QjSyncLogger.h"
#include "cloud/sync/SyncStateBuilder.h"
#include "store/engine/SqliteStore.h"

#include <QTimer>

namespace {

// Runs a sync cycle as a chain of asynchronous steps: sync() checks its conditions and starts a
// builder for the client state, handleClientStateBuilt starts the pass that flags objects as
// PROCESSING, and sendClientState hands the document to the service. From then on, whoever
// finishes a piece of work calls checkSyncState, which reports once nothing is outstanding. Late
// callbacks are held off by m_syncing and, for the final pass, by the cycle number. clearSyncState
// brings the shared queues, flags and result back to their start values, so results are set after
// it. The map here turns the client state's type names into store types.
QMap<QString, Store::ObjectType> const& jyxTypes()
{
    static QMap<QString, Store::ObjectType> const types{
        {QStringLiteral("session"), Store::RUN},
        {QStringLiteral("track"), Store::TRACK},
        {QStringLiteral("layout"), Store::TRACK_LAYOUT},
        {QStringLiteral("user"), Store::DRIVER},
        {QStringLiteral("entityfile"), Store::DATA},
        {QStringLiteral("team"), Store::TEAM},
        {QStringLiteral("share"), Store::SHARE},
        {QStringLiteral("vehicle"), Store::VEHICLE},
    };
    return types;
}

} // namespace

// True until all four phase flags are set and both id sets are empty. With the four flags set and
// one id left in m_uploadingIds, the cycle is still outstanding.
bool QjStore::hasOutstandingWork() const
{
    return !(m_downloadsDone && m_uploadsDone && m_clientStateSent && m_responseHandled) || !m_uploadingIds.isEmpty()
        || !m_downloadingEntityFiles.isEmpty();
}

// Covers helpers, armed timers, decoders and series writers, and ignores m_syncing. It can
// therefore be true after a stop: clearSyncState leaves m_uploadPending set until the armed timer
// has fired.
bool QjStore::hasWorkInFlight() const
{
    return m_builder || m_firstSetter || m_downloadPending || m_uploadPending || !m_decoders.isEmpty()
        || !m_waitingForDecoder.isEmpty() || !m_decodedSeries.isEmpty() || m_seriesWriteInFlight != 0
        || !m_endingWriters.empty();
}

// Turns false as soon as nothing is outstanding, even though the final flag pass may still be
// running. In that span sync() accepts a new cycle and stopSyncing finds nothing to stop.
bool QjStore::isSyncing() const
{
    return m_syncState != SYNC_STATE_NONE && m_syncState != SYNC_STATE_IDLE && m_syncState != SYNC_STATE_PAUSED
        && m_syncing && hasOutstandingWork();
}

// True means the cycle has started, not that it is finished; the outcome comes with
// syncingComplete. Each refusal emits that signal before returning false and leaves m_syncResult
// and the collected state untouched.
bool QjStore::sync(bool resetUnsyncableCount)
{
    if (isSyncing()) {
        QjSyncLogger::log(QStringLiteral("Already syncing. Aborting current sync call..."));
        emit syncingComplete(SYNC_RESULT_FAILED, {SYNC_FAIL_ALREADY_SYNCING});
        return false;
    }
    Quorvane::Auth& client = Quorvane::Auth::instance();
    if (client.idToken().isEmpty()) {
        QjSyncLogger::error(QStringLiteral("Cannot sync until we are authenticated."));
        emit syncingComplete(SYNC_RESULT_FAILED, {SYNC_FAIL_NOT_AUTHENTICATED});
        return false;
    }
    if (m_userId.isEmpty()) {
        QjSyncLogger::error(QStringLiteral("Cannot sync without a user id"));
        emit syncingComplete(SYNC_RESULT_FAILED, {SYNC_FAIL_NO_USER_ID});
        return false;
    }
    if (m_userHandle.isEmpty()) {
        QjSyncLogger::error(QStringLiteral("Cannot sync without a user handle"));
        emit syncingComplete(SYNC_RESULT_FAILED, {SYNC_FAIL_NO_USER_HANDLE});
        return false;
    }
    JyxReference<SqliteStore> const store = m_innerStore.dynamicCast<SqliteStore>();
    if (!store) {
        QjSyncLogger::error(QStringLiteral("Cannot sync without an open store"));
        emit syncingComplete(SYNC_RESULT_FAILED, {SYNC_FAIL_CLIENT_STATE_NOT_SENT});
        return false;
    }

    // Has to come before the assignments below, since it clears m_syncing and the result. It also
    // announces SYNC_STATE_IDLE, so receivers see IDLE and then GATHERING_DATA at each start.
    clearSyncState();
    // The final pass of checkSyncState compares this number: a callback from cycle 4 that arrives
    // when m_cycle is 5 reports nothing.
    ++m_cycle;
    m_syncing = true;
    m_syncResult = SYNC_RESULT_NONE;
    m_uploadingState = SYNC_STATE_NONE;
    m_downloadingState = SYNC_STATE_NONE;
    m_syncState = SYNC_STATE_GATHERING_DATA;
    emit syncStateChanged(SYNC_STATE_GATHERING_DATA);
    emit syncingStarted();

    // Must follow clearSyncState, which empties the invitation queue filled here.
    queueInvitations();

    auto* builder = new SyncStateBuilder(store, &Quorvane::generateObjectId, WithProperties::CLOUD_ID,
        WithProperties::ROW_VERSION, WithProperties::OWNER_ID, m_userId, this);
    m_builder = builder;
    connect(builder, &SyncStateBuilder::syncObjectsAdded, this, [] {});
    connect(this, &QjStore::stoppingSyncing, builder, &SyncStateBuilder::stop);
    // The builder is deleted on each of its three ends: here when stopped, in
    // handleClientStateBuilt when built, and in the failure handler below.
    connect(builder, &SyncStateBuilder::syncStateBuildStopped, builder, &QObject::deleteLater);
    connect(builder, &SyncStateBuilder::syncStateBuilt, this,
        [this, builder, resetUnsyncableCount] { handleClientStateBuilt(builder, resetUnsyncableCount); });
    connect(builder, &SyncStateBuilder::syncStateBuildFailed, this, [this, builder] {
        builder->deleteLater();
        failCycle(SYNC_FAIL_CLIENT_STATE_NOT_SENT, QStringLiteral("Couldn't gather the client state"));
    });
    // Deferred so that sync() returns to its caller before the gathering begins. With the builder
    // as context, the call is dropped if the builder is gone by then.
    QTimer::singleShot(0, builder, &SyncStateBuilder::run);
    return true;
}

void QjStore::queueInvitations()
{
    // Each cycle sends every stored invitation under a fresh id.
    for (JyxReference<Invitation> const& invitation : getInvitations()) {
        invitation->setDirtyFlag(WithDirtyFlag::PROCESSING);
        QString const id = Quorvane::generateObjectId();
        // Keeps the stored invitation under the id it is sent with. These ids do not enter
        // m_uploadingIds; queued invitations hold the cycle open because m_uploadsDone is set only
        // once the queues are empty.
        m_uploadingInvitations.insert(id, invitation);
        m_invitationsToUpload.append(createCloudInvitationFromLocal(id, invitation));
    }
}

void QjStore::handleClientStateBuilt(SyncStateBuilder* builder, bool resetUnsyncableCount)
{
    QMap<QString, Store::ObjectType> const& types = jyxTypes();
    QSet<QPair<QString, QString>> const objects = builder->getSyncObjects();
    // A type name that is not in the map is taken as RUN.
    for (QPair<QString, QString> const& object : objects)
        m_syncObjects.insert(qMakePair(types.value(object.first, Store::RUN), object.second));
    QJsonDocument const document = builder->getClientState();
    DirtyFlagSnapshot const snapshot = builder->getDirtyFlagSnapshot();
    builder->deleteLater();

    // Looked up again because control has returned to the event loop since sync() made the same
    // test.
    JyxReference<SqliteStore> const store = m_innerStore.dynamicCast<SqliteStore>();
    if (!store) {
        failCycle(SYNC_FAIL_CLIENT_STATE_NOT_SENT, QStringLiteral("The store closed while syncing"));
        return;
    }
    auto* setter = new DirtyFlagSetter(this, store, WithDirtyFlag::ANY, WithDirtyFlag::PROCESSING, resetUnsyncableCount);
    // Only what the client state names becomes processing, and only if unchanged since it was read.
    setter->setSnapshot(snapshot);
    m_firstSetter = setter;
    connect(this, &QjStore::stoppingSyncing, setter, &DirtyFlagSetter::stop);
    connect(setter, &DirtyFlagSetter::stopped, setter, &QObject::deleteLater);
    connect(setter, &DirtyFlagSetter::settingError, this, [this, setter] { handleDirtyFlagError(setter); });
    connect(setter, &DirtyFlagSetter::settingUpdated, this, [] {});
    // The lambda holds its own copy of the document, which therefore outlives this method until
    // the flags are set. Sending waits for the pass because the reply's requests are served only
    // for objects flagged PROCESSING.
    connect(setter, &DirtyFlagSetter::settingComplete, this, [this, setter, document] { sendClientState(setter, document); });
    setter->run();
}

void QjStore::handleDirtyFlagError(DirtyFlagSetter* setter)
{
    setter->deleteLater();
    handleClientStateSendError(JyxOAuth::Error(-1, 299, QStringLiteral("Can't set dirty flags to processing")));
    m_clientStateSent = true;
}

void QjStore::sendClientState(DirtyFlagSetter* setter, QJsonDocument const& document)
{
    setter->deleteLater();
    // The cycle may have ended while the flags were being written; then nothing is sent.
    if (!m_syncing)
        return;
    changeSyncState(SYNC_STATE_TALKING_TO_SERVER);
    // Set first: a send refused at once reports its error inside the call, and that ends the cycle.
    m_clientStateSent = true;
    Quorvane::Auth::instance().sendClientState(document);
}

void QjStore::handleClientStateSendError(JyxOAuth::Error const& error)
{
    QjSyncLogger::error(QStringLiteral("Couldn't send client state: %1").arg(error.toString()));
    // The message is empty because the error has just been logged.
    failCycle(SYNC_FAIL_CLIENT_STATE_NOT_SENT, QString());
}

// Ends a running cycle with one reason. The reasons collected so far are dropped by
// clearSyncState, so the report carries only the one given here.
void QjStore::failCycle(SyncFailReason reason, QString const& message)
{
    if (!message.isEmpty())
        QjSyncLogger::error(message);
    if (!m_syncing)
        return; // stopped or ended already: reported once
    // Cleared before the cancelling, so an aborted request that reports its error back into this
    // method returns at the test above and the cycle is reported once.
    m_syncing = false;
    Quorvane::Auth& client = Quorvane::Auth::instance();
    client.abandonSyncReply();
    if (JyxOAuth* session = client.session())
        emit session->cancellingCommunications();
    clearSyncState();
    m_syncResult = SYNC_RESULT_FAILED;
    m_syncFailReasons.insert(reason);
    emit syncingComplete(m_syncResult, m_syncFailReasons);
}

// The completion test, called after each finished piece of work. A failed cycle is reported at
// once; otherwise the remaining PROCESSING flags are turned to CLEAN first and the report follows
// that pass.
void QjStore::checkSyncState()
{
    if (m_syncState == SYNC_STATE_IDLE || !m_syncing || m_completionReported)
        return;
    if (m_syncState != SYNC_STATE_NONE && m_syncState != SYNC_STATE_PAUSED && hasOutstandingWork())
        return;
    // Set before the report or the pass, because further calls can arrive while the pass is
    // pending; they return at the first test.
    m_completionReported = true;
    if (m_syncResult == SYNC_RESULT_FAILED) {
        emit syncingComplete(m_syncResult, m_syncFailReasons);
        return;
    }
    JyxReference<SqliteStore> const store = m_innerStore.dynamicCast<SqliteStore>();
    quint64 const cycle = m_cycle;
    // Works on objects still PROCESSING, those the cycle left without another outcome. Objects set
    // to UNSYNCABLE by handleUploadError are not its target.
    auto* setter = new DirtyFlagSetter(this, store, WithDirtyFlag::PROCESSING, WithDirtyFlag::CLEAN, false);
    connect(setter, &DirtyFlagSetter::stopped, setter, &QObject::deleteLater);
    connect(setter, &DirtyFlagSetter::settingUpdated, this, [] {});
    connect(setter, &DirtyFlagSetter::settingComplete, this, [this, setter, cycle] {
        setter->deleteLater();
        // The result is read when the pass completes, not when it was started, and only if the
        // same cycle is still current.
        if (cycle == m_cycle && m_syncing)
            emit syncingComplete(m_syncResult, m_syncFailReasons);
    });
    connect(setter, &DirtyFlagSetter::settingError, this, [this, setter, cycle] {
        setter->deleteLater();
        if (cycle != m_cycle || !m_syncing)
            return;
        m_syncResult = SYNC_RESULT_FAILED;
        m_syncFailReasons.insert(SYNC_FAIL_FINAL_PASS_FAILED);
        emit syncingComplete(m_syncResult, m_syncFailReasons);
    });
    // The timer matters: handleEntityFileUploadFinished reaches this method from within a
    // savepoint, and the pass must start after that savepoint has been closed.
    QTimer::singleShot(0, setter, &DirtyFlagSetter::run);
}

// Does nothing, and emits nothing, when no cycle is running. Otherwise the helpers are told to
// stop, the requests are cancelled, the state is cleared and the stop is reported, all within this
// call.
void QjStore::stopSyncing()
{
    QjSyncLogger::log(QStringLiteral("Stopping syncing..."));
    if (!isSyncing()) {
        QjSyncLogger::log(QStringLiteral("Not syncing."));
        return;
    }
    // Cleared first: what the cancellation below aborts reports into a cycle that has ended.
    m_syncing = false;
    emit stoppingSyncing();
    Quorvane::Auth& client = Quorvane::Auth::instance();
    client.abandonSyncReply();
    if (JyxOAuth* session = client.session())
        emit session->cancellingCommunications();
    // Before the two lines below, as it resets the result and the reasons.
    clearSyncState();
    m_syncResult = SYNC_RESULT_STOPPED;
    m_syncFailReasons.insert(SYNC_FAIL_STOPPED);
    emit syncingComplete(SYNC_RESULT_STOPPED, {SYNC_FAIL_STOPPED});
}

// Empties the lists of added and updated records only; entity files are kept apart and cleared by
// clearSyncState.
void QjStore::clearCollectedRecords()
{
    m_newUsers.clear();
    m_newTeams.clear();
    m_newTracks.clear();
    m_newLayouts.clear();
    m_newVehicles.clear();
    m_newSessions.clear();
    m_newShares.clear();
    m_updatedUsers.clear();
    m_updatedTeams.clear();
    m_updatedTracks.clear();
    m_updatedLayouts.clear();
    m_updatedVehicles.clear();
    m_updatedSessions.clear();
    m_updatedShares.clear();
}

void QjStore::clearSyncState()
{
    stopDecoders();
    clearCollectedRecords();
    m_newEntityFiles.clear();
    m_updatedEntityFiles.clear();
    m_tracksToUpload.clear();
    m_trackUpdatesToUpload.clear();
    m_layoutsToUpload.clear();
    m_layoutUpdatesToUpload.clear();
    m_vehiclesToUpload.clear();
    m_vehicleUpdatesToUpload.clear();
    m_sessionsToUpload.clear();
    m_sessionUpdatesToUpload.clear();
    m_entityFilesToUpload.clear();
    m_invitationsToUpload.clear();
    m_uploadingInvitations.clear();
    m_uploadInFlight.clear();
    m_uploadingIds.clear();
    m_downloadingEntityFiles.clear();
    if (m_entityUploader)
        m_entityUploader->clear();

    // With these flags false hasOutstandingWork returns true, so it is m_syncing and the IDLE
    // state that make isSyncing false between cycles.
    m_responseHandled = false;
    m_syncing = false;
    m_downloadsDone = false;
    m_uploadsDone = false;
    m_clientStateSent = false;
    m_completionReported = false;

    // Announced after m_syncing has been cleared, so a receiver that asks isSyncing gets false.
    changeSyncState(SYNC_STATE_IDLE);

    m_syncObjects.clear();
    m_syncResult = SYNC_RESULT_NONE;
    m_syncFailReasons.clear();
}

// Sets the overall state and drops the states of both chains, which have a meaning only while
// synchronizing.
void QjStore::changeSyncState(SyncState const& state)
{
    m_downloadingState = SYNC_STATE_NONE;
    m_uploadingState = SYNC_STATE_NONE;
    m_syncState = state;
    emit syncStateChanged(state);
}

// Downloads and uploads run as separate chains, each with its own state, count and signal. The
// overall state becomes SYNCHRONIZING without a syncStateChanged.
void QjStore::changeDownloadingSyncState(SyncState const& state, int remaining)
{
    m_syncState = SYNC_STATE_SYNCHRONIZING;
    m_downloadingState = state;
    m_downloadsRemaining = remaining;
    emit downloadingSyncStateChanged(state, remaining);
}

void QjStore::changeUploadingSyncState(SyncState const& state, int remaining)
{
    m_syncState = SYNC_STATE_SYNCHRONIZING;
    m_uploadingState = state;
    m_uploadsRemaining = remaining;
    emit uploadingSyncStateChanged(state, remaining);
}

// The chains, armed once and run on a zero-delay timer. The upload step is in
// QjStoreUploads.cpp, the download step in QjStoreDownloads.cpp.

void QjStore::downloadNextBatchLater()
{
    // Several calls before the timer fires lead to one step.
    if (m_downloadPending)
        return;
    m_downloadPending = true;
    QTimer::singleShot(0, this, &QjStore::downloadNextBatch);
}

void QjStore::uploadNextBatchLater()
{
    // uploadNextBatch clears the flag at its start, so a step can arm the next one. Going through
    // the timer lets the current handler return before the next record is sent.
    if (m_uploadPending)
        return;
    m_uploadPending = true;
    QTimer::singleShot(0, this, &QjStore::uploadNextBatch);
}


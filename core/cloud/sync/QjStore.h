#pragma once
// QjStore: the cloud-backed store, the store the whole application works on.
//
// It keeps no data of its own: every store operation goes to an inner SQLite store opened on the
// store file of the current cloud user (the guest, with an empty user id, when nobody is signed
// in). Inner stores once opened stay open and watched until the QjStore goes, keyed by user id,
// so a switch back to a user seen earlier in this run reuses the open store.
//
// Store files live in the data folder (the process's current directory) under a bare file name
// made of the edition, the cloud environment, "qjstore-" and the user's name piece
// (userNamePart: "guest" for no user; the ids the service hands out, letters, digits, '-', '_'
// and '|', as they are; any other byte as "=" and two hexadecimal digits, so a name never becomes
// a path). The per-user settings group is named by the same piece.
// The environment is the cloud client's (0 development, 1 staging, 2 production,
// 3 development2); the one-argument name forms use the cloud client's current environment
// (production until start-up sets it).
//
// Change capture: the QjStore watches the runs, tracks, layouts, vehicles, drivers and
// invitations it hands out and every inner store. A local edit of a watched object emits
// storeChanged(); bookkeeping writes of the sync engine (update and creation times, dirty flag,
// unsyncable reason and count) do not. What the current inner store reports about itself is
// passed on to the QjStore's own monitors and emits storeChanged(); a change reported by an inner
// store that is not current emits backgroundStoreChanged() only.
//
// GUI thread only.

#include "cloud/client/JyxOAuth.h"
#include "cloud/client/QuorvaneEntityFiles.h"
#include "cloud/client/QuorvaneRecords.h"
#include "cloud/data/ProtobufParser.h"
#include "model/entities/Invitation.h"
#include "model/entities/Syncable.h"
#include "model/foundation/ChangeMonitor.h"
#include "model/values/Location2D.h"
#include "model/values/Measurement.h"
#include "model/storage/Store.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <map>
#include <memory>

class DirtyFlagSetter;
class DownloadWriter;
class OriginalDatafilesDownload;
class QThreadPool;
class QjEntityUploader;
class QProgressDialog;
class SqliteStore;
class SyncStateBuilder;
class SyncStateProcessor;
class WithDirtyFlag;
class WithProperties;
namespace DownloadedSeriesRow {
enum class Outcome;
struct Result;
}

// The outcome of one sync cycle.
enum SyncResult : int {
    SYNC_RESULT_NONE = 0, // nothing decided yet
    SYNC_RESULT_SUCCESS = 1,
    SYNC_RESULT_STOPPED = 2,
    SYNC_RESULT_FAILED = 3,
    SYNC_RESULT_OBJECT_ERRORS = 4, // finished, but some objects had errors
};

class QjStore : public Store, public ChangeMonitor
{
    Q_OBJECT

public:
    enum Environment : int {
        ENVIRONMENT_DEVELOPMENT = 0,
        ENVIRONMENT_STAGING = 1,
        ENVIRONMENT_PRODUCTION = 2,
        ENVIRONMENT_DEVELOPMENT2 = 3,
    };

    // The phase of a sync cycle; one value space for the phase and the downloading (7 to 23)
    // and uploading (24 to 38) sub-states.
    enum SyncState : int {
        SYNC_STATE_NONE = 0,
        SYNC_STATE_IDLE = 1,
        SYNC_STATE_GATHERING_DATA = 2,
        SYNC_STATE_TALKING_TO_SERVER = 3,
        SYNC_STATE_PROCESSING_RESPONSE = 4,
        SYNC_STATE_SYNCHRONIZING = 5,
        SYNC_STATE_PAUSED = 6,
        SYNC_STATE_DOWNLOADING_NEW_USERS = 7,
        SYNC_STATE_DOWNLOADING_NEW_TEAMS = 8,
        SYNC_STATE_DOWNLOADING_NEW_TRACKS = 9,
        SYNC_STATE_DOWNLOADING_NEW_LAYOUTS = 10,
        SYNC_STATE_DOWNLOADING_NEW_VEHICLES = 11,
        SYNC_STATE_DOWNLOADING_NEW_SESSIONS = 12,
        SYNC_STATE_DOWNLOADING_NEW_DATA = 13,
        SYNC_STATE_DOWNLOADING_NEW_SHARES = 14,
        SYNC_STATE_DOWNLOADING_UPDATED_USERS = 15,
        SYNC_STATE_DOWNLOADING_UPDATED_TEAMS = 16,
        SYNC_STATE_DOWNLOADING_UPDATED_TRACKS = 17,
        SYNC_STATE_DOWNLOADING_UPDATED_LAYOUTS = 18,
        SYNC_STATE_DOWNLOADING_UPDATED_VEHICLES = 19,
        SYNC_STATE_DOWNLOADING_UPDATED_SESSIONS = 20,
        SYNC_STATE_DOWNLOADING_UPDATED_DATA = 21,
        SYNC_STATE_DOWNLOADING_UPDATED_SHARES = 22,
        SYNC_STATE_DOWNLOADING_FINISHED = 23,
        SYNC_STATE_UPLOADING_NEW_USERS = 24,
        SYNC_STATE_UPLOADING_NEW_TEAMS = 25,
        SYNC_STATE_UPLOADING_NEW_TRACKS = 26,
        SYNC_STATE_UPLOADING_NEW_LAYOUTS = 27,
        SYNC_STATE_UPLOADING_NEW_VEHICLES = 28,
        SYNC_STATE_UPLOADING_NEW_DATA = 29,
        SYNC_STATE_UPLOADING_NEW_SESSIONS = 30,
        SYNC_STATE_UPLOADING_NEW_INVITATIONS = 31,
        SYNC_STATE_UPLOADING_UPDATED_USERS = 32,
        SYNC_STATE_UPLOADING_UPDATED_TEAMS = 33,
        SYNC_STATE_UPLOADING_UPDATED_TRACKS = 34,
        SYNC_STATE_UPLOADING_UPDATED_LAYOUTS = 35,
        SYNC_STATE_UPLOADING_UPDATED_VEHICLES = 36,
        SYNC_STATE_UPLOADING_UPDATED_SESSIONS = 37,
        SYNC_STATE_UPLOADING_FINISHED = 38,
    };
    Q_ENUM(SyncState)

    // Why a cycle was refused, failed or ended with object errors; a cycle reports a set.
    enum SyncFailReason : int {
        SYNC_FAIL_ALREADY_SYNCING = 1,
        SYNC_FAIL_NOT_AUTHENTICATED = 2,
        SYNC_FAIL_NO_USER_ID = 3,
        SYNC_FAIL_NO_USER_HANDLE = 4,
        SYNC_FAIL_OBJECT_NOT_PROCESSING = 5,
        SYNC_FAIL_CLIENT_STATE_NOT_SENT = 7,
        SYNC_FAIL_FINAL_PASS_FAILED = 8,
        SYNC_FAIL_PROFILE_INCOMPLETE = 9,
        SYNC_FAIL_SYNCING_OFF = 11,
        SYNC_FAIL_CHANGED_WHILE_SYNCING = 12,
        SYNC_FAIL_STOPPED = 14,
        SYNC_FAIL_NONE_REASON = 0, // internal: an object error that adds no reason
    };
    Q_ENUM(SyncFailReason)

    // A new QjStore on the user's store file (created when missing); exceptions of the opening
    // (StoreException and its subclasses) pass through.
    static JyxReference<QjStore> getStore(QString const& userId, QString const& handle, QProgressDialog* progress);
    QjStore(QString const& userId, QProgressDialog* progress, QString const& handle);
    // Empties the object caches of the inner stores, so that each is released (and its file
    // closed) with its last outside handle.
    ~QjStore() override;

    // Switches to the user's store: the same id only takes the new handle; a user seen before
    // gets the held store back; otherwise the user's file is opened (switchingToMissingStore is
    // emitted first when it does not exist, and a receiver may create it). A failed opening
    // throws and leaves user, handle and store as they were; a switch while a store is being
    // opened throws StoreCreationInProgressException.
    void changeUserId(QString const& userId, QString const& handle);

    QString getUserId() const { return m_userId; }
    QString getUserHandle() const { return m_userHandle; }
    // The current inner store; null after close().
    JyxReference<Store> getInnerStore() const { return m_innerStore; }
    // The inner store held for the user, or null.
    JyxReference<Store> getInnerStore(QString const& userId) const { return m_innerStores.value(userId); }
    int getInnerStoreCount() const { return m_innerStores.size(); }

    // Store file names, see above.
    static QString getBaseStoreName(QString const& userId, int environment);
    static QString getBaseStoreName(QString const& userId);
    // The base name + ".jyxdb".
    static QString getStoreName(QString const& userId, int environment);
    static QString getStoreName(QString const& userId);
    // The base name + "%1.jyxdb.bak": the "%1" is left for the caller's distinguishing number.
    static QString getBackupStoreNameTemplate(QString const& userId, int environment);
    static QString getBackupStoreNameTemplate(QString const& userId);
    // The template with an empty number: the base name + ".jyxdb.bak".
    static QString getBackupStoreName(QString const& userId, int environment);
    static QString getBackupStoreName(QString const& userId);
    // Closes every open database connection on the user's store file, so that a store that
    // failed to open leaves none behind. Nothing happens when there is none.
    static void closeInvalidStore(QString const& userId, int environment);
    static void closeInvalidStore(QString const& userId);
    // The cloud client's environment, which the one-argument name forms use.
    static int currentEnvironment();
    // The prefix of an environment: "DEVELOPMENT-", "STAGING-", "DEVELOPMENT2-" or none.
    static QString environmentPrefix(int environment);

    // Cloud bookkeeping properties of an object. Getters give an empty text for a null object or
    // a missing value; setters store the text unchanged (an empty one included) and do nothing
    // for a null object.
    static QString getQjId(WithProperties* object);
    static void setQjId(WithProperties* object, QString const& id);
    // The object's cloud id; a missing id, one that is not a UUID or the null UUID is replaced by
    // a new one, and a time-stamped object then gets the current time as creation and update time.
    static QString getOrGenerateQjId(WithProperties* object);
    static QString getQjRowVersion(WithProperties* object);
    static void setQjRowVersion(WithProperties* object, QString const& rowVersion);
    static QString getQjHandle(WithProperties* object);
    static void setQjHandle(WithProperties* object, QString const& handle);
    static QString getQjAvatarUrl(WithProperties* object);
    static void setQjAvatarUrl(WithProperties* object, QString const& url);
    // The object's cloud owner id, or defaultId when it carries none; empty for a null object.
    static QString getQjOwnerId(WithProperties* object, QString const& defaultId);
    static void setQjOwnerId(WithProperties* object, QString const& ownerId);
    // Whether the object is another cloud user's than userId's: it carries an owner id that is not
    // empty and not userId. An empty owner id is nobody's: the guest's imports carry one, and keep
    // it after the guest's store became the store of the user who logged in.
    static bool isOwnedByAnother(WithProperties* object, QString const& userId);

    // The web site whose "<root>/users/<handle>" pages show the users' public profiles.
    static QString const DEFAULT_WEB_SITE_ROOT;
    // Rich text naming the driver's cloud user: with a cloud handle the link
    // "<a href="<root>/users/<handle>">@<handle></a>", else the driver's name; empty for a null
    // driver. Handles and names come from the service and other users: the texts are
    // HTML-escaped and the handle is percent-encoded in the address.
    static QString getUserHandleLink(JyxReference<Driver> const& driver, QString const& webSiteRoot);

    // True when the object's owner id (empty when it has none) is the current user's id.
    bool ownedByCurrentUser(WithProperties* object) const;

    // ChangeMonitor
    void objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value) override;

    // Store: forwarded to the current inner store; the runs, tracks, layouts, vehicles, drivers
    // and invitations returned are watched.
    int getRunCount(QString ownerId) override;
    using Store::getRunCount;
    RunList getRunsWithRemoved() override;
    JyxReference<Run> getRunWithRemoved(int id) override;
    RunList getRunsOfAllParsers() override;
    RunList getRuns() override;
    RunList getTDVFilteredRuns(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames) override;
    RunList getRunsSortedByTrack(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRunsSortedByStartTime(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRunsSortedByBestLap(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRunsSortedByLapCount(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRunsSortedByOwner(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRunsSortedByDriver(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRunsSortedByVehicle(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRunsSortedByName(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRunsSortedByTags(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRunsSortedBySyncState(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRuns(JyxReference<TrackLayout> const& layout) override;
    RunList getRuns(JyxReference<Driver> const& driver) override;
    RunList getRuns(QString const& checksum) override;
    using Store::getRuns;
    JyxReference<Run> newRun() override;

    ChannelSet getChannels() override;
    ChannelList getChannelsSortedByName(Qt::SortOrder const& order) override;
    JyxReference<Channel> newChannel() override;
    void setChannelMapping(ManualChannelMapping const& mapping) override;
    ManualChannelMapping getChannelMapping(ParserType parserType, QString header) override;
    void clearChannelMapping(ManualChannelMapping const& mapping) override;
    void syncChannelMappings(
        QList<ManualChannelMapping> const& toSet, QList<ManualChannelMapping> const& toClear) override;
    QList<ManualChannelMapping> getAllStoredChannelMappings(ParserType parserType) override;

    QList<JyxReference<Track>> getTracksWithRemoved() override;
    QList<JyxReference<Track>> getUserTracksWithRemoved() override;
    QList<JyxReference<Track>> getOfficialTracksWithRemoved() override;
    QList<JyxReference<Track>> getUserTracks() override;
    QList<JyxReference<Track>> getTracks() override;
    QList<JyxReference<Track>> getOfficialTracks() override;
    JyxReference<Track> newTrack() override;
    using Store::newTrack;
    QList<JyxReference<TrackLayout>> getTrackLayoutsWithRemoved() override;
    QList<QPair<JyxReference<TrackLayout>, int>> getTrackLayoutsWithCountSortedByName(QStringList const& driverNames,
        QStringList const& vehicleNames, QString const& fallbackName, Qt::SortOrder order) override;
    QList<QPair<JyxReference<Driver>, int>> getDriversWithCountSortedByName(QStringList const& trackLayoutNames,
        QStringList const& vehicleNames, QString const& fallbackName, Qt::SortOrder order) override;
    QList<QPair<JyxReference<Vehicle>, int>> getVehiclesWithCountSortedByName(QStringList const& trackLayoutNames,
        QStringList const& driverNames, QString const& fallbackName, Qt::SortOrder order) override;
    QList<JyxReference<TrackLayout>> getUserTrackLayouts() override;
    QList<JyxReference<TrackLayout>> getTrackLayouts() override;
    using Store::getTrackLayouts;
    using Store::getUserTrackLayouts;
    QList<JyxReference<TrackLayout>> getTrackLayoutsForParserType(ParserType parserType) override;
    QList<JyxReference<TrackLayout>> getOfficialTrackLayouts() override;
    QList<JyxReference<TrackLayout>> getTrackLayoutsWithRuns() override;
    QHash<JyxReference<TrackLayout>, int> getRunCountsByTrackLayout() override;
    JyxReference<TrackLayout> getTrackLayoutById(int id) override;

    QList<JyxReference<Vehicle>> getVehiclesWithRemoved() override;
    QList<JyxReference<Vehicle>> getVehicles() override;
    using Store::getVehicles;
    JyxReference<Vehicle> newVehicle() override;
    using Store::newVehicle;
    QList<JyxReference<Driver>> getDrivers() override;
    using Store::getDrivers;
    QList<JyxReference<Driver>> getDriversWithRemoved() override;
    JyxReference<Driver> newDriver() override;
    using Store::newDriver;

    QList<JyxReference<Team>> getTeamsOfDriver(JyxReference<Driver> const& driver) override;
    QList<JyxReference<Team>> getTeams() override;
    QList<JyxReference<Team>> getTeamsWithRemoved() override;
    JyxReference<Team> newTeam() override;
    QList<JyxReference<Share>> getShares() override;
    QList<JyxReference<Share>> getSharesWithRemoved() override;
    JyxReference<Share> getShareById(int id) override;
    QList<JyxReference<Invitation>> getInvitations() override;
    JyxReference<Invitation> newInvitation() override;
    QList<JyxReference<Data>> getData(JyxReference<Channel> const& channel) override;

    // Lookups by property: answered by an inner SQLite store only (null or empty otherwise).
    JyxReference<Data> getDataWithProperty(WithProperties::PropertyKey const& key, QVariant const& value) override;
    QList<JyxReference<Data>> getDataWithoutProperty(WithProperties::PropertyKey const& key) override;
    RunList getRunsWithoutProperty(WithProperties::PropertyKey const& key) override;
    RunList getRunsWithProperty(WithProperties::PropertyKey const& key, QVariant const& value) override;
    JyxReference<Track> getTrackWithProperty(WithProperties::PropertyKey const& key, QVariant const& value) override;
    JyxReference<Vehicle> getVehicleWithProperty(WithProperties::PropertyKey const& key, QVariant const& value) override;
    JyxReference<Driver> getDriverWithProperty(WithProperties::PropertyKey const& key, QVariant const& value) override;
    JyxReference<TrackLayout> getTrackLayoutWithProperty(
        WithProperties::PropertyKey const& key, QVariant const& value) override;
    JyxReference<Share> getShareWithProperty(WithProperties::PropertyKey const& key, QVariant const& value) override;
    JyxReference<Team> getTeamWithProperty(WithProperties::PropertyKey const& key, QVariant const& value) override;
    JyxReference<Invitation> getInvitationWithProperty(
        WithProperties::PropertyKey const& key, QVariant const& value) override;

    void save() override;
    // Nothing after close().
    void clearCache() override;
    QList<qint64> getBestPreRoundedTimes(RunList const& runs) override;
    // Closes the current inner store and drops it; afterwards the QjStore is only destroyed.
    void close() override;
    // Forwarded; the imported run is marked as holding its channel data (property 35).
    JyxReference<Run> importRun(JyxReference<Run> const& run, JyxReference<TrackLayout> const& layout,
        JyxReference<Vehicle> const& vehicle, JyxReference<Driver> const& driver,
        ImportProgress const& progress = ImportProgress()) override;
    void addSampleData(int number) override;

    // Savepoints of an inner SQLite store; nothing for another kind of store.
    void beginTransaction(QString const& name, long long id) override;
    void commit(QString const& name, long long id) override;
    void rollback(QString const& name, long long id) override;

    // The sync cycle.
    // sync() starts a cycle, or refuses with one syncingComplete(3, {reason}) and false: busy (1),
    // not authenticated (2), no user id (3), no user handle (4); a refusal leaves a running
    // cycle going. The cycle gathers the client state, marks the objects it names processing,
    // sends the state, applies the reply and runs the upload and download chains; it ends with
    // exactly one syncingComplete. resetUnsyncableCount lets objects whose upload failed three
    // times take part again.
    Q_SLOT bool sync(bool resetUnsyncableCount = false);
    // A cycle is running and has work outstanding.
    Q_SLOT bool isSyncing() const;
    // Whether something of a cycle, a stopped one too, may still run here: the gathering, a batch
    // chain armed, decoders, decoded series waiting to be written, or a writer thread let go that
    // has not ended yet. (Requests in flight are the client's: JyxOAuth::requestsInFlight.)
    bool hasWorkInFlight() const;
    // Stops a busy cycle: syncingComplete(2, {14}) once; nothing when idle.
    Q_SLOT void stopSyncing();
    // Ends the cycle when nothing is outstanding: the final pass marks clean what is still
    // processing (skipped for a failed cycle), then syncingComplete. Nothing when idle or when
    // the cycle was stopped or already reported.
    void checkSyncState();
    // The client state was not sent: the cycle ends with syncingComplete(3, {7}).
    void handleClientStateSendError(JyxOAuth::Error const& error);

    // Local objects from the service's records; nothing for a null local object.
    void setLocalUserFromCloud(JyxReference<Driver> const& driver, Quorvane::User const& user);
    void setLocalTeamFromCloud(JyxReference<Team> const& team, Quorvane::Team const& record);
    void setLocalTrackFromCloud(JyxReference<Track> const& track, Quorvane::Track const& record);
    // A null track soft-removes the layout.
    void setLocalLayoutFromCloud(
        JyxReference<TrackLayout> const& layout, Quorvane::Layout const& record, JyxReference<Track> const& track);
    void setLocalVehicleFromCloud(JyxReference<Vehicle> const& vehicle, Quorvane::Vehicle const& record);
    // A run with its laps; laps that already match the record (count and times within 1 µs)
    // keep their split times. A reference that cannot be resolved leaves the row version and
    // update time as they were.
    void setLocalSessionFromCloud(JyxReference<Run> const& run, Quorvane::Session const& session);
    void setLocalDataFromCloud(JyxReference<Data> const& data, Quorvane::EntityFileInfo const& record);
    void setLocalShareFromCloud(JyxReference<Share> const& share, Quorvane::ShareInfo const& record);
    // The split points of a layout record: the start point (when set) first, then the segments,
    // then the end point (when set and not the start point).
    static LocationList splitPointsFromCloud(Quorvane::Layout const& record);

    // The local object of the kind with the cloud id, only while the cycle is processing it
    // (dirty flag 1); otherwise null, and a wrong flag is an object error (reason 5, result 4).
    JyxReference<Syncable> getProcessingObject(QString const& id, Store::ObjectType const& kind);
    // The exchange of the object ended: clean, no longer awaited; the cycle may complete.
    void handleObjectSynced(QString const& id, JyxReference<Syncable> const& object);
    // A failed upload: the object becomes unsyncable with a reason; HTTP 400 and 412 are object
    // errors (result 4; only these raise its failed-upload count), anything else fails the cycle.
    void handleUploadError(QString const& id, JyxReference<Syncable> const& object, JyxOAuth::Error const& error);

    // Downloads of entity files: the channel data and source files the service announced as new
    // or changed, fetched by the cycle's download step, 20 at a time. Channel data is decoded on
    // a thread of its own; the local series and its row version are replaced only by a message
    // that decoded, and the data object of a new file is made only then. A failed, cut or
    // undecodable download changes nothing locally and ends the cycle with object errors (4).
    struct DownloadingEntityFile
    {
        Quorvane::EntityFileInfo info;
        // The bytes received so far, in the parts they came in: put together by the decoder's
        // thread, so that this thread copies no part a second time.
        QList<QByteArray> parts;
        qint64 size = 0;
        // The file arrived whole and its bytes went on to be decoded and written; it stays listed
        // until its write's outcome. Parts, ends and errors of the same file that come after are
        // another transfer's and change nothing.
        bool arrived = false;
    };
    void handleDataPartDownloaded(
        Quorvane::EntityFileInfo const& info, QByteArray const& data, qint64 bytesReceived, qint64 bytesTotal);
    void handleDataDownloaded(Quorvane::EntityFileInfo const& info);
    void handleDataDownloadError(Quorvane::EntityFileInfo const& info, JyxOAuth::Error const& error);
    // Unpacks a run's source-file archive into "ImportedFiles/<SHA-256 of its files>" on a thread
    // of its own (the archive's records may take long), then records the checksum and the file's
    // row version on the run and tells `done` on this thread (at once when the run is unknown).
    // Only the files of the archive's top folder are used: an archive with subfolders is refused.
    // Unless STORED, folder, checksum and properties stay as they were. When the store goes first,
    // `done` is not called.
    enum class SourceFilesResult { STORED, NO_RUN, NOT_STORED };
    void handleSourceFileDownloaded(Quorvane::EntityFileInfo const& info, QByteArray const& data,
        std::function<void(SourceFilesResult)> const& done);
    // Whether a downloaded file may replace the series of `data`, the local data with the file's
    // id: DownloadedSeriesRow::replacing for the data's run against `run` (the file's session)
    // and for the data's dirty flag. Every path that stores downloaded channel data asks it.
    static DownloadedSeriesRow::Outcome mayReplaceSeries(JyxReference<Data> const& data, JyxReference<Run> const& run);
    // Fetches the run's original data files outside the cycle; the handle is a child of the store.
    OriginalDatafilesDownload* downloadOriginalDatafiles(JyxReference<Run> const& run);
    int getDownloadsInFlight() const { return m_downloadingEntityFiles.size(); }
    // The cloud id of the record whose upload answer is awaited; empty between uploads.
    QString getUploadInFlight() const { return m_uploadInFlight; }
    // The listed bytes of the files in flight, from their transfer to the write of their series.
    qint64 getDownloadBytesInFlight() const;
    // The bytes the download step holds now: files arriving or waiting for a decoder, the messages
    // being decoded and the decoded series waiting to be written.
    qint64 getDownloadBytesHeld() const;
    // The most listed bytes the download step lets in flight at once; a file larger than that
    // goes alone. Also bounded: 20 files. (What that costs at most: Quorvane::DOWNLOAD_BUDGET_BYTES.)
    static constexpr qint64 DEFAULT_DOWNLOAD_BUDGET_BYTES = Quorvane::DOWNLOAD_BUDGET_BYTES;
    void setDownloadBudget(qint64 bytes) { m_downloadBudgetBytes = bytes; }

    // Cloud records from local objects, for the upload step. They change nothing locally; a null
    // object gives a record made without data. Owner ids default to the current user.
    Quorvane::Track createCloudTrackFromLocal(JyxReference<Track> const& track) const;
    Quorvane::Layout createCloudLayoutFromLocal(JyxReference<TrackLayout> const& layout) const;
    Quorvane::Vehicle createCloudVehicleFromLocal(JyxReference<Vehicle> const& vehicle) const;
    Quorvane::Session createCloudSessionFromLocal(JyxReference<Run> const& run) const;
    // One channel's data; the size is that of the bytes (the upload step sets the encoded size).
    Quorvane::EntityFileInfo createCloudEntityFileFromLocal(JyxReference<Data> const& data, QByteArray const& bytes) const;
    // A run's original data file; without a stored file id (property 27) a new id each call.
    Quorvane::EntityFileInfo createCloudEntityFileFromLocalSourceFile(JyxReference<Run> const& run) const;
    // Always carries the given id, also for a null invitation.
    static Quorvane::Invitation createCloudInvitationFromLocal(QString const& id, JyxReference<Invitation> const& invitation);
    // A split point brought into [-90, 90] x [-180, 180].
    static Location2D normalizedCloudPoint(Location2D const& point);

    SyncState getSyncState() const { return m_syncState; }
    SyncState getDownloadingState() const { return m_downloadingState; }
    SyncState getUploadingState() const { return m_uploadingState; }
    int getDownloadsRemaining() const { return m_downloadsRemaining; }
    int getUploadsRemaining() const { return m_uploadsRemaining; }
    SyncResult getSyncResult() const { return m_syncResult; }
    QSet<SyncFailReason> getSyncFailReasons() const { return m_syncFailReasons; }

signals:
    void syncStateChanged(QjStore::SyncState newState);
    void downloadingSyncStateChanged(QjStore::SyncState newState, int remaining);
    void uploadingSyncStateChanged(QjStore::SyncState newState, int remaining);
    void syncingStarted();
    void syncingComplete(SyncResult result, QSet<QjStore::SyncFailReason> reasons);
    void stoppingSyncing();
    void storeChanged();
    void backgroundStoreChanged();
    // A switch is about to create a new, empty store file for the user; a receiver may create
    // the file (for instance by moving the guest's store there) before it is opened.
    void switchingToMissingStore(QString userId, QString storeName);

protected:
    // Opens one store file (SqliteStore::getStore); a seam for tests.
    virtual JyxReference<Store> openStoreFile(QString const& fileName, QProgressDialog* progress, bool signedIn);

private:
    void connectStore();
    void clearSyncState();
    // Empties the fourteen lists of records collected from the reply (not the entity-file maps).
    void clearCollectedRecords();
    void changeSyncState(SyncState const& state);
    void changeDownloadingSyncState(SyncState const& state, int remaining);
    void changeUploadingSyncState(SyncState const& state, int remaining);
    // Something of the running cycle is outstanding (item 3 of the busy test).
    bool hasOutstandingWork() const;
    // Reports the end of the running cycle once; later calls of the same cycle do nothing.
    void completeCycle();
    void queueInvitations();
    JyxReference<Syncable> findByCloudId(Store::ObjectType kind, QString const& id);
    void recordObjectError(SyncFailReason reason);
    bool acceptRecord(QString const& recordId, char const* kind);
    void handleAddTeam(Quorvane::Team const& team);
    void handleUpdateTeam(Quorvane::Team const& team);
    void handleAddLayout(Quorvane::Layout const& layout);
    void handleUpdateLayout(Quorvane::Layout const& layout);
    void handleAddTrack(Quorvane::Track const& track);
    void handleUpdateTrack(Quorvane::Track const& track);
    void handleAddVehicle(Quorvane::Vehicle const& vehicle);
    void handleUpdateVehicle(Quorvane::Vehicle const& vehicle);
    void handleAddUser(Quorvane::User const& user);
    void handleUpdateUser(Quorvane::User const& user);
    void handleAddSession(Quorvane::Session const& session);
    void handleUpdateSession(Quorvane::Session const& session);
    void handleAddData(Quorvane::EntityFileInfo const& file);
    void handleUpdateData(Quorvane::EntityFileInfo const& file);
    void handleAddShare(Quorvane::ShareInfo const& share);
    void handleUpdateShare(Quorvane::ShareInfo const& share);
    void handleDeleted(QString const& id, Store::ObjectType kind);
    // Uploads (QjStoreUploads.cpp): the queueing of what the service asked for and of entity
    // files never sent, the upload step, and the results that need more than the common path.
    void handleUploadRequest(QString const& id, Store::ObjectType kind, bool isPost);
    bool handleUploadOriginalSourceFile(QString const& id);
    // Queues the channel data and original data files never uploaded; false when the store
    // refused (the cycle then ends as after a failed apply).
    bool queueUnsentEntityFiles();
    template <class T>
    void uploadNextBatchPart(SyncState state, QList<T>& queue, void (QjStore::*send)(T const&));
    void sendTrack(Quorvane::Track const& record);
    void sendTrackUpdate(Quorvane::Track const& record);
    void sendLayout(Quorvane::Layout const& record);
    void sendLayoutUpdate(Quorvane::Layout const& record);
    void sendVehicle(Quorvane::Vehicle const& record);
    void sendVehicleUpdate(Quorvane::Vehicle const& record);
    void sendSession(Quorvane::Session const& record);
    void sendSessionUpdate(Quorvane::Session const& record);
    void sendEntityFile(Quorvane::EntityFileInfo const& record);
    void sendInvitation(Quorvane::Invitation const& record);
    void sendOriginalDataFile(Quorvane::EntityFileInfo record);
    void sendChannelData(Quorvane::EntityFileInfo record);
    // The upload of the id ended without a result of the service.
    void finishUpload(QString const& id);
    // True when an upload answer names the record in flight; otherwise the record in flight
    // failed (the service answered for another object) and false.
    bool takeUploadAnswer(QString const& answeredId, Store::ObjectType kind);
    // An answer or error about the record in flight ends the wait for it.
    void releaseUploadInFlight(QString const& id);
    void handleSessionUploadError(QString const& id, JyxOAuth::Error const& error);
    void handleEntityFileUploadFinished(Quorvane::EntityFileInfo const& file);
    void handleEntityFileUploadError(QString const& id, JyxOAuth::Error const& error);
    void handleOriginalDatafileUploadError(QString const& id, JyxReference<Run> const& run, JyxOAuth::Error const& error);
    void setLocalLapsFromCloud(JyxReference<Run> const& run, Quorvane::Session const& session);
    void handleClientStateResponseHandled();
    // Creates and updates the local objects of the collected records in one transaction; false
    // when it was rolled back.
    bool applyCollectedRecords();
    JyxReference<Syncable> objectForNewRecord(Store::ObjectType kind, QString const& id, char const* warning);
    void endCycleAfterApplyFailure(QString const& message);
    void handleClientStateBuilt(SyncStateBuilder* builder, bool resetUnsyncableCount);
    void handleDirtyFlagError(DirtyFlagSetter* setter);
    void sendClientState(DirtyFlagSetter* setter, QJsonDocument const& document);
    void failCycle(SyncFailReason reason, QString const& message);
    // The chains of uploads and downloads: armed once, run on a zero-delay timer.
    void downloadNextBatchLater();
    void uploadNextBatchLater();
    void downloadNextBatch();
    void uploadNextBatch();
    // Downloads (QjStoreDownloads.cpp).
    void connectDownloads();
    void leaveDownloadQueues(QString const& id);
    void failDownload(QString const& id, QString const& message);
    // Readies this thread's heap for the series writes of the download chain (once per chain).
    void prepareForSeriesWrites();
    void startDecoders();
    void startDecoder(Quorvane::EntityFileInfo const& info, QList<QByteArray> const& parts, qint64 size);
    void decoderDone(quint64 decoding, ProtobufParser::RowDecoding const& row);
    void completeDownloadedData(Quorvane::EntityFileInfo const& info, QVector<Measurement> const& measurements,
        QByteArray const& encoded = QByteArray(), int count = 0);
    // True when the downloaded file may replace the data's series: the data belongs to the run
    // and has not changed here since the cycle began; otherwise the reason is logged and the cycle
    // ends with object errors: a series changed here keeps the change.
    bool canTakeDownload(JyxReference<Data> const& data, JyxReference<Run> const& run, Quorvane::EntityFileInfo const& info);
    void storeDecodedSeries();
    // Hands a decoded series to the writer thread (made at the chain's first series); false when
    // the store cannot take a second writer, and the series is written here.
    bool writeInBackground(SqliteStore& store, Quorvane::EntityFileInfo const& info, QByteArray const& encoded, int count);
    // The writer's outcome of a series: the store's caches learn of a committed row (also after a
    // stop), and the running cycle goes on as after a write of its own.
    void seriesWritten(JyxReference<Store> const& store, quint64 tag, DownloadedSeriesRow::Result const& result,
        QString const& error);
    // The row objects of the store that show a row the writer committed read it again.
    void adoptWrittenSeries(SqliteStore& store, DownloadedSeriesRow::Result const& result);
    // Logs why a downloaded file is not stored (no session, no channel, another session's series,
    // a series changed here: `dirtyFlag`), and counts the last two as object errors of the cycle.
    void reportRefusedDownload(Quorvane::EntityFileInfo const& info, DownloadedSeriesRow::Outcome outcome, int dirtyFlag = 0);
    // Arms the next write of a decoded series: on the next turn of the event loop or, once the
    // writes have put much into the store's log, when the log has been copied into the file.
    void scheduleSeriesWrite();
    // The key under which a refused file is remembered: its id, size, row version and update time.
    static QString refusalKey(Quorvane::EntityFileInfo const& info);
    // False when a channel-data file of that listed size may decode to a series longer than the
    // store can write as one value: it would fail at the write after its transfer and decoding.
    bool seriesFitsStore(qint64 listedBytes) const;
    // Drops the results of the decoder threads still running and waits for them, and for the
    // writer threads.
    void stopDecoders();
    // The end of handleSourceFileDownloaded, on this thread: `checksum` is empty when the archive
    // was not stored; `store` is the inner store the archive came for.
    void sourceFilesStored(Quorvane::EntityFileInfo const& info, QString const& checksum,
        JyxReference<Store> const& store, std::function<void(SourceFilesResult)> const& done);
    // Waits for the archive being unpacked, if any.
    void waitForSourceFiles();
    // Lets the chain's writer go without waiting for its thread: it is destroyed once the thread
    // has closed its connection and ended.
    void letDownloadWriterGo();
    // Waits for the writers let go whose threads still run, and destroys them.
    void waitForEndingWriters();
    JyxReference<Store> createInnerStore(QString const& userId, QProgressDialog* progress, bool reportMissing);
    // Drops the held stores (other than exceptUserId's) whose files no longer exist.
    void forgetMovedStores(QString const& exceptUserId);
    // The inner store; throws StoreClosedException after close().
    Store& inner() const;
    SqliteStore* innerSqlite() const;
    template <class T> JyxReference<T> watch(JyxReference<T> const& object);
    template <class T> QList<JyxReference<T>> watch(QList<JyxReference<T>> const& objects);
    RunList watch(RunList const& runs);
    template <class T> QList<QPair<JyxReference<T>, int>> watch(QList<QPair<JyxReference<T>, int>> const& pairs);

    JyxReference<Store> m_innerStore;
    QMap<QString, JyxReference<Store>> m_innerStores;
    bool m_storeCreationInProgress = false;
    QString m_userId;
    QString m_userHandle;

    // The running sync cycle.
    SyncState m_syncState = SYNC_STATE_IDLE;
    SyncState m_downloadingState = SYNC_STATE_NONE;
    int m_downloadsRemaining = -1;
    SyncState m_uploadingState = SYNC_STATE_NONE;
    int m_uploadsRemaining = -1;
    bool m_syncing = false;
    bool m_clientStateSent = false;
    bool m_responseHandled = false;
    bool m_downloadsDone = false;
    bool m_uploadsDone = false;
    bool m_downloadPending = false;
    bool m_uploadPending = false;
    // Set when the cycle's syncingComplete has been emitted (or the final pass armed).
    bool m_completionReported = false;
    // Counts the started cycles: a late step of an earlier cycle reports nothing.
    quint64 m_cycle = 0;
    // The id of the diff being walked: its record must carry the same id.
    QString m_currentDiffId;
    // The id of the record whose upload is in flight (one at a time); empty when none.
    QString m_uploadInFlight;
    QSet<QString> m_uploadingIds;
    QMap<QString, DownloadingEntityFile> m_downloadingEntityFiles;
    // The files being decoded by the decoder pool, by the number of their decoding, and the
    // arrived files waiting for a decoder. The pool keeps its threads between files.
    struct Decoding
    {
        Quorvane::EntityFileInfo info;
        qint64 inputBytes = 0;
        // The cycle and the store that started it: the result counts only for them.
        quint64 cycle = 0;
        JyxReference<Store> store;
    };
    QMap<quint64, Decoding> m_decoders;
    quint64 m_lastDecoding = 0;
    QThreadPool* m_decoderPool = nullptr;
    QList<DownloadingEntityFile> m_waitingForDecoder;
    // Decoded series waiting to be written, with the cycle that fetched them.
    struct DecodedSeries
    {
        Quorvane::EntityFileInfo info;
        // Either the samples, or the series as its row stores it (`count` samples).
        QVector<Measurement> measurements;
        QByteArray encoded;
        int count;
        quint64 cycle;
    };
    QList<DecodedSeries> m_decodedSeries;
    // The thread that unpacks source-file archives, one at a time.
    QThreadPool* m_sourceFilesPool = nullptr;
    qint64 m_downloadBudgetBytes = DEFAULT_DOWNLOAD_BUDGET_BYTES;
    // Series bytes written since the store's log was last waited for, and whether the writes
    // wait for it now.
    qint64 m_seriesBytesSinceLogCopy = 0;
    bool m_waitingForLogCopy = false;
    // The writer thread of the download chain; the tag of the series it writes for the running
    // cycle (0: none), with the file and the samples it holds.
    std::unique_ptr<DownloadWriter> m_downloadWriter;
    // Writers let go whose threads may still be closing their connections, by a number of their
    // own (a pointer could name a later writer by the time the end of a thread is reported).
    std::map<quint64, std::unique_ptr<DownloadWriter>> m_endingWriters;
    quint64 m_lastEndingWriter = 0;
    quint64 m_lastSeriesTag = 0;
    quint64 m_seriesWriteInFlight = 0;
    Quorvane::EntityFileInfo m_seriesInWriter;
    int m_seriesInWriterCount = 0;
    // Set while a download chain keeps the memory its writes free for the next of them (see
    // keepFreedMemoryForReuse); the chain's end, or a stop, gives it back.
    bool m_keepingFreedMemory = false;
    // Files whose bytes arrived whole but could not be read, or whose blob was refused for its
    // length as the store serves it (refusalKey): not fetched again while the service lists them
    // unchanged.
    QSet<QString> m_refusedDownloads;
    QSet<QPair<Store::ObjectType, QString>> m_syncObjects;
    SyncResult m_syncResult = SYNC_RESULT_NONE;
    QSet<SyncFailReason> m_syncFailReasons;
    QPointer<QjEntityUploader> m_entityUploader;
    // The builder and first dirty-flag setter of the gathering phase (deleted with the cycle).
    QPointer<SyncStateBuilder> m_builder;
    QPointer<DirtyFlagSetter> m_firstSetter;

    // Records of the reply, collected while it is walked and applied when it has been.
    QList<Quorvane::User> m_newUsers, m_updatedUsers;
    QList<Quorvane::Team> m_newTeams, m_updatedTeams;
    QList<Quorvane::Track> m_newTracks, m_updatedTracks;
    QList<Quorvane::Layout> m_newLayouts, m_updatedLayouts;
    QList<Quorvane::Vehicle> m_newVehicles, m_updatedVehicles;
    QList<Quorvane::Session> m_newSessions, m_updatedSessions;
    QList<Quorvane::ShareInfo> m_newShares, m_updatedShares;
    QMap<QString, Quorvane::EntityFileInfo> m_newEntityFiles, m_updatedEntityFiles;

    // Upload queues.
    QList<Quorvane::Track> m_tracksToUpload, m_trackUpdatesToUpload;
    QList<Quorvane::Layout> m_layoutsToUpload, m_layoutUpdatesToUpload;
    QList<Quorvane::Vehicle> m_vehiclesToUpload, m_vehicleUpdatesToUpload;
    QList<Quorvane::Session> m_sessionsToUpload, m_sessionUpdatesToUpload;
    QList<Quorvane::EntityFileInfo> m_entityFilesToUpload;
    QList<Quorvane::Invitation> m_invitationsToUpload;
    QMap<QString, JyxReference<Invitation>> m_uploadingInvitations;
};

Q_DECLARE_METATYPE(SyncResult)
Q_DECLARE_METATYPE(QjStore::SyncState)
Q_DECLARE_METATYPE(QjStore::SyncFailReason)

JYX_DECLARE_REFERENCE(QjStore)

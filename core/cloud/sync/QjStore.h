#pragma once
// QjStore: the cloud-backed store, the store the whole application works on.
//
// It keeps no data of its own: every store operation goes to an inner SQLite store opened on the
// store file of the current cloud user (the guest, with an empty user id, when nobody is signed
// in). Inner stores once opened stay open and watched until the QjStore goes, keyed by user id,
// so a switch back to a user seen earlier in this run reuses the open store.
//
// Store files live in the data folder (the process's current directory) under a bare file name
// made of the edition, the cloud environment, "qjstore-" and the user id ("guest" for no user).
// The environment is the cloud client's (0 development, 1 staging, 2 production,
// 3 development2); the one-argument name forms use production until the cloud client supplies
// the current environment. getStore and changeUserId take only "" or user ids of letters,
// digits, '-', '_' and '|' (at most 128), the forms the service hands out; the name functions
// still write any other character as "=" and two hexadecimal digits per byte, so a name never
// becomes a path.
//
// Change capture: the QjStore watches the runs, tracks, layouts, vehicles, drivers and
// invitations it hands out and every inner store. A local edit of a watched object emits
// storeChanged(); bookkeeping writes of the sync engine (update and creation times, dirty flag,
// unsyncable reason and count) do not. What the current inner store reports about itself is
// passed on to the QjStore's own monitors and emits storeChanged(); a change reported by an inner
// store that is not current emits backgroundStoreChanged() only.
//
// GUI thread only.

#include "model/foundation/ChangeMonitor.h"
#include "model/storage/Store.h"

#include <QMap>
#include <QString>

class QProgressDialog;
class SqliteStore;
class WithProperties;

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

    // A new QjStore on the user's store file (created when missing); exceptions of the opening
    // (StoreException and its subclasses) pass through. An id that is not a safe user id throws
    // StoreException before any file is touched.
    static JyxReference<QjStore> getStore(QString const& userId, QString const& handle, QProgressDialog* progress);
    QjStore(QString const& userId, QProgressDialog* progress, QString const& handle);
    // Empties the object caches of the inner stores, so that each is released (and its file
    // closed) with its last outside handle.
    ~QjStore() override;

    // "" or 1 to 128 letters, digits, '-', '_' or '|'.
    static bool isValidUserId(QString const& userId);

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
    // Closes the current inner store and drops it; afterwards the QjStore is only destroyed.
    void close() override;
    // Forwarded; the imported run is marked as holding its channel data (property 35).
    JyxReference<Run> importRun(JyxReference<Run> const& run, JyxReference<TrackLayout> const& layout,
        JyxReference<Vehicle> const& vehicle, JyxReference<Driver> const& driver) override;
    void addSampleData(int number) override;

    // Savepoints of an inner SQLite store; nothing for another kind of store.
    void beginTransaction(QString const& name, long long id) override;
    void commit(QString const& name, long long id) override;
    void rollback(QString const& name, long long id) override;

signals:
    void storeChanged();
    void backgroundStoreChanged();
    // A switch is about to create a new, empty store file for the user; a receiver may create
    // the file (for instance by moving the guest's store there) before it is opened.
    void switchingToMissingStore(QString userId, QString storeName);

protected:
    // Opens one store file (SqliteStore::getStore); a seam for tests.
    virtual JyxReference<Store> openStoreFile(QString const& fileName, QProgressDialog* progress, bool signedIn);

private:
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
};

JYX_DECLARE_REFERENCE(QjStore)

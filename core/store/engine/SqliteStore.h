#pragma once
// SqliteStore: the store on one SQLite database reached through Qt SQL's "QSQLITE" driver.
//
// It is made of: the statement layer (Query, exec, execWithId, makeQuery, makeCachedQuery,
// throwError), the savepoint transactions (SqliteStoreSavepoints.cpp), opening, start-up
// maintenance and closing (SqliteStoreOpening.cpp; the schema upgrade engine is UpgradeFunctions),
// the identity map and caches of row objects (ObjectCache, SqliteChannelCache) and the queries of
// each entity (SqliteStoreChannels.cpp, SqliteStoreChannelMappings.cpp, SqliteStoreProperties.cpp).
// Stores are handed out as JyxReference<SqliteStore>. The opening constructor delegates to the
// member-building constructor below and then opens, upgrades and cleans the database.
//
// Ownership: the store owns its named connection; the destructor closes it and removes its
// registration from Qt. Stores, their connections and their queries are used on the GUI thread
// only; the query cache takes no lock. Handles of a store and of its rows may still be dropped on
// a worker thread: both are bound to the store's thread, so a last release there is posted to
// the store's thread and the destructor runs on it (see JyxObject).

#include "model/foundation/JyxObject.h"
#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"
#include "store/codecs/SqliteBlobCodecs.h"
#include "store/codecs/SqliteColumnCodecs.h"
#include "store/engine/ObjectCache.h"
#include "store/rows/SqliteChannelCache.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

class QProgressDialog;
class SqliteChannel;
class SqliteData;
class SqliteLap;
class SqliteRun;
class SqliteTrack;
class SqliteTrackLayout;
class SqliteVideo;

// Store operations that this store does not carry out yet are declared in
// SqliteStorePendingOperations.inc and throw a "not available yet" StoreException.
class SqliteStore : public Store, public SqliteColumnCodecs, public SqliteBlobCodecs
{
public:
    class Query;
    // Row object bases (SqliteObject.h, SqliteSyncableObject.h,
    // SqliteSyncableObjectWithAlternateNames.h).
    class Object;
    class SyncableObject;
    class SyncableObjectWithAlternateNames;
    // Change-monitor base of the row objects (SqliteStoreCaching.h).
    class Caching;

    // Row objects (SqliteStoreObjects.h and .cpp): one live object per (type, id), the 512
    // objects handed out last kept alive while the query cache is enabled, and registrations of
    // row objects that watch other rows.

    // The live object of T for the id, or a new one; runs no SQL and never returns null.
    template <class T> JyxReference<T> getObject(int id);
    // Inserts a new row through T::createObject, enters its object and tells the store's
    // observers (once, with an empty value).
    template <class T> JyxReference<T> newObject();
    // The steps of newObject after the row creation, for the factories of rows with a parent.
    template <class T> JyxReference<T> enterNewObject(JyxReference<T> const& object, bool notifyObservers);
    // Registers the cache as a monitor of (type, id), attaching it at once to a live object.
    void startMonitoring(Caching* cache, Store::ObjectType type, int id);
    // Removes one such registration and detaches; an unknown registration changes nothing.
    void stopMonitoring(Caching* cache, Store::ObjectType type, int id);
    void stopMonitoring(Caching* cache, Store::ObjectType type, QList<int> const& ids);
    // Removes every registration of the cache.
    void stopMonitoring(Caching* cache);
    // Called by a row object's destructor: removes its identity-map entry if it still points at it.
    void forgetObject(Store::ObjectType type, int id, JyxMonitorableObject const* object);
    ObjectCache const& getObjectCache() const { return m_objects; }

    // Channel queries and device channel ids (SqliteStoreChannels.cpp).
    using ChannelCache = SqliteChannelCache;
    ChannelSet getChannels() override;
    ChannelList getChannelsSortedByName(Qt::SortOrder const& order) override;
    JyxReference<Channel> getChannelByName(QString const& name) override;
    bool channelExists(JyxReference<Channel> const& channel) override;
    JyxReference<Channel> newChannel() override;
    // The channel, not removed, whose device channel id under the key equals the id; null when
    // none. Served from a map of the key's ids, loaded on first use.
    JyxReference<Channel> getChannelByDeviceChannelId(WithProperties::PropertyKey key, int deviceId);
    // Forgets the device-id map of the key, or of every key.
    void wipeCachedChannelMappings(WithProperties::PropertyKey key);
    void wipeAllCachedChannelMappings();
    // The per-logger lookups: the device-id map first, then the store's own lookup.
    JyxReference<Channel> getChannelByDramoChannelId(DramoChannels::DramoChannelId id) override;
    JyxReference<Channel> getChannelByHarvelChannelId(int id) override;
    JyxReference<Channel> getChannelByPEId(int id, QString name) override;
    JyxReference<Channel> getChannelByBoschCSVChannelId(int id, QString name) override;
    JyxReference<Channel> getChannelByRaceLogicVBOId(int id, QString name) override;
    JyxReference<Channel> getChannelByASLabsId(int id, QString name) override;
    JyxReference<Channel> getChannelByAIMId(int id, QString name) override;
    JyxReference<Channel> getChannelByMotecId(int id, QString name) override;
    JyxReference<Channel> getChannelByIRacingId(int id) override;
    JyxReference<Channel> getChannelByTorvixId(TorvixChannels::ChannelIdUnion const& id, bool model) override;
    ChannelCache const& getChannelCache() const { return m_channelCache; }
    // The data rows that removing a channel marked removed (ids), kept while the store is open so
    // that restoring the channel brings back exactly those rows and never a row that had been
    // removed on its own before. A removed channel is purged at the next opening, so the record
    // never has to outlive the store. An empty list forgets the channel's record.
    QList<int> getDataRemovedWithChannel(int channelId) const { return m_dataRemovedWithChannel.value(channelId); }
    void setDataRemovedWithChannel(int channelId, QList<int> const& dataIds);

    // Runs and their series (SqliteStoreRunObjects.cpp).
    JyxReference<Run> newRun() override;
    // Inserts a data row of the run for the channel; the store's observers are not told.
    JyxReference<SqliteData> newDataObject(
        JyxReference<SqliteRun> const& run, JyxReference<SqliteChannel> const& channel, bool isComputed);
    // Inserts a lap row at the end of the run, with the split times given; the store's observers
    // are not told.
    JyxReference<SqliteLap> newLapObject(
        JyxReference<SqliteRun> const& run, QList<qint64> const& splitTimes = QList<qint64>());
    // The live laps of these runs of this store, a query per 64 runs, worked out without lap objects
    // (runs of other stores, and runs with more laps than a run keeps, answer themselves).
    QList<qint64> getBestPreRoundedTimes(RunList const& runs) override;
    // The live data rows of the channel, in no particular order.
    QList<JyxReference<Data>> getData(JyxReference<Channel> const& channel) override;
    // The laps and data rows that removing a run marked removed (ids), kept while the store is
    // open so that restoring the run brings back exactly those rows. An empty record forgets the
    // run's entry.
    struct RowsRemovedWithRun
    {
        QList<int> lapIds;
        QList<int> dataIds;
    };
    RowsRemovedWithRun getRowsRemovedWithRun(int runId) const { return m_rowsRemovedWithRun.value(runId); }
    void setRowsRemovedWithRun(int runId, RowsRemovedWithRun const& rows);

    // Manual channel mappings (SqliteStoreChannelMappings.cpp).
    void setChannelMapping(Store::ManualChannelMapping const& mapping) override;
    Store::ManualChannelMapping getChannelMapping(ParserType parserType, QString header) override;
    void clearChannelMapping(Store::ManualChannelMapping const& mapping) override;
    void syncChannelMappings(
        QList<Store::ManualChannelMapping> const& toSet, QList<Store::ManualChannelMapping> const& toClear) override;
    QList<Store::ManualChannelMapping> getAllStoredChannelMappings(ParserType parserType) override;

    // Bulk operations on property tables (SqliteStoreProperties.cpp), for the cloud sync: the
    // objects of the type whose property under the key is one of the values (every value is
    // bound, never written into the SQL), and setting the property of the listed objects to
    // value where it equals filterValue.
    QList<int> getIdsWithPropertyIn(
        Store::ObjectType const& type, WithProperties::PropertyKey const& key, QStringList const& values);
    void updatePropertiesForObjectsWithId(Store::ObjectType const& type, WithProperties::PropertyKey const& key,
        QVariant const& value, QList<int> const& ids, QVariant const& filterValue);

    // Library entity queries (SqliteStoreLibrary.cpp): tracks, vehicles and drivers. Lists run
    // one statement and hand out the rows' live objects without reading their columns.
    QList<JyxReference<Track>> getTracksWithRemoved() override;
    QList<JyxReference<Track>> getUserTracksWithRemoved() override;
    QList<JyxReference<Track>> getOfficialTracksWithRemoved() override;
    QList<JyxReference<Track>> getUserTracks() override;
    QList<JyxReference<Track>> getTracks() override;
    QList<JyxReference<Track>> getOfficialTracks() override;
    // User tracks, removed ones included, whose normalised name equals the normalised name.
    QList<JyxReference<Track>> getUserTracksByName(QString const& name);
    JyxReference<Track> newTrack() override;
    using Store::newTrack;
    QList<JyxReference<Vehicle>> getVehiclesWithRemoved() override;
    QList<JyxReference<Vehicle>> getVehicles() override;
    using Store::getVehicles;
    JyxReference<Vehicle> newVehicle() override;
    using Store::newVehicle;
    // The base rule first; then a vehicle (driver) holding the normalised name among its
    // alternate names, unless that one is removed.
    JyxReference<Vehicle> getMostSimilarVehicle(JyxReference<Vehicle> const& vehicle) override;
    // True exactly for a vehicle (driver) row object of this store; false for null.
    bool vehicleExists(JyxReference<Vehicle> const& vehicle) override;
    QList<JyxReference<Driver>> getDrivers() override;
    using Store::getDrivers;
    QList<JyxReference<Driver>> getDriversWithRemoved() override;
    // Drivers, removed ones included, whose normalised name equals the normalised name.
    QList<JyxReference<Driver>> getDriversByName(QString const& name) override;
    JyxReference<Driver> newDriver() override;
    using Store::newDriver;
    JyxReference<Driver> getMostSimilarDriver(JyxReference<Driver> const& driver) override;
    bool driverExists(JyxReference<Driver> const& driver) override;
    // Run counts per vehicle (driver) for the run browser's filters: live runs of the valid parser
    // types whose track layout and driver (vehicle) names pass the lists (an empty list passes
    // everything; the fallback name stands for a missing or unnamed entity). Runs without a
    // vehicle (driver) give a pair with a null handle. Ordered by normalised name.
    QList<QPair<JyxReference<Vehicle>, int>> getVehiclesWithCountSortedByName(QStringList const& trackLayoutNames,
        QStringList const& driverNames, QString const& fallbackName, Qt::SortOrder order) override;
    QList<QPair<JyxReference<Driver>, int>> getDriversWithCountSortedByName(QStringList const& trackLayoutNames,
        QStringList const& vehicleNames, QString const& fallbackName, Qt::SortOrder order) override;
    // Track layouts (SqliteStoreLibrary.cpp).
    QList<JyxReference<TrackLayout>> getTrackLayoutsWithRemoved() override;
    QList<JyxReference<TrackLayout>> getUserTrackLayouts() override;
    QList<JyxReference<TrackLayout>> getTrackLayouts() override;
    using Store::getTrackLayouts;
    using Store::getUserTrackLayouts;
    // Live layouts of the parser type's simulator platform (a real-world type: platform 0 or NULL).
    QList<JyxReference<TrackLayout>> getTrackLayoutsForParserType(ParserType parserType) override;
    QList<JyxReference<TrackLayout>> getOfficialTrackLayouts() override;
    // Live layouts with at least one live run (of any parser type).
    QList<JyxReference<TrackLayout>> getTrackLayoutsWithRuns() override;
    // The live object for the id, without looking at the table.
    JyxReference<TrackLayout> getTrackLayoutById(int id) override;
    // User layouts, removed ones included, whose normalised name equals the normalised name.
    QList<JyxReference<TrackLayout>> getTrackLayoutsByName(QString const& name) override;
    // The base rule first; then the first of getTrackLayoutsByName of the layout's name.
    JyxReference<TrackLayout> getMostSimilarTrackLayout(JyxReference<TrackLayout> const& layout) override;
    // True for null and for a layout row object of this store.
    bool trackLayoutExists(JyxReference<TrackLayout> const& layout) override;
    // Run counts per layout, as getVehiclesWithCountSortedByName.
    QList<QPair<JyxReference<TrackLayout>, int>> getTrackLayoutsWithCountSortedByName(QStringList const& driverNames,
        QStringList const& vehicleNames, QString const& fallbackName, Qt::SortOrder order) override;
    // A new layout row under the track, entered and announced like newObject; null for a null
    // track.
    JyxReference<SqliteTrackLayout> newTrackLayoutObject(JyxReference<SqliteTrack> const& track);
    // A new video row of the run, entered and announced like newObject.
    JyxReference<SqliteVideo> newVideoObject(JyxReference<Run> const& run);

    // The layouts that removing the track marked removed (ids), kept while the store is open so
    // that restoring the track brings back exactly those. An empty list forgets the record.
    QList<int> getLayoutsRemovedWithTrack(int trackId) const { return m_layoutsRemovedWithTrack.value(trackId); }
    void setLayoutsRemovedWithTrack(int trackId, QList<int> const& layoutIds);

    // Teams, shares and invitations (SqliteStoreSharing.cpp). A share id without a row still
    // gives an object; its first read then throws.
    QList<JyxReference<Team>> getTeamsOfDriver(JyxReference<Driver> const& driver) override;
    QList<JyxReference<Team>> getTeams() override;
    QList<JyxReference<Team>> getTeamsWithRemoved() override;
    JyxReference<Team> newTeam() override;
    QList<JyxReference<Share>> getShares() override;
    QList<JyxReference<Share>> getSharesWithRemoved() override;
    JyxReference<Share> getShareById(int id) override;
    QList<JyxReference<Invitation>> getInvitations() override;
    JyxReference<Invitation> newInvitation() override;

    // Run queries (SqliteStoreRuns.cpp). Lists hold live runs of the valid parser types unless
    // named otherwise, in the statement's order; rows become objects without reading columns.
    // Filter names are compared with the stored names (the translated "Unknown" stands for a
    // missing, removed or unnamed entity) and bound as values; sorts use normalised names.
    JyxReference<Run> getRunWithRemoved(int id) override;
    RunList getRunsWithRemoved() override;
    // Live runs of every parser type.
    RunList getRunsOfAllParsers() override;
    RunList getRuns() override;
    using Store::getRuns;
    // With an owner id: only the runs whose cloud owner id (run property 20) is that text.
    int getRunCount(QString ownerId) override;
    using Store::getRunCount;
    // One grouped count over the runs table.
    QHash<JyxReference<TrackLayout>, int> getRunCountsByTrackLayout() override;
    RunList getTDVFilteredRuns(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames) override;
    RunList getRunsSortedByTrack(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRunsSortedByStartTime(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    // Sorted in memory by Run::getBestTime(), worked out once per run (-1 for none).
    RunList getRunsSortedByBestLap(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    // Runs without live laps count 0.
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
    // By dirty flag (none counts as 4), then by the data-downloaded marker.
    RunList getRunsSortedBySyncState(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    // The runs of the layout; a null handle (or a layout of another kind) gives the runs without one.
    RunList getRuns(JyxReference<TrackLayout> const& layout) override;
    // The runs imported from a file with the checksum; none for an empty checksum.
    RunList getRuns(QString const& checksum) override;
    // Every change is written when it is made: does nothing.
    void save() override;

    // Best time, recent sessions and run import (SqliteStoreSessions.cpp).
    // The model's answer from the runs' laps.
    qint64 getBestTime(JyxReference<TrackLayout> const& layout) override;
    JyxReference<Run> getMostRecentSession(
        JyxReference<TrackLayout> const& layout, JyxReference<Driver> const& driver, JyxReference<Run> const& run) override;
    JyxReference<Run> getMostRecentSession(JyxReference<TrackLayout> const& layout, JyxReference<Driver> const& driver,
        QDateTime const& time, JyxReference<Run> const& run) override;
    QDateTime getMostRecentDriven(JyxReference<TrackLayout> const& layout, JyxReference<Driver> const& driver) override;
    // The model's copy in one savepoint: a failed copy leaves nothing behind.
    JyxReference<Run> importRun(JyxReference<Run> const& run, JyxReference<TrackLayout> const& layout,
        JyxReference<Vehicle> const& vehicle, JyxReference<Driver> const& driver,
        ImportProgress const& progress = ImportProgress()) override;
    // Copies the sample session into this store (SqliteStoreSampleData.cpp, SampleData.h) when
    // `number`, the sample version the store already has, is 1 or less; all or nothing.
    void addSampleData(int number) override;

    // Property lookups (SqliteStoreProperties.cpp): values compare as stored, removed objects
    // included.
    JyxReference<Data> getDataWithProperty(WithProperties::PropertyKey const& key, QVariant const& value) override;
    // Rows without the key, or with a NULL or empty value under it.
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

#include "store/engine/internal/SqliteStorePendingOperations.inc"

    // Opening, start-up maintenance and closing (SqliteStoreOpening.cpp).

    // One entity table: its property table (empty: none), the object type name of the cloud sync
    // and whether its rows are synchronised (and carry a dirty flag, property key 16).
    struct TableInfo
    {
        QString table;
        QString propertyTable;
        QString typeName;
        bool syncable;
    };
    // The 12 entity tables in purge order: each before the tables its rows reference.
    static QList<TableInfo> const TABLES;
    // The 12 property tables in lower case.
    static QStringList const PROPERTY_TABLE_NAMES;

    // Opens (or creates) the store file: connection settings, schema upgrade (the dialog, may be
    // null, is handed to the upgrade and stepped by the purge), schema check, start-up
    // maintenance and the purge of removed rows (signedIn: keep removed syncable rows until the
    // cloud knows of the removal). Throws StoreException; a failed open leaves no connection open.
    static JyxReference<SqliteStore> getStore(QString const& fileName, QProgressDialog* dialog, bool signedIn);
    // A scratch store: in memory (true) or in a temporary file that the store deletes (false),
    // made in `folder` (the system's temporary folder when empty; an import's files go to the
    // data folder's Temp, which the program empties at start, so that the file of an import that
    // was killed goes too).
    static JyxReference<SqliteStore> getStore(bool inMemory, QString const& folder = QString());
    // Closes every registered connection whose database name is the file name.
    static void closeStore(QString const& fileName);
    // True when both stores have the same tables with the same columns; false for a null handle.
    bool compareSchema(JyxReference<SqliteStore> const& other) const;

    // The database name Qt's SQLite driver takes for a private in-memory database.
    static QString const MEMORY_STORE_FILENAME;

    SqliteStore(SqliteStore const&) = delete;
    SqliteStore& operator=(SqliteStore const&) = delete;

    // Empties the query cache, closes the connection and removes its registration from Qt.
    virtual ~SqliteStore();

    // Statement layer. Every operation may throw StoreException; a closed
    // connection throws StoreClosedException.

    // A new query on the store's connection, prepared with the SQL text; a failing prepare shows
    // at the first run.
    Query makeQuery(QString const& sql) const;
    // makeQuery, set the error text, run it; returns the executed query.
    Query exec(QString const& sql, QString const& errorText) const;
    Query exec(QString const& sql) const;
    // makeQuery, bind the id (int) to the first placeholder, set the error text, run it.
    Query execWithId(QString const& sql, int id, QString const& errorText) const;
    Query execWithId(QString const& sql, int id) const;
    // A prepared query for the SQL text from the query cache; the caller binds and runs it.
    // While the cache is enabled, every caller gets a copy of one shared prepared statement. A
    // caller that asks while a copy handed out earlier is still held (re-entrant use, such as a
    // row loader that loads another row of the same kind while it reads) gets a fresh statement
    // instead, so that the outer reader's bound values and result position stay intact.
    Query makeCachedQuery(QString const& sql);
    // makeCachedQuery, bind the id (int) to the first placeholder, set the error text, run it.
    // The caller of a SELECT calls finish() once it has read the rows it needs, so that the
    // shared statement lets go of its result at once.
    Query execCachedWithId(QString const& sql, int id, QString const& errorText);
    // Runs a cached INSERT with nothing to bind and returns the new row's id.
    int insertCached(QString const& sql, QString const& errorText);
    // Throws the store's fixed apology with the given text as the detail.
    [[noreturn]] void throwError(QString const& detail) const;

    // Savepoint transactions. The name must be a code constant (letters, digits,
    // '_' and ':'): it is written into SQL text. The id is the caller's current time in ms.
    void beginTransaction(QString const& name, long long id) override;
    void commit(QString const& name, long long id) override;
    void rollback(QString const& name, long long id) override;
    static QString makeSavepointName(QString const& name, long long id);
    // True when the name may be used as a transaction name (see above).
    static bool isValidTransactionName(QString const& name);
    // How many rollbacks the store has run: a row object that grew a loaded list in memory
    // instead of reading it again reads it again once a rollback may have undone its rows.
    int getRollbackCount() const { return m_rollbackCount; }

    // Forgets the store's caches: prepared queries, the channel cache, the recently-used objects,
    // and the values that live tracks and track layouts have loaded, which they read again on
    // next use (after a rolled-back edit of the library the file no longer holds what they had
    // written). Their monitors are not told.
    void clearCache() override;
    // The last part of clearCache (SqliteStoreLibrary.cpp).
    void forgetLoadedLibraryRows();
    // clearCache(), then disables the query cache: later queries are prepared each time and
    // never kept. The connection stays open until the store is destroyed.
    void close() override;

    bool isQueryCacheEnabled() const
    {
        return m_queryCacheEnabled;
    }
    int getQueryCacheSize() const
    {
        return m_queryCache.size();
    }
    QSqlDatabase const& getConnection() const
    {
        return m_connection;
    }
    // The SQLite handle (sqlite3*) of a connection of the SQLite driver; null for another one.
    static void* sqliteHandle(QSqlDatabase const& connection);
    // A function of the SQLite library the driver uses (loaded with it), by its name; null when
    // the library is not loaded or lacks it.
    static void* sqliteFunction(char const* name);
    // The file a connection has open, by its absolute name: a user's store is opened by a bare
    // name in the data folder, which names another file once the current folder has changed.
    // The connection's own name when SQLite does not tell.
    static QString openedFileName(QSqlDatabase const& connection);
    // SQLite's limit on the bytes of one text or blob (SQLITE_LIMIT_LENGTH) on the store's
    // connection: a longer value fails at its write. A `newLimit` of 0 or more sets it first
    // (SQLite keeps it within what the library allows); the limit in force before the call is
    // returned. SQLite's default, 1,000,000,000, when the library cannot be asked.
    int lengthLimit(int newLimit = -1) const;
    // Whether a statement of the store's connection has begun and not ended (a SELECT whose rows
    // were not all read and that was not finished). False when SQLite cannot be asked.
    bool hasUnfinishedStatement() const;
    // Whether the connection holds a transaction open (a savepoint among them). False when SQLite
    // cannot be asked.
    bool isInTransaction() const;

protected:
    // The opening constructor, called only by getStore: runs the connection settings, the schema
    // upgrade, the foreign-key check, the start-up script and the purge on the open connection.
    // When it throws, nothing of the store remains; getStore closes the connection.
    SqliteStore(QSqlDatabase& connection, QProgressDialog* dialog, bool signedIn);

    // Builds the members on an open named connection and runs no SQL (the first step of the
    // opening constructor). The store takes over the connection.
    explicit SqliteStore(QSqlDatabase const& connection);

private:
    void purgeRemovedRows(QProgressDialog* dialog, bool signedIn);
    // Deletes the file when it is a scratch store's temporary file (called by the destructor);
    // true when it was one.
    static bool removeTemporaryFile(QString const& fileName);
    void notifyObjectCreated();
    QList<JyxReference<Track>> getTrackList(QString const& where, QString const& errorText);
    // Runs a run-id statement and lists the live run objects of its ids.
    RunList innerGetRuns(Query& query);
    RunList innerGetRuns(QString const& sql);
    // Fills "%FILTER%" of the statement with the filter of the three name sets and runs it.
    RunList getFilteredRuns(QString const& sql, QSet<QString> const& trackLayoutNames,
        QSet<QString> const& driverNames, QSet<QString> const& vehicleNames);
    // The prepared run-count statement of the filter lists (see getVehiclesWithCountSortedByName).
    Query makeGetTDVWithCountSortedByNameQuery(QString const& mainTable, QString const& mainColumn,
        QString const& tableA, QString const& columnA, QStringList const& namesA, QString const& tableB,
        QString const& columnB, QStringList const& namesB, QString const& fallbackName, Qt::SortOrder order);

    QSqlDatabase m_connection;
    // The opening built the schema from the reference one (a new or empty file).
    bool m_schemaCreated = false;
    bool m_queryCacheEnabled = true;
    int m_rollbackCount = 0;
    QHash<QString, Query> m_queryCache;
    ObjectCache m_objects;
    ChannelCache m_channelCache;
    // Device channel id to channel row id, per property key; a key is absent until loaded.
    QMap<WithProperties::PropertyKey, QMap<int, int>> m_deviceChannelIds;
    // Channel row id to the ids of the data rows its removal marked removed.
    QHash<int, QList<int>> m_dataRemovedWithChannel;
    // Run row id to the laps and data rows its removal marked removed.
    QHash<int, RowsRemovedWithRun> m_rowsRemovedWithRun;
    // Track row id to the ids of the layouts its removal marked removed.
    QHash<int, QList<int>> m_layoutsRemovedWithTrack;
};

#include "store/engine/SqliteStoreObjects.h"
#include "store/engine/SqliteStoreQuery.h"

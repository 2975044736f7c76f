// QjStore: the store operations, carried out by the current inner store.

#include "cloud/sync/QjStore.h"

#include "store/engine/SqliteStore.h"

// Passes store operations on to the current inner store and registers this object as a monitor on
// many of the objects that come back. A typical query goes to inner(), and its result runs through
// a watch() overload, which returns what it was given so that the call can be wrapped in one
// expression. Lookups by property and transactions go through innerSqlite() instead, and give an
// empty result or do nothing when that is null. After close() the inner store pointer is cleared.
template <class T> JyxReference<T> QjStore::watch(JyxReference<T> const& object)
{
    // Null references pass through untouched, so a failed lookup can be wrapped directly. The
    // hasMonitor() test prevents double registration: if getRuns() and getRuns(driver) give the
    // same run object, addMonitor() is called on it once.
    if (object && !object->hasMonitor(this))
        object->addMonitor(this);
    return object;
}

// Order and length stay as they came, null entries included, so sorted results keep their order.
template <class T> QList<JyxReference<T>> QjStore::watch(QList<JyxReference<T>> const& objects)
{
    for (JyxReference<T> const& object : objects)
        watch(object);
    return objects;
}

// Being a non-template, this overload is preferred for a RunList argument and gives the caller a
// RunList back.
RunList QjStore::watch(RunList const& runs)
{
    for (JyxReference<Run> const& run : runs)
        watch(run);
    return runs;
}

template <class T> QList<QPair<JyxReference<T>, int>> QjStore::watch(QList<QPair<JyxReference<T>, int>> const& pairs)
{
    // Only the object half of the pair is monitored; the count beside it passes through unchanged.
    for (QPair<JyxReference<T>, int> const& pair : pairs)
        watch(pair.first);
    return pairs;
}

int QjStore::getRunCount(QString ownerId)
{
    return inner().getRunCount(ownerId);
}

RunList QjStore::getRunsWithRemoved()
{
    return watch(inner().getRunsWithRemoved());
}

JyxReference<Run> QjStore::getRunWithRemoved(int id)
{
    return watch(inner().getRunWithRemoved(id));
}

RunList QjStore::getRunsOfAllParsers()
{
    return watch(inner().getRunsOfAllParsers());
}

RunList QjStore::getRuns()
{
    return watch(inner().getRuns());
}

// The filters go over in the order layouts, drivers, vehicles. All three have the same type, so
// swapped arguments would still compile.
RunList QjStore::getTDVFilteredRuns(
    QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames, QSet<QString> const& vehicleNames)
{
    return watch(inner().getTDVFilteredRuns(trackLayoutNames, driverNames, vehicleNames));
}

// Defines one sorted query per use. The name serves both as the method defined here and as the one
// called on the inner store, so the two must share it and accept these four arguments in this
// order.
#define QJSTORE_FORWARD_SORTED_RUNS(name)                                                                              \
    RunList QjStore::name(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,                   \
        QSet<QString> const& vehicleNames, bool ascending)                                                            \
    {                                                                                                                  \
        return watch(inner().name(trackLayoutNames, driverNames, vehicleNames, ascending));                            \
    }

QJSTORE_FORWARD_SORTED_RUNS(getRunsSortedByTrack)
QJSTORE_FORWARD_SORTED_RUNS(getRunsSortedByStartTime)
QJSTORE_FORWARD_SORTED_RUNS(getRunsSortedByBestLap)
QJSTORE_FORWARD_SORTED_RUNS(getRunsSortedByLapCount)
QJSTORE_FORWARD_SORTED_RUNS(getRunsSortedByOwner)
QJSTORE_FORWARD_SORTED_RUNS(getRunsSortedByDriver)
QJSTORE_FORWARD_SORTED_RUNS(getRunsSortedByVehicle)
QJSTORE_FORWARD_SORTED_RUNS(getRunsSortedByName)
QJSTORE_FORWARD_SORTED_RUNS(getRunsSortedByTags)
QJSTORE_FORWARD_SORTED_RUNS(getRunsSortedBySyncState)

#undef QJSTORE_FORWARD_SORTED_RUNS

RunList QjStore::getRuns(JyxReference<TrackLayout> const& layout)
{
    return watch(inner().getRuns(layout));
}

RunList QjStore::getRuns(JyxReference<Driver> const& driver)
{
    return watch(inner().getRuns(driver));
}

RunList QjStore::getRuns(QString const& checksum)
{
    return watch(inner().getRuns(checksum));
}

// The monitor is in place before the caller gets the run, so it is there for the first setter the
// caller uses.
JyxReference<Run> QjStore::newRun()
{
    return watch(inner().newRun());
}

// Channels come back without a watch() call, so no monitor is added to them here.
ChannelSet QjStore::getChannels()
{
    return inner().getChannels();
}

ChannelList QjStore::getChannelsSortedByName(Qt::SortOrder const& order)
{
    return inner().getChannelsSortedByName(order);
}

JyxReference<Channel> QjStore::newChannel()
{
    return inner().newChannel();
}

void QjStore::setChannelMapping(ManualChannelMapping const& mapping)
{
    inner().setChannelMapping(mapping);
}

Store::ManualChannelMapping QjStore::getChannelMapping(ParserType parserType, QString header)
{
    return inner().getChannelMapping(parserType, header);
}

void QjStore::clearChannelMapping(ManualChannelMapping const& mapping)
{
    inner().clearChannelMapping(mapping);
}

// Both lists go over in one call, which leaves the order of setting and clearing to the inner
// store.
void QjStore::syncChannelMappings(QList<ManualChannelMapping> const& toSet, QList<ManualChannelMapping> const& toClear)
{
    inner().syncChannelMappings(toSet, toClear);
}

QList<Store::ManualChannelMapping> QjStore::getAllStoredChannelMappings(ParserType parserType)
{
    return inner().getAllStoredChannelMappings(parserType);
}

QList<JyxReference<Track>> QjStore::getTracksWithRemoved()
{
    return watch(inner().getTracksWithRemoved());
}

QList<JyxReference<Track>> QjStore::getUserTracksWithRemoved()
{
    return watch(inner().getUserTracksWithRemoved());
}

QList<JyxReference<Track>> QjStore::getOfficialTracksWithRemoved()
{
    return watch(inner().getOfficialTracksWithRemoved());
}

QList<JyxReference<Track>> QjStore::getUserTracks()
{
    return watch(inner().getUserTracks());
}

QList<JyxReference<Track>> QjStore::getTracks()
{
    return watch(inner().getTracks());
}

QList<JyxReference<Track>> QjStore::getOfficialTracks()
{
    return watch(inner().getOfficialTracks());
}

JyxReference<Track> QjStore::newTrack()
{
    return watch(inner().newTrack());
}

QList<JyxReference<TrackLayout>> QjStore::getTrackLayoutsWithRemoved()
{
    return watch(inner().getTrackLayoutsWithRemoved());
}

// The two filters are the kinds other than the one listed: drivers and vehicles here, layouts and
// vehicles for the driver list, layouts and drivers for the vehicle list. Both are QStringList, so
// a mix-up would still compile.
QList<QPair<JyxReference<TrackLayout>, int>> QjStore::getTrackLayoutsWithCountSortedByName(
    QStringList const& driverNames, QStringList const& vehicleNames, QString const& fallbackName, Qt::SortOrder order)
{
    return watch(inner().getTrackLayoutsWithCountSortedByName(driverNames, vehicleNames, fallbackName, order));
}

QList<QPair<JyxReference<Driver>, int>> QjStore::getDriversWithCountSortedByName(QStringList const& trackLayoutNames,
    QStringList const& vehicleNames, QString const& fallbackName, Qt::SortOrder order)
{
    return watch(inner().getDriversWithCountSortedByName(trackLayoutNames, vehicleNames, fallbackName, order));
}

QList<QPair<JyxReference<Vehicle>, int>> QjStore::getVehiclesWithCountSortedByName(QStringList const& trackLayoutNames,
    QStringList const& driverNames, QString const& fallbackName, Qt::SortOrder order)
{
    return watch(inner().getVehiclesWithCountSortedByName(trackLayoutNames, driverNames, fallbackName, order));
}

QList<JyxReference<TrackLayout>> QjStore::getUserTrackLayouts()
{
    return watch(inner().getUserTrackLayouts());
}

QList<JyxReference<TrackLayout>> QjStore::getTrackLayouts()
{
    return watch(inner().getTrackLayouts());
}

QList<JyxReference<TrackLayout>> QjStore::getTrackLayoutsForParserType(ParserType parserType)
{
    return watch(inner().getTrackLayoutsForParserType(parserType));
}

QList<JyxReference<TrackLayout>> QjStore::getOfficialTrackLayouts()
{
    return watch(inner().getOfficialTrackLayouts());
}

QList<JyxReference<TrackLayout>> QjStore::getTrackLayoutsWithRuns()
{
    return watch(inner().getTrackLayoutsWithRuns());
}

QHash<JyxReference<TrackLayout>, int> QjStore::getRunCountsByTrackLayout()
{
    QHash<JyxReference<TrackLayout>, int> const counts = inner().getRunCountsByTrackLayout();
    // No watch() overload takes a QHash, so the keys are registered one at a time. This touches
    // the layout objects and not the table, so a const hash is enough.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        watch(it.key());
    return counts;
}

JyxReference<TrackLayout> QjStore::getTrackLayoutById(int id)
{
    return watch(inner().getTrackLayoutById(id));
}

QList<JyxReference<Vehicle>> QjStore::getVehiclesWithRemoved()
{
    return watch(inner().getVehiclesWithRemoved());
}

QList<JyxReference<Vehicle>> QjStore::getVehicles()
{
    return watch(inner().getVehicles());
}

JyxReference<Vehicle> QjStore::newVehicle()
{
    return watch(inner().newVehicle());
}

QList<JyxReference<Driver>> QjStore::getDrivers()
{
    return watch(inner().getDrivers());
}

QList<JyxReference<Driver>> QjStore::getDriversWithRemoved()
{
    return watch(inner().getDriversWithRemoved());
}

JyxReference<Driver> QjStore::newDriver()
{
    return watch(inner().newDriver());
}

// Team queries hand back the inner store's objects without adding this store as a monitor, unlike
// the driver and vehicle queries.
QList<JyxReference<Team>> QjStore::getTeamsOfDriver(JyxReference<Driver> const& driver)
{
    return inner().getTeamsOfDriver(driver);
}

QList<JyxReference<Team>> QjStore::getTeams()
{
    return inner().getTeams();
}

QList<JyxReference<Team>> QjStore::getTeamsWithRemoved()
{
    return inner().getTeamsWithRemoved();
}

JyxReference<Team> QjStore::newTeam()
{
    return inner().newTeam();
}

QList<JyxReference<Share>> QjStore::getShares()
{
    return inner().getShares();
}

QList<JyxReference<Share>> QjStore::getSharesWithRemoved()
{
    return inner().getSharesWithRemoved();
}

JyxReference<Share> QjStore::getShareById(int id)
{
    return inner().getShareById(id);
}

QList<JyxReference<Invitation>> QjStore::getInvitations()
{
    return watch(inner().getInvitations());
}

JyxReference<Invitation> QjStore::newInvitation()
{
    return inner().newInvitation();
}

QList<JyxReference<Data>> QjStore::getData(JyxReference<Channel> const& channel)
{
    return inner().getData(channel);
}

// Property lookups are called on a SqliteStore, not through inner(). When innerSqlite() gives
// null, the result is an empty reference or list, depending on the method.
JyxReference<Data> QjStore::getDataWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    SqliteStore* const store = innerSqlite();
    return store ? store->getDataWithProperty(key, value) : JyxReference<Data>();
}

QList<JyxReference<Data>> QjStore::getDataWithoutProperty(WithProperties::PropertyKey const& key)
{
    SqliteStore* const store = innerSqlite();
    return store ? store->getDataWithoutProperty(key) : QList<JyxReference<Data>>();
}

RunList QjStore::getRunsWithoutProperty(WithProperties::PropertyKey const& key)
{
    SqliteStore* const store = innerSqlite();
    return store ? store->getRunsWithoutProperty(key) : RunList();
}

RunList QjStore::getRunsWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    SqliteStore* const store = innerSqlite();
    return store ? watch(store->getRunsWithProperty(key, value)) : RunList();
}

JyxReference<Track> QjStore::getTrackWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    SqliteStore* const store = innerSqlite();
    return store ? watch(store->getTrackWithProperty(key, value)) : JyxReference<Track>();
}

JyxReference<Vehicle> QjStore::getVehicleWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    SqliteStore* const store = innerSqlite();
    return store ? watch(store->getVehicleWithProperty(key, value)) : JyxReference<Vehicle>();
}

// The cloud conversions for teams, shares and sessions use this to turn a cloud id into a driver.
// They read a null reference as not found, so a missing SqliteStore looks to them like a missing
// driver.
JyxReference<Driver> QjStore::getDriverWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    SqliteStore* const store = innerSqlite();
    return store ? watch(store->getDriverWithProperty(key, value)) : JyxReference<Driver>();
}

JyxReference<TrackLayout> QjStore::getTrackLayoutWithProperty(
    WithProperties::PropertyKey const& key, QVariant const& value)
{
    SqliteStore* const store = innerSqlite();
    return store ? watch(store->getTrackLayoutWithProperty(key, value)) : JyxReference<TrackLayout>();
}

JyxReference<Share> QjStore::getShareWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    SqliteStore* const store = innerSqlite();
    return store ? store->getShareWithProperty(key, value) : JyxReference<Share>();
}

JyxReference<Team> QjStore::getTeamWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    SqliteStore* const store = innerSqlite();
    return store ? store->getTeamWithProperty(key, value) : JyxReference<Team>();
}

JyxReference<Invitation> QjStore::getInvitationWithProperty(
    WithProperties::PropertyKey const& key, QVariant const& value)
{
    SqliteStore* const store = innerSqlite();
    return store ? store->getInvitationWithProperty(key, value) : JyxReference<Invitation>();
}

void QjStore::save()
{
    inner().save();
}

QList<qint64> QjStore::getBestPreRoundedTimes(RunList const& runs)
{
    return inner().getBestPreRoundedTimes(runs);
}

void QjStore::clearCache()
{
    // The pointer is tested directly instead of going through inner(), so the call does nothing
    // once close() has cleared it.
    if (m_innerStore)
        m_innerStore->clearCache();
}

void QjStore::close()
{
    // Decoders are stopped while the inner store is still open; closing it first would pull it
    // away from a decoder still using it. This runs even without an inner store, as the null test
    // comes after.
    stopDecoders();
    if (!m_innerStore)
        return;
    m_innerStore->close();
    // With the pointer cleared, a further close() only repeats stopDecoders() unless a new inner
    // store has been set.
    m_innerStore = nullptr;
}

JyxReference<Run> QjStore::importRun(JyxReference<Run> const& run, JyxReference<TrackLayout> const& layout,
    JyxReference<Vehicle> const& vehicle, JyxReference<Driver> const& driver, ImportProgress const& progress)
{
    JyxReference<Run> const imported = inner().importRun(run, layout, vehicle, driver, progress);
    // The flag goes on the run that importRun() returned, not on the one passed in, and only if
    // there is one. A null result goes back to the caller unchanged.
    if (imported)
        imported->setProperty(WithProperties::DATA_DOWNLOADED, true);
    return imported;
}

void QjStore::addSampleData(int number)
{
    inner().addSampleData(number);
}

// Takes effect only while innerSqlite() gives a store; the same holds for commit() and rollback().
void QjStore::beginTransaction(QString const& name, long long id)
{
    if (SqliteStore* const store = innerSqlite())
        store->beginTransaction(name, id);
}

void QjStore::commit(QString const& name, long long id)
{
    // The store is looked up again here rather than kept from beginTransaction(), so the inner
    // store must not change between the start of a transaction and its commit or rollback.
    if (SqliteStore* const store = innerSqlite())
        store->commit(name, id);
}

void QjStore::rollback(QString const& name, long long id)
{
    if (SqliteStore* const store = innerSqlite())
        store->rollback(name, id);
}

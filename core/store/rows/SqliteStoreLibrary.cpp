// Library entity queries of SqliteStore: tracks, vehicles and drivers, listed, looked up by name,
// created, matched with another store's and counted by runs for the run browser's filters.

#include "model/foundation/TextUtilities.h"
#include "store/engine/SqliteStore.h"
#include "store/engine/ValidParserTypes.h"
#include "store/rows/SqliteDriver.h"
#include "store/rows/SqliteTrack.h"
#include "store/rows/SqliteTrackLayout.h"
#include "store/rows/SqliteVideo.h"
#include "store/rows/SqliteVehicle.h"

namespace {

// Runs the prepared query and hands out the live object of every row's id column.
template <class Row, class Entity> QList<JyxReference<Entity>> listObjects(SqliteStore& store, SqliteStore::Query& query)
{
    // The caller must have bound all values by now, and the statement must return a column called
    // id. The objects are handed out in the order of the rows.
    query.exec();
    QList<JyxReference<Entity>> result;
    while (query.next())
        result.append(JyxReference<Entity>(store.getObject<Row>(query.value(QStringLiteral("id")).toInt())));
    return result;
}

template <class Row, class Entity>
QList<JyxReference<Entity>> listObjects(SqliteStore& store, QString const& sql, QString const& errorText)
{
    // For statements without placeholders: nothing is bound between preparing and running.
    SqliteStore::Query query = store.makeQuery(sql);
    query.setErrorText(errorText);
    return listObjects<Row, Entity>(store, query);
}

template <class Row, class Entity>
QList<JyxReference<Entity>> listByNormalizedName(
    SqliteStore& store, QString const& sql, QString const& name, QString const& errorText)
{
    SqliteStore::Query query = store.makeQuery(sql);
    // The statement must contain :normalizedName and compare it with a normalised column, because
    // the name is normalised here before it is bound. The error text keeps the name as the caller
    // wrote it.
    query.bindValue(QStringLiteral(":normalizedName"), normalize(name));
    query.setErrorText(errorText.arg(name));
    return listObjects<Row, Entity>(store, query);
}

// The row of this store whose alternate names hold the normalised name, unless it is removed.
template <class Row, class Entity>
JyxReference<Entity> findByAlternateName(SqliteStore& store, QString const& sql, QString const& name, QString const& errorText)
{
    SqliteStore::Query query = store.makeQuery(sql);
    // A positional placeholder lets one function serve both the vehicle and the driver statement.
    // The alternate names are compared in normalised form, and the first column must be the id of
    // the row that owns the name.
    query.addBindValue(normalize(name));
    query.setErrorText(errorText.arg(name));
    query.exec();
    if (!query.next())
        return JyxReference<Entity>::null;
    JyxReference<Row> const row = store.getObject<Row>(query.value(0).toInt());
    // The statement reads just the table of alternate names, which says nothing here about
    // removal, so the owning row is asked itself.
    if (row->isRemoved())
        return JyxReference<Entity>::null;
    return JyxReference<Entity>(row);
}

template <class Row, class Entity> bool isOwnRow(SqliteStore const* store, JyxReference<Entity> const& entity)
{
    // The conversion leaves a null reference when the entity is null or is not a Row. Comparing
    // the store's address then tells equal ids of two stores apart.
    JyxReference<Row> const row(entity);
    return !row.isNull() && &row->getStore() == store;
}

template <class Row, class Entity>
QList<QPair<JyxReference<Entity>, int>> countPairs(SqliteStore& store, SqliteStore::Query& query)
{
    // Expects the id in column 0 and the count in column 1, and keeps the order of the query,
    // which the callers rely on for sorting by name.
    query.exec();
    QList<QPair<JyxReference<Entity>, int>> result;
    while (query.next()) {
        QVariant const id = query.value(0);
        int const count = query.value(1).toInt();
        JyxReference<Entity> entity;
        // A NULL id is the group of runs that have no such entity, and it is kept with a null
        // reference. Rows (NULL, 4) and (7, 2) become (null, 4) and (object 7, 2). Without the
        // test, NULL would be converted to 0 and looked up as a row id.
        if (!id.isNull())
            entity = JyxReference<Entity>(store.getObject<Row>(id.toInt()));
        result.append(qMakePair(entity, count));
    }
    return result;
}

} // namespace

// ---- Tracks -----------------------------------------------------------------------------

QList<JyxReference<Track>> SqliteStore::getTrackList(QString const& where, QString const& errorText)
{
    // The condition becomes part of the statement's text, so it has to be a constant of the code
    // and not a value. An empty condition lists the whole table, removed tracks included.
    QString sql = QStringLiteral("SELECT id FROM tracks");
    if (!where.isEmpty())
        sql = QStringLiteral("%1 WHERE %2").arg(sql, where);
    return listObjects<SqliteTrack, Track>(*this, sql, errorText);
}

QList<JyxReference<Track>> SqliteStore::getTracksWithRemoved()
{
    return getTrackList(QString(), QStringLiteral("Could not get tracks with removed from store."));
}

QList<JyxReference<Track>> SqliteStore::getUserTracksWithRemoved()
{
    return getTrackList(QStringLiteral("official = 0"), QStringLiteral("Could not get user tracks with removed from store."));
}

QList<JyxReference<Track>> SqliteStore::getOfficialTracksWithRemoved()
{
    return getTrackList(
        QStringLiteral("official = 1"), QStringLiteral("Could not get official tracks with removed from store."));
}

namespace {

// Runs the query (the id, then the row class's COLUMNS) and hands out the live object of every
// row, with the row's values loaded: one statement for the whole list, not one per object.
template <class Row, class Entity> QList<JyxReference<Entity>> listLoadedObjects(SqliteStore& store, QString const& sql,
                                                                                QString const& errorText)
{
    SqliteStore::Query query = store.makeQuery(sql);
    query.setErrorText(errorText);
    query.exec();
    QList<JyxReference<Entity>> result;
    while (query.next()) {
        // An object that is already in use may be handed out here, in which case loadRow below
        // gives that same object the values just read.
        JyxReference<Row> const row = store.getObject<Row>(query.value(0).toInt());
        // Column 0 is the id, so the row's own columns start at 1. The select list must therefore
        // be the id followed by COLUMNS in their own order; an extra column in between would shift
        // the values.
        row->loadRow(query, 1);
        result.append(JyxReference<Entity>(row));
    }
    // The statement is ended as soon as the last row has been read, before the list goes to the
    // caller.
    query.finish();
    return result;
}

} // namespace

QList<JyxReference<Track>> SqliteStore::getTracks()
{
    // The select list is built from the same COLUMNS constant that belongs to the row class's
    // loadRow, which keeps the two in step. The other track lists here fetch ids alone and load no
    // values.
    return listLoadedObjects<SqliteTrack, Track>(*this,
        QStringLiteral("SELECT id, %1 FROM tracks WHERE removed = 0").arg(SqliteTrack::COLUMNS),
        QStringLiteral("Could not get tracks from store."));
}

QList<JyxReference<Track>> SqliteStore::getOfficialTracks()
{
    return getTrackList(
        QStringLiteral("removed = 0 AND official = 1"), QStringLiteral("Could not get official tracks from store."));
}

QList<JyxReference<Track>> SqliteStore::getUserTracks()
{
    return getTrackList(
        QStringLiteral("removed = 0 AND official = 0"), QStringLiteral("Could not get user tracks from store."));
}

QList<JyxReference<Track>> SqliteStore::getUserTracksByName(QString const& name)
{
    // Official tracks are left out. The removal flag is not part of the condition, so the caller
    // gets removed user tracks as well.
    return listByNormalizedName<SqliteTrack, Track>(*this,
        QStringLiteral("SELECT id FROM tracks WHERE normalizedName = :normalizedName AND official = 0"), name,
        QStringLiteral("Could not get tracks by name '%1'."));
}

JyxReference<Track> SqliteStore::newTrack()
{
    return JyxReference<Track>(newObject<SqliteTrack>());
}

void SqliteStore::setLayoutsRemovedWithTrack(int trackId, QList<int> const& layoutIds)
{
    // An empty list erases the entry for the track, so the map holds no empty lists from here.
    if (layoutIds.isEmpty())
        m_layoutsRemovedWithTrack.remove(trackId);
    else
        m_layoutsRemovedWithTrack.insert(trackId, layoutIds);
}

// ---- Track layouts ---------------------------------------------------------------------

QList<JyxReference<TrackLayout>> SqliteStore::getTrackLayouts()
{
    // Loads the values along with the ids, as getTracks does, so that going through all layouts
    // needs no statement per layout.
    return listLoadedObjects<SqliteTrackLayout, TrackLayout>(*this,
        QStringLiteral("SELECT id, %1 FROM trackLayouts WHERE removed = 0").arg(SqliteTrackLayout::COLUMNS),
        QStringLiteral("Could not get track layouts from store."));
}

QList<JyxReference<TrackLayout>> SqliteStore::getTrackLayoutsWithRemoved()
{
    // Fetches the ids alone; unlike in getTrackLayouts, the values are not loaded here.
    return listObjects<SqliteTrackLayout, TrackLayout>(
        *this, QStringLiteral("SELECT id FROM trackLayouts"), QStringLiteral("Could not get track layouts from store."));
}

QList<JyxReference<TrackLayout>> SqliteStore::getTrackLayoutsWithRuns()
{
    // One live run is enough for a layout to be listed. Runs without a layout put a NULL into the
    // inner result, which matches no id and so does no harm to the IN test. The parser type is not
    // looked at, so a layout listed here can be absent from getRunCountsByTrackLayout.
    return listObjects<SqliteTrackLayout, TrackLayout>(*this,
        QStringLiteral("SELECT id FROM trackLayouts WHERE removed = 0 AND id IN (SELECT DISTINCT trackLayoutId FROM "
                       "runs WHERE removed = 0)"),
        QStringLiteral("Could not get track layouts with runs from store."));
}

void SqliteStore::forgetLoadedLibraryRows()
{
    // Tracks and layouts are the two kinds that listLoadedObjects fills in bulk. The objects
    // themselves stay alive, so references held elsewhere remain valid; just their loaded data is
    // dropped.
    for (JyxMonitorableObject* const object : m_objects.liveObjects(TRACK)) {
        if (auto* const track = dynamic_cast<SqliteTrack*>(object))
            track->forgetData();
    }
    // The registry hands out the common base class, hence the cast before the layout's own method
    // can be called.
    for (JyxMonitorableObject* const object : m_objects.liveObjects(TRACK_LAYOUT)) {
        if (auto* const layout = dynamic_cast<SqliteTrackLayout*>(object))
            layout->forgetData();
    }
}

QHash<JyxReference<TrackLayout>, int> SqliteStore::getRunCountsByTrackLayout()
{
    // One grouped statement counts for all layouts at once. The restriction to live runs of the
    // valid parser types is the same as in the filter counts further down, so the figures of both
    // agree on which runs count.
    Query query = makeQuery(QStringLiteral("SELECT trackLayoutId, COUNT(*) FROM runs WHERE trackLayoutId IS NOT NULL "
                                           "AND removed = 0 AND parserType IN (%1) GROUP BY trackLayoutId")
                                .arg(getValidParserTypesAsString()));
    query.setErrorText(QStringLiteral("Could not count the runs of the track layouts."));
    query.exec();
    QHash<JyxReference<TrackLayout>, int> counts;
    while (query.next()) {
        int const id = query.value(0).toInt();
        // A negative id cannot name a row, so its group is skipped. A layout without counted runs
        // has no entry at all, and looking it up with value() gives 0.
        if (id >= 0)
            counts.insert(JyxReference<TrackLayout>(getObject<SqliteTrackLayout>(id)), query.value(1).toInt());
    }
    query.finish();
    return counts;
}

QList<JyxReference<TrackLayout>> SqliteStore::getOfficialTrackLayouts()
{
    // Official and user layouts are split by the flag official; each list holds live layouts
    // alone.
    return listObjects<SqliteTrackLayout, TrackLayout>(*this,
        QStringLiteral("SELECT id FROM trackLayouts WHERE removed = 0 AND official = 1"),
        QStringLiteral("Could not get official track layouts from store."));
}

QList<JyxReference<TrackLayout>> SqliteStore::getUserTrackLayouts()
{
    return listObjects<SqliteTrackLayout, TrackLayout>(*this,
        QStringLiteral("SELECT id FROM trackLayouts WHERE removed = 0 AND official = 0"),
        QStringLiteral("Could not get user track layouts from store."));
}

QList<JyxReference<TrackLayout>> SqliteStore::getTrackLayoutsByName(QString const& name)
{
    return listByNormalizedName<SqliteTrackLayout, TrackLayout>(*this,
        QStringLiteral("SELECT id FROM trackLayouts WHERE normalizedName = :normalizedName AND official = 0"), name,
        QStringLiteral("Could not get track layouts by name '%1'."));
}

QList<JyxReference<TrackLayout>> SqliteStore::getTrackLayoutsForParserType(ParserType parserType)
{
    SimulatorPlatform const platform = getSimulatorPlatformFromParserType(parserType);
    // For a parser type without a simulator platform the condition reads (simulatorPlatform =
    // :simulatorPlatform OR simulatorPlatform is NULL) AND removed = 0, so layouts with no
    // platform stored are offered too. The parentheses are needed: AND binds tighter than OR, and
    // without them a removed layout could pass through the first comparison.
    Query query = makeQuery(QStringLiteral("SELECT id FROM trackLayouts WHERE (simulatorPlatform = :simulatorPlatform "
                                           "%1) AND removed = 0")
                                .arg(platform == SIMULATOR_PLATFORM_NONE ? QStringLiteral("OR simulatorPlatform is NULL")
                                                                         : QString()));
    query.bindValue(QStringLiteral(":simulatorPlatform"), int(platform));
    // This text must be set before listObjects, which runs the query.
    query.setErrorText(QStringLiteral("Couldn't get track layouts by parser type %1.").arg(int(parserType)));
    return listObjects<SqliteTrackLayout, TrackLayout>(*this, query);
}

JyxReference<TrackLayout> SqliteStore::getTrackLayoutById(int id)
{
    return JyxReference<TrackLayout>(getObject<SqliteTrackLayout>(id));
}

JyxReference<TrackLayout> SqliteStore::getMostSimilarTrackLayout(JyxReference<TrackLayout> const& layout)
{
    // The base class's comparison has the first say, and the name is tried just when it finds
    // nothing. The null test has to come before getName below.
    JyxReference<TrackLayout> const found = Store::getMostSimilarTrackLayout(layout);
    if (found || !layout)
        return found;
    // This lookup considers layouts with official = 0, so an official layout can be found by the
    // base class alone.
    QList<JyxReference<TrackLayout>> const byName = getTrackLayoutsByName(layout->getName());
    return byName.isEmpty() ? JyxReference<TrackLayout>::null : byName.first();
}

bool SqliteStore::trackLayoutExists(JyxReference<TrackLayout> const& layout)
{
    // A null layout counts as existing, in contrast to vehicleExists and driverExists, which
    // answer false for null.
    return !layout || isOwnRow<SqliteTrackLayout>(this, layout);
}

JyxReference<SqliteTrackLayout> SqliteStore::newTrackLayoutObject(JyxReference<SqliteTrack> const& track)
{
    // A layout is created for a given track, so it goes through its own createObject and not
    // through newObject, which is called without an owner.
    JyxReference<SqliteTrackLayout> const layout
        = SqliteTrackLayout::createObject(JyxReference<SqliteStore>(this), track);
    // When no layout was created, the null reference goes straight back and nothing is entered in
    // the store.
    if (!layout)
        return layout;
    return enterNewObject(layout, true);
}

JyxReference<SqliteVideo> SqliteStore::newVideoObject(JyxReference<Run> const& run)
{
    // A video belongs to a run from its creation, so like a layout it is created with its owner
    // and then entered.
    return enterNewObject(SqliteVideo::createObject(JyxReference<SqliteStore>(this), run), true);
}

// ---- Vehicles ---------------------------------------------------------------------------

QList<JyxReference<Vehicle>> SqliteStore::getVehiclesWithRemoved()
{
    return listObjects<SqliteVehicle, Vehicle>(
        *this, QStringLiteral("SELECT id FROM vehicles"), QStringLiteral("Could not get vehicles."));
}

QList<JyxReference<Vehicle>> SqliteStore::getVehicles()
{
    return listObjects<SqliteVehicle, Vehicle>(
        *this, QStringLiteral("SELECT id FROM vehicles WHERE removed = 0"), QStringLiteral("Could not get vehicles."));
}

JyxReference<Vehicle> SqliteStore::newVehicle()
{
    return JyxReference<Vehicle>(newObject<SqliteVehicle>());
}

JyxReference<Vehicle> SqliteStore::getMostSimilarVehicle(JyxReference<Vehicle> const& vehicle)
{
    // The base class's match is preferred to an alternate name. The later step covers a vehicle
    // that is known in this store under another name than the one it carries in the other store.
    JyxReference<Vehicle> const found = Store::getMostSimilarVehicle(vehicle);
    if (found || !vehicle)
        return found;
    return findByAlternateName<SqliteVehicle, Vehicle>(*this,
        QStringLiteral("SELECT vehicleId FROM vehicleAlternateNames WHERE name = ?"), vehicle->getName(),
        QStringLiteral("Could not get vehicle similar to vehicle with name '%1'."));
}

bool SqliteStore::vehicleExists(JyxReference<Vehicle> const& vehicle)
{
    // Tests which store the object belongs to and does not query the table; a null vehicle gives
    // false.
    return isOwnRow<SqliteVehicle>(this, vehicle);
}

// ---- Drivers ----------------------------------------------------------------------------

QList<JyxReference<Driver>> SqliteStore::getDrivers()
{
    return listObjects<SqliteDriver, Driver>(
        *this, QStringLiteral("SELECT id FROM drivers WHERE removed = 0"), QStringLiteral("Could not get drivers."));
}

QList<JyxReference<Driver>> SqliteStore::getDriversWithRemoved()
{
    return listObjects<SqliteDriver, Driver>(
        *this, QStringLiteral("SELECT id FROM drivers"), QStringLiteral("Could not get drivers."));
}

QList<JyxReference<Driver>> SqliteStore::getDriversByName(QString const& name)
{
    // The name is compared in normalised form, so spellings that normalize maps to the same text
    // find the same drivers. More than one driver can match, hence a list.
    return listByNormalizedName<SqliteDriver, Driver>(*this,
        QStringLiteral("SELECT id FROM drivers WHERE normalizedName = :normalizedName"), name,
        QStringLiteral("Could not get driver with name '%1'."));
}

JyxReference<Driver> SqliteStore::newDriver()
{
    return JyxReference<Driver>(newObject<SqliteDriver>());
}

JyxReference<Driver> SqliteStore::getMostSimilarDriver(JyxReference<Driver> const& driver)
{
    // Works as for vehicles: the base class first, then the alternate names, with a null driver
    // returned as null before its name is read.
    JyxReference<Driver> const found = Store::getMostSimilarDriver(driver);
    if (found || !driver)
        return found;
    return findByAlternateName<SqliteDriver, Driver>(*this,
        QStringLiteral("SELECT driverId FROM driverAlternateNames WHERE name = ?"), driver->getName(),
        QStringLiteral("Could not get driver similar to driver with name '%1'."));
}

bool SqliteStore::driverExists(JyxReference<Driver> const& driver)
{
    return isOwnRow<SqliteDriver>(this, driver);
}

// ---- Run counts for the filters ---------------------------------------------------------

SqliteStore::Query SqliteStore::makeGetTDVWithCountSortedByNameQuery(QString const& mainTable,
    QString const& mainColumn, QString const& tableA, QString const& columnA, QStringList const& namesA,
    QString const& tableB, QString const& columnB, QStringList const& namesB, QString const& fallbackName,
    Qt::SortOrder order)
{
    // Only live runs of the parser types the run lists show are counted, so that a filter never
    // promises runs the browser hides. The names travel as bound values.
    QStringList conditions{QStringLiteral("runs.removed = 0"),
        QStringLiteral("runs.parserType IN (%1)").arg(getValidParserTypesAsString())};
    // Adds one condition to the shared list for each table that has chosen names. The suffix A or
    // B keeps the placeholders of the two tables apart within the one statement.
    auto nameCondition = [&conditions](QString const& table, QStringList const& names, QString const& suffix) {
        // No chosen names means no restriction. Going on would produce an empty IN list, which no
        // run could satisfy.
        if (names.isEmpty())
            return;
        // One placeholder is made per name: two names for table A give :secondaryNamesA0 and
        // :secondaryNamesA1.
        QStringList placeholders;
        for (int i = 0; i < names.size(); ++i)
            placeholders.append(QStringLiteral(":secondaryNames%1%2").arg(suffix).arg(i));
        // A run without an entry in the joined table has NULL as its name there, and IFNULL
        // replaces it with the fallback name. A filter that contains the fallback name therefore
        // selects the runs without a driver, for instance, while plain NULL would match nothing.
        conditions.append(QStringLiteral("IFNULL(%1.name, :secondaryUnknownName%2) IN (%3)")
                              .arg(table, suffix, placeholders.join(QStringLiteral(", "))));
    };
    nameCondition(tableA, namesA, QStringLiteral("A"));
    nameCondition(tableB, namesB, QStringLiteral("B"));

    // Each placeholder is filled once, left to right, so text already put in is never read again.
    QString const sql = QStringLiteral("SELECT %1.id, COUNT(runs.id) FROM runs LEFT JOIN %1 ON runs.%2 = %1.id "
                                       "LEFT JOIN %3 ON %3.id = runs.%4 LEFT JOIN %5 ON %5.id = runs.%6 "
                                       "WHERE %7 GROUP BY %1.id ORDER BY %1.normalizedName %8")
                            .arg(mainTable, mainColumn, tableA, columnA, tableB, columnB,
                                conditions.join(QStringLiteral(" AND ")),
                                order == Qt::AscendingOrder ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    // LEFT JOIN keeps runs that lack an entry in any of the three tables. Those without one in the
    // main table share the NULL id and form a single group, which countPairs turns into the pair
    // with the null reference. The three tables must differ, because the joins use no aliases and
    // a table joined twice would make its column names ambiguous.
    Query query = makeQuery(sql);
    // Mirrors nameCondition: same suffixes, same numbering and the same exit for an empty list. A
    // change to the placeholders on one side has to be made on the other, or values are bound to
    // names that the statement does not contain.
    auto bindNames = [&query, &fallbackName](QStringList const& names, QString const& suffix) {
        if (names.isEmpty())
            return;
        // The fallback name is bound once per table, since each condition has its own placeholder
        // for it.
        query.bindValue(QStringLiteral(":secondaryUnknownName%1").arg(suffix), fallbackName);
        for (int i = 0; i < names.size(); ++i)
            query.bindValue(QStringLiteral(":secondaryNames%1%2").arg(suffix).arg(i), names.at(i));
    };
    bindNames(namesA, QStringLiteral("A"));
    bindNames(namesB, QStringLiteral("B"));
    query.setErrorText(QStringLiteral("Couldn't get %1 with count from store.").arg(mainTable));
    // The query is returned prepared and bound but not yet run; countPairs runs it.
    return query;
}

QList<QPair<JyxReference<Vehicle>, int>> SqliteStore::getVehiclesWithCountSortedByName(
    QStringList const& trackLayoutNames, QStringList const& driverNames, QString const& fallbackName,
    Qt::SortOrder order)
{
    // The layout names go with trackLayouts as table A and the driver names with drivers as table
    // B. The arguments are strings and string lists throughout, so the compiler would not notice
    // if two of them were swapped.
    Query query = makeGetTDVWithCountSortedByNameQuery(QStringLiteral("vehicles"), QStringLiteral("vehicleId"),
        QStringLiteral("trackLayouts"), QStringLiteral("trackLayoutId"), trackLayoutNames, QStringLiteral("drivers"),
        QStringLiteral("driverId"), driverNames, fallbackName, order);
    return countPairs<SqliteVehicle, Vehicle>(*this, query);
}

QList<QPair<JyxReference<Driver>, int>> SqliteStore::getDriversWithCountSortedByName(
    QStringList const& trackLayoutNames, QStringList const& vehicleNames, QString const& fallbackName,
    Qt::SortOrder order)
{
    // Counts per driver, narrowed by layouts and vehicles. Drivers are not a filter on their own
    // list, so choosing one driver does not make the others vanish from it.
    Query query = makeGetTDVWithCountSortedByNameQuery(QStringLiteral("drivers"), QStringLiteral("driverId"),
        QStringLiteral("trackLayouts"), QStringLiteral("trackLayoutId"), trackLayoutNames, QStringLiteral("vehicles"),
        QStringLiteral("vehicleId"), vehicleNames, fallbackName, order);
    return countPairs<SqliteDriver, Driver>(*this, query);
}

QList<QPair<JyxReference<TrackLayout>, int>> SqliteStore::getTrackLayoutsWithCountSortedByName(
    QStringList const& driverNames, QStringList const& vehicleNames, QString const& fallbackName, Qt::SortOrder order)
{
    // Drivers are table A and vehicles table B here, matching the order of the parameters. Layouts
    // without a single run that passes the filters do not appear, because the statement starts
    // from runs.
    Query query = makeGetTDVWithCountSortedByNameQuery(QStringLiteral("trackLayouts"), QStringLiteral("trackLayoutId"),
        QStringLiteral("drivers"), QStringLiteral("driverId"), driverNames, QStringLiteral("vehicles"),
        QStringLiteral("vehicleId"), vehicleNames, fallbackName, order);
    return countPairs<SqliteTrackLayout, TrackLayout>(*this, query);
}

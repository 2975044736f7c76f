// Property queries of SqliteStore: the lookups of objects by a property value, the lists of runs
// and data rows without a property, and the bulk operations of the cloud sync.
//
// Bulk operations of the cloud sync on the property tables. Every value from outside (cloud ids,
// filter values, object ids) is bound as a parameter; only the table name, chosen from a fixed
// list by the object type, and the placeholders are written into the SQL text.

#include "model/foundation/Exception.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteData.h"
#include "store/rows/SqliteDriver.h"
#include "store/rows/SqliteInvitation.h"
#include "store/rows/SqliteRun.h"
#include "store/rows/SqliteShare.h"
#include "store/rows/SqliteTeam.h"
#include "store/rows/SqliteTrack.h"
#include "store/rows/SqliteTrackLayout.h"
#include "store/rows/SqliteVehicle.h"

namespace {

// Values bound in one statement at most; longer lists run in several statements.
int const MAX_BOUND_VALUES = 500;

QString propertyTableName(Store::ObjectType const& type)
{
    int const index = int(type);
    if (index < 0 || index >= SqliteStore::PROPERTY_TABLE_NAMES.size())
        throw StoreException(QStringLiteral("There is no property table for object type %1.").arg(index));
    return SqliteStore::PROPERTY_TABLE_NAMES.at(index);
}

QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QLatin1Char(','));
}

} // namespace

QList<int> SqliteStore::getIdsWithPropertyIn(
    Store::ObjectType const& type, WithProperties::PropertyKey const& key, QStringList const& values)
{
    QString const table = propertyTableName(type);
    // An empty list looks for the empty text, as an empty IN list of text literals would.
    QStringList const wanted = values.isEmpty() ? QStringList{QString(QLatin1String(""))} : values;
    QList<int> ids;
    for (int start = 0; start < wanted.size(); start += MAX_BOUND_VALUES) {
        QStringList const chunk = wanted.mid(start, MAX_BOUND_VALUES);
        Query query = makeQuery(QStringLiteral("SELECT objectId FROM %1 WHERE key = ? AND property IN (%2)")
                                    .arg(table, placeholders(chunk.size())));
        query.addBindValue(int(key));
        for (QString const& value : chunk)
            query.addBindValue(value);
        query.exec();
        while (query.next()) {
            bool isInt = false;
            int const id = query.value(0).toInt(&isInt);
            if (isInt)
                ids.append(id);
        }
    }
    return ids;
}

void SqliteStore::updatePropertiesForObjectsWithId(Store::ObjectType const& type,
    WithProperties::PropertyKey const& key, QVariant const& value, QList<int> const& ids, QVariant const& filterValue)
{
    QString const table = propertyTableName(type);
    for (int start = 0; start < ids.size(); start += MAX_BOUND_VALUES) {
        QList<int> const chunk = ids.mid(start, MAX_BOUND_VALUES);
        // Rows are found through the primary key (objectId, key): the "+" keeps the planner off the
        // (key, property) index, which would visit every row holding the filter value once per
        // chunk, and so make a large update quadratic.
        Query query = makeQuery(QStringLiteral("UPDATE %1 SET property = ? WHERE objectId IN (%2) AND key = ? AND "
                                               "+property = ?")
                                    .arg(table, placeholders(chunk.size())));
        query.addBindValue(value);
        for (int id : chunk)
            query.addBindValue(id);
        query.addBindValue(int(key));
        query.addBindValue(filterValue);
        query.exec();
    }
}

// ---- Lookups by property -----------------------------------------------------------------
//
// The searches read the property tables only: removed objects are found like the others until
// the purge at the next opening. Values compare as stored (the column has no affinity), so an
// integer never matches a text of the same digits.

namespace {

template <class Row, class Entity>
JyxReference<Entity> findWithProperty(SqliteStore& store, SqliteStore::Query query, WithProperties::PropertyKey key,
    QVariant const& value)
{
    query.bindValue(QStringLiteral(":key"), int(key));
    query.bindValue(QStringLiteral(":property"), value);
    query.exec();
    int id = 0;
    bool const found = query.next();
    if (found)
        id = query.value(0).toInt();
    query.finish();
    if (!found)
        return JyxReference<Entity>::null;
    return JyxReference<Entity>(store.getObject<Row>(id));
}

template <class Row, class Entity>
QList<JyxReference<Entity>> listWithProperty(SqliteStore& store, SqliteStore::Query query,
    WithProperties::PropertyKey key, QVariant const* value)
{
    query.bindValue(QStringLiteral(":key"), int(key));
    if (value)
        query.bindValue(QStringLiteral(":property"), *value);
    query.exec();
    QList<JyxReference<Entity>> result;
    while (query.next())
        result.append(JyxReference<Entity>(store.getObject<Row>(query.value(0).toInt())));
    query.finish();
    return result;
}

} // namespace

JyxReference<Data> SqliteStore::getDataWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    return findWithProperty<SqliteData, Data>(*this,
        makeCachedQuery(QStringLiteral("SELECT objectId FROM dataProperties WHERE key = :key AND property = :property")),
        key, value);
}

QList<JyxReference<Data>> SqliteStore::getDataWithoutProperty(WithProperties::PropertyKey const& key)
{
    return listWithProperty<SqliteData, Data>(*this,
        makeQuery(QStringLiteral("SELECT data.id as id FROM data LEFT JOIN dataproperties ON data.id = "
                                 "dataproperties.objectid AND dataproperties.key = :key WHERE dataproperties.key IS "
                                 "NULL OR dataproperties.property IS NULL OR dataproperties.property = ''")),
        key, nullptr);
}

RunList SqliteStore::getRunsWithoutProperty(WithProperties::PropertyKey const& key)
{
    return listWithProperty<SqliteRun, Run>(*this,
        makeQuery(QStringLiteral("SELECT runs.id as id FROM runs LEFT JOIN runproperties ON runs.id = "
                                 "runproperties.objectid AND runproperties.key = :key WHERE runproperties.key IS NULL "
                                 "OR runproperties.property IS NULL OR runproperties.property = ''")),
        key, nullptr);
}

RunList SqliteStore::getRunsWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    return listWithProperty<SqliteRun, Run>(*this,
        makeCachedQuery(QStringLiteral("SELECT objectId FROM runProperties WHERE key = :key AND property = :property")),
        key, &value);
}

JyxReference<Track> SqliteStore::getTrackWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    return findWithProperty<SqliteTrack, Track>(*this,
        makeQuery(QStringLiteral("SELECT objectId FROM trackProperties WHERE key = :key AND property = :property")), key,
        value);
}

JyxReference<Vehicle> SqliteStore::getVehicleWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    return findWithProperty<SqliteVehicle, Vehicle>(*this,
        makeCachedQuery(QStringLiteral("SELECT objectId FROM vehicleProperties WHERE key = :key AND property = :property")),
        key, value);
}

JyxReference<Driver> SqliteStore::getDriverWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    return findWithProperty<SqliteDriver, Driver>(*this,
        makeCachedQuery(QStringLiteral("SELECT objectId FROM DriverProperties WHERE key = :key AND property = :property")),
        key, value);
}

JyxReference<TrackLayout> SqliteStore::getTrackLayoutWithProperty(
    WithProperties::PropertyKey const& key, QVariant const& value)
{
    return findWithProperty<SqliteTrackLayout, TrackLayout>(*this,
        makeCachedQuery(
            QStringLiteral("SELECT objectId FROM TrackLayoutProperties WHERE key = :key AND property = :property")),
        key, value);
}

JyxReference<Share> SqliteStore::getShareWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    return findWithProperty<SqliteShare, Share>(*this,
        makeQuery(QStringLiteral("SELECT objectId FROM shareProperties WHERE key = :key AND property = :property")), key,
        value);
}

JyxReference<Team> SqliteStore::getTeamWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    return findWithProperty<SqliteTeam, Team>(*this,
        makeQuery(QStringLiteral("SELECT objectId FROM teamProperties WHERE key = :key AND property = :property")), key,
        value);
}

JyxReference<Invitation> SqliteStore::getInvitationWithProperty(
    WithProperties::PropertyKey const& key, QVariant const& value)
{
    return findWithProperty<SqliteInvitation, Invitation>(*this,
        makeQuery(QStringLiteral("SELECT objectId FROM invitationProperties WHERE key = :key AND property = :property")),
        key, value);
}

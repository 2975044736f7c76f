/*
 * Stores the synchronisation state of a row in two places: the time stamps in columns of the
 * entity's own table, and the dirty flag, unsyncable reason and unsyncable count as key and value
 * rows in a property table named after the object type. Most public methods only choose a column
 * or key and leave the work to the private read and write helpers; the two that change the count
 * run statements of their own. Monitors are called after the statement has run, so a monitor that
 * reads the value back gets the new one.
 */
#include "store/rows/SqliteSyncableObject.h"

SqliteStore::SyncableObject::SyncableObject(JyxReference<SqliteStore> const& store, int id)
    : Object(store, id)
{
}

SqliteStore::SyncableObject::~SyncableObject() = default;

// Table and column names cannot be bound as SQL parameters, so they are put into the text and only
// the id is bound; column must therefore be a fixed name from the code. A missing row, a NULL and
// a value that is not a number all give a null time.
QDateTime SqliteStore::SyncableObject::readTime(QString const& column) const
{
    Query query = getStore().execCachedWithId(
        QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(column, getTableName()), getId(),
        QStringLiteral("Could not get %1 for %2 object with id %3.").arg(column, getObjectTypeName()).arg(getId()));
    bool const found = query.next();
    // The value is copied out before finish() ends the result set, as it cannot be read from the
    // query afterwards.
    QVariant const value = found ? query.value(0) : QVariant();
    query.finish();
    if (!found)
        return QDateTime();
    bool isNumber = false;
    qint64 const milliseconds = value.toLongLong(&isNumber);
    // Both tests are needed: a typed null can convert to 0 with the flag set and would then read
    // as the start of 1970.
    if (value.isNull() || !isNumber)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(milliseconds);
}

QVariant SqliteStore::SyncableObject::timeColumnValue(QDateTime const& time)
{
    // The null keeps the integer type and is bound as SQL NULL, which readTime turns back into a
    // null time. One second past the start of 1970 UTC is stored as 1000.
    return time.isNull() ? QVariant(QVariant::LongLong) : QVariant(time.toMSecsSinceEpoch());
}

void SqliteStore::SyncableObject::writeTime(QString const& column, QDateTime const& time, Syncable::Fields field)
{
    Query query = getStore().makeCachedQuery(
        QStringLiteral("UPDATE %1 SET %2 = :%2 WHERE id = :id").arg(getTableName(), column));
    // The placeholder carries the column's name: for updatedOn the statement reads "SET updatedOn
    // = :updatedOn", so the name bound here must be built the same way.
    query.bindValue(QStringLiteral(":") + column, timeColumnValue(time));
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(
        QStringLiteral("Could not set %1 for %2 object with id %3.").arg(column, getObjectTypeName()).arg(getId()));
    query.exec();
    query.finish();
    callMonitors(QVariant(int(field)));
}

QDateTime SqliteStore::SyncableObject::getUpdatedOn() const
{
    return readTime(QStringLiteral("updatedOn"));
}

void SqliteStore::SyncableObject::setUpdatedOn(QDateTime const& time)
{
    writeTime(QStringLiteral("updatedOn"), time, Syncable::SYNC_UPDATED_ON);
}

QDateTime SqliteStore::SyncableObject::getCreatedOn() const
{
    return readTime(QStringLiteral("createdOn"));
}

void SqliteStore::SyncableObject::setCreatedOn(QDateTime const& time)
{
    writeTime(QStringLiteral("createdOn"), time, Syncable::SYNC_CREATED_ON);
}

// A missing row gives an invalid QVariant, which leaves the default to each getter: MODIFIED for
// the flag, an empty string for the reason and 0 for the count.
QVariant SqliteStore::SyncableObject::readBookkeeping(WithProperties::PropertyKey key) const
{
    Query query = getStore().makeCachedQuery(
        QStringLiteral("SELECT property FROM %1Properties WHERE objectId = :objectId AND key = :key")
            .arg(getObjectTypeName()));
    query.bindValue(QStringLiteral(":objectId"), getId());
    query.bindValue(QStringLiteral(":key"), int(key));
    query.exec();
    QVariant const value = query.next() ? query.value(QStringLiteral("property")) : QVariant();
    query.finish();
    return value;
}

// REPLACE covers both the first write and later ones, provided the property table has a unique key
// over objectId and key; without one, each call would add another row.
void SqliteStore::SyncableObject::writeBookkeeping(
    WithProperties::PropertyKey key, QVariant const& value, Syncable::Fields field)
{
    Query query = getStore().makeCachedQuery(
        QStringLiteral("REPLACE INTO %1Properties (key, objectId, property) VALUES (:key, :objectId, :property)")
            .arg(getObjectTypeName()));
    query.bindValue(QStringLiteral(":key"), int(key));
    query.bindValue(QStringLiteral(":objectId"), getId());
    query.bindValue(QStringLiteral(":property"), value);
    query.exec();
    query.finish();
    callMonitors(QVariant(int(field)));
}

WithDirtyFlag::DirtyFlag SqliteStore::SyncableObject::getDirtyFlag() const
{
    bool isInt = false;
    int const flag = readBookkeeping(WithProperties::DIRTY_FLAG).toInt(&isInt);
    // An object without a stored flag counts as modified, not as unchanged.
    return isInt ? static_cast<DirtyFlag>(flag) : WithDirtyFlag::MODIFIED;
}

void SqliteStore::SyncableObject::setDirtyFlag(DirtyFlag const& flag)
{
    writeBookkeeping(WithProperties::DIRTY_FLAG, int(flag), Syncable::SYNC_DIRTY_FLAG);
}

QString SqliteStore::SyncableObject::getUnsyncableReason() const
{
    return readBookkeeping(WithProperties::UNSYNCABLE_REASON).toString();
}

void SqliteStore::SyncableObject::setUnsyncableReason(QString const& reason)
{
    writeBookkeeping(WithProperties::UNSYNCABLE_REASON, reason, Syncable::SYNC_UNSYNCABLE_REASON);
}

int SqliteStore::SyncableObject::getUnsyncableCount() const
{
    bool isInt = false;
    int const count = readBookkeeping(WithProperties::UNSYNCABLE_COUNT).toInt(&isInt);
    return isInt ? count : 0;
}

// Deletes the row instead of storing 0. The getter reads a missing row as 0, and the next
// increment starts again at 1. Monitors are called even if there was no row to delete.
void SqliteStore::SyncableObject::clearUnsyncableCount()
{
    Query query = getStore().makeQuery(
        QStringLiteral("DELETE FROM %1Properties WHERE objectId = :objectId AND key = :key").arg(getObjectTypeName()));
    query.bindValue(QStringLiteral(":objectId"), getId());
    query.bindValue(QStringLiteral(":key"), int(WithProperties::UNSYNCABLE_COUNT));
    query.exec();
    callMonitors(QVariant(int(Syncable::SYNC_UNSYNCABLE_COUNT)));
}

// The database does the adding, so no count is read into the program and written back: the first
// call stores 0 + 1 = 1, and a stored 3 becomes 4. Monitors receive the field, not the new count.
void SqliteStore::SyncableObject::incrementUnsyncableCount()
{
    // One statement: a missing row counts as 0. Column order of the property tables: objectId,
    // key, property.
    Query query = getStore().makeQuery(
        QStringLiteral("INSERT OR REPLACE INTO %1Properties VALUES (:objectId, :key, COALESCE((SELECT property FROM "
                       "%1Properties WHERE objectId = :objectId AND key = :key), 0) + 1)")
            .arg(getObjectTypeName()));
    query.bindValue(QStringLiteral(":objectId"), getId());
    query.bindValue(QStringLiteral(":key"), int(WithProperties::UNSYNCABLE_COUNT));
    query.exec();
    callMonitors(QVariant(int(Syncable::SYNC_UNSYNCABLE_COUNT)));
}

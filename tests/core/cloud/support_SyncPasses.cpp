/*
 * Builds and inspects test rows: runs are made through the store, while their properties are read
 * and written by SQL straight on the property tables, not through the model objects' getters and
 * setters.
 */
#include "support_SyncPasses.h"

#include "model/entities/Run.h"

namespace pellwick::test {

JyxReference<SqliteStore> openUserStore(QString const& fileName)
{
    return SqliteStore::getStore(fileName, nullptr, true);
}

QList<int> addRuns(SqliteStore& store, int count)
{
    QList<int> ids;
    store.beginTransaction(QStringLiteral("addRuns"), 1);
    for (int i = 0; i < count; ++i)
        ids.append(store.newRun()->getId());
    store.commit(QStringLiteral("addRuns"), 1);
    // Runs made above are dropped from the cache, so later code fetches them from the database.
    store.clearCache();
    return ids;
}

QVariant rowProperty(SqliteStore& store, QString const& propertyTable, int id, int key)
{
    // A table name cannot be a bound parameter, so it is put into the text; id and key are bound.
    SqliteStore::Query query
        = store.makeQuery(QStringLiteral("SELECT property FROM %1 WHERE objectId = :id AND key = :key").arg(propertyTable));
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":key"), key);
    query.exec();
    return query.next() ? query.value(0) : QVariant();
}

void setRowProperty(SqliteStore& store, QString const& propertyTable, int id, int key, QVariant const& value)
{
    // REPLACE lets a test set a property whether or not the row already has one.
    SqliteStore::Query query = store.makeQuery(
        QStringLiteral("REPLACE INTO %1 (objectId, key, property) VALUES (:id, :key, :value)").arg(propertyTable));
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":key"), key);
    query.bindValue(QStringLiteral(":value"), value);
    query.exec();
}

} // namespace pellwick::test

/*
 * Keeps an object's alternate names as one row per name in a table whose own name and id column
 * are both built from the object type name. Names are normalized on the way in and returned as
 * stored, so the set read back can differ from the one passed in. One method replaces the whole
 * set, another adds a single name to it.
 */
#include "store/rows/SqliteSyncableObjectWithAlternateNames.h"

#include "store/engine/Savepoint.h"
#include "model/foundation/TextUtilities.h"

#include <QVariantList>

SqliteStore::SyncableObjectWithAlternateNames::SyncableObjectWithAlternateNames(
    JyxReference<SqliteStore> const& store, int id)
    : SyncableObject(store, id)
{
}

SqliteStore::SyncableObjectWithAlternateNames::~SyncableObjectWithAlternateNames() = default;

QSet<QString> SqliteStore::SyncableObjectWithAlternateNames::getAlternateNames() const
{
    QString const typeName = getObjectTypeName();
    Query query = getStore().execWithId(
        QStringLiteral("SELECT name FROM %1AlternateNames WHERE %1Id = ?").arg(typeName), getId(),
        QStringLiteral("Could not get alternate %1 names for object with id %2.").arg(typeName).arg(getId()));
    QSet<QString> names;
    while (query.next())
        names.insert(query.value(0).toString());
    return names;
}

void SqliteStore::SyncableObjectWithAlternateNames::setAlternateNames(QSet<QString> const& names)
{
    QString const typeName = getObjectTypeName();
    SqliteStore& store = getStore();
    // The savepoint ties the delete to the inserts, so that a failing insert does not cost the
    // object its former names.
    inSavepoint(store, QStringLiteral("SqliteSyncableObjectWithAlternateNames::setAlternateNames"), [&] {
        store.execWithId(QStringLiteral("DELETE FROM %1AlternateNames WHERE %1Id = ?").arg(typeName), getId(),
            QStringLiteral("Could not delete alternate %1 names for object with id %2.").arg(typeName).arg(getId()));
        // An empty set means clearing: the delete has already run, and this return leaves only the
        // lambda, not the savepoint call.
        if (names.isEmpty())
            return;
        // The two lists run in parallel, entry by entry, and must stay equally long: names a and b
        // on id 7 give the rows (a, 7) and (b, 7).
        QVariantList normalizedNames;
        QVariantList ids;
        for (QString const& name : names) {
            normalizedNames.append(normalize(name));
            ids.append(getId());
        }
        Query query = store.makeQuery(
            QStringLiteral("INSERT OR REPLACE INTO %1AlternateNames (name, %1Id) VALUES (?, ?)").arg(typeName));
        query.addBindValue(normalizedNames);
        query.addBindValue(ids);
        query.setErrorText(
            QStringLiteral("Could not set alternate %1 names on object with id %2.").arg(typeName).arg(getId()));
        query.execBatch();
    });
}

void SqliteStore::SyncableObjectWithAlternateNames::addAlternateName(QString const& name)
{
    QString const typeName = getObjectTypeName();
    Query query = getStore().makeQuery(
        QStringLiteral("INSERT OR REPLACE INTO %1AlternateNames (name, %1Id) VALUES (?, ?)").arg(typeName));
    // The name is normalized just as in setAlternateNames, so both ways in store the same form.
    query.addBindValue(normalize(name));
    query.addBindValue(getId());
    query.setErrorText(
        QStringLiteral("Could not add alternate %1 name '%2' to object with id %3.").arg(typeName, name).arg(getId()));
    query.exec();
}

// Bulk operations of the cloud sync on the property tables. Every value from outside (cloud ids,
// filter values, object ids) is bound as a parameter; only the table name, chosen from a fixed
// list by the object type, and the placeholders are written into the SQL text.

#include "model/foundation/Exception.h"
#include "store/engine/SqliteStore.h"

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
        Query query = makeQuery(QStringLiteral("UPDATE %1 SET property = ? WHERE key = ? AND property = ? AND objectId "
                                               "IN (%2)")
                                    .arg(table, placeholders(chunk.size())));
        query.addBindValue(value);
        query.addBindValue(int(key));
        query.addBindValue(filterValue);
        for (int id : chunk)
            query.addBindValue(id);
        query.exec();
    }
}

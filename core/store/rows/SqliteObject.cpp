/*
 * Loads, caches and writes the properties of one row, kept in a table named after the object's
 * type and selected by its id. getProperties fills m_properties when it is empty; setProperty
 * writes to the table first, then brings the copy up to date and tells the monitors. The type name
 * comes from a pure virtual method, so properties can be used only once the derived object is
 * constructed.
 */
#include "store/rows/SqliteObject.h"

SqliteStore::Object::Object(JyxReference<SqliteStore> const& store, int id)
    : Caching(store)
    , m_id(id)
{
    // The destructor touches the store: it runs on the store's thread.
    bindToThread(store->getOwningThread());
}

void SqliteStore::Object::monitoredObjectChanged(JyxReference<JyxMonitorableObject> const&)
{
}

SqliteStore::Object::~Object()
{
    m_properties.clear();
}

int SqliteStore::Object::getId() const
{
    return m_id;
}

SqliteStore::Query SqliteStore::Object::execWithId(QString const& sql) const
{
    return getStore().execWithId(sql, m_id, QString());
}

QMap<WithProperties::PropertyKey, QVariant> SqliteStore::Object::getProperties() const
{
    if (m_properties.isEmpty()) {
        QString const typeName = getObjectTypeName();
        // The table name is put into the text because SQL cannot bind names; the id is bound.
        Query query = getStore().execCachedWithId(
            QStringLiteral("SELECT key, property FROM %1Properties WHERE objectId = ?").arg(typeName), m_id,
            QStringLiteral("Could not get properties for %1 object with id %2.").arg(typeName).arg(m_id));
        QMap<WithProperties::PropertyKey, QVariant> loaded;
        while (query.next()) {
            bool isInt = false;
            int const key = query.value(0).toInt(&isInt);
            QVariant const value = query.value(1);
            // A key that is no integer cannot be a PropertyKey, so its row is skipped rather than
            // read as key 0.
            if (!isInt || value.isNull())
                continue;
            loaded.insert(static_cast<WithProperties::PropertyKey>(key), value);
        }
        query.finish();
        m_properties = loaded;
    }
    return m_properties;
}

void SqliteStore::Object::setProperty(WithProperties::PropertyKey key, QVariant const& value)
{
    // A failure below leaves the copy empty, so that the next read goes to the file.
    QMap<WithProperties::PropertyKey, QVariant> previous;
    // The swap empties m_properties before any SQL runs and keeps the old values at hand for the
    // successful case.
    previous.swap(m_properties);

    QString const typeName = getObjectTypeName();
    QString const errorText
        = QStringLiteral("Could not set property %1 on %3 object with id %4").arg(int(key)).arg(typeName).arg(m_id);
    if (value.isNull()) {
        Query query = getStore().makeCachedQuery(
            QStringLiteral("DELETE FROM %1Properties WHERE key = ? AND objectID = ?").arg(typeName));
        query.addBindValue(int(key));
        query.addBindValue(m_id);
        query.setErrorText(errorText);
        query.exec();
        query.finish();
    } else {
        Query query = getStore().makeCachedQuery(
            QStringLiteral("REPLACE INTO %1Properties (key, objectId, property) VALUES (:key, :objectId, :property)")
                .arg(typeName));
        query.bindValue(QStringLiteral(":key"), int(key));
        query.bindValue(QStringLiteral(":objectId"), m_id);
        query.bindValue(QStringLiteral(":property"), value);
        query.setErrorText(errorText);
        query.exec();
        query.finish();
    }

    // An empty copy stays empty: the next read loads every stored property, this one included.
    if (!previous.isEmpty()) {
        // Removing the only property leaves the map empty, which counts as not loaded, so the next
        // read queries the table again.
        if (value.isNull())
            previous.remove(key);
        else
            previous.insert(key, value);
        m_properties = previous;
    }
    // Sent after the copy is settled, so a monitor that calls getProperties in response sees the
    // new value.
    callMonitors(WithProperties::makeChangeValue(key, value.isNull() ? QVariant() : value));
}

void SqliteStore::Object::clearProperty(WithProperties::PropertyKey const& key)
{
    setProperty(key, QVariant());
}

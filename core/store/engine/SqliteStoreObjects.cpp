/*
 * Passes row watching and forgetting on to m_objects, the map that getObject and enterNewObject
 * fill, and tells the store's observers of new rows.
 */
#include "store/engine/SqliteStore.h"

#include "store/engine/SqliteStoreCaching.h"

void SqliteStore::startMonitoring(Caching* cache, Store::ObjectType type, int id)
{
    m_objects.startMonitoring(cache, type, id);
}

void SqliteStore::stopMonitoring(Caching* cache, Store::ObjectType type, int id)
{
    m_objects.stopMonitoring(cache, type, id);
}

// Ends only the listed watches of this type; an empty list changes nothing.
void SqliteStore::stopMonitoring(Caching* cache, Store::ObjectType type, QList<int> const& ids)
{
    for (int id : ids)
        m_objects.stopMonitoring(cache, type, id);
}

void SqliteStore::stopMonitoring(Caching* cache)
{
    m_objects.stopMonitoring(cache);
}

void SqliteStore::forgetObject(Store::ObjectType type, int id, JyxMonitorableObject const* object)
{
    m_objects.forget(type, id, object);
}

// Runs after enterNewObject has entered the row; does nothing while the cast gives null.
void SqliteStore::notifyObjectCreated()
{
    // The store's observers, once the store is an observable object.
    if (JyxMonitorableObject* const observable = dynamic_cast<JyxMonitorableObject*>(this))
        observable->callMonitors(QVariant());
}

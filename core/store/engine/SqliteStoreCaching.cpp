#include "store/engine/SqliteStoreCaching.h"

SqliteStore::Caching::Caching(JyxReference<SqliteStore> const& store)
    : m_store(store)
{
}

SqliteStore::Caching::~Caching()
{
    if (m_store) {
        m_store->stopMonitoring(this);
        // May destroy the store when this was the last object holding it.
        m_store.clear();
    }
}

void SqliteStore::Caching::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    monitoredObjectChanged(object);
}

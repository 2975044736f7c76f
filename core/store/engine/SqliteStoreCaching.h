#pragma once
// SqliteStore::Caching: the change-monitor base of every row object.
//
// A Caching holds a strong handle to its store, so a store lives as long as any of its row
// objects. Rows watch other rows by (type, id) through SqliteStore::startMonitoring and hear of
// their changes through monitoredObjectChanged (or by overriding one of the objectChanged
// slots). The destructor removes every registration of this cache and then lets the store go.
//
// The row class itself removes its entry from the store's identity map in its own destructor
// (SqliteStore::forgetObject with its type, id and this), before this base is destroyed.

#include "model/foundation/SimpleChangeMonitor.h"
#include "store/engine/SqliteStore.h"

class SqliteStore::Caching : public SimpleChangeMonitor
{
public:
    explicit Caching(JyxReference<SqliteStore> const& store);
    ~Caching() override;

    // Drops the change value and calls monitoredObjectChanged.
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;
    using SimpleChangeMonitor::objectChanged;
    virtual void monitoredObjectChanged(JyxReference<JyxMonitorableObject> const& object) = 0;

    SqliteStore& getStore() const { return *m_store; }
    JyxReference<SqliteStore> const& getStoreReference() const { return m_store; }

private:
    JyxReference<SqliteStore> m_store;
};

#pragma once
// ObjectCache: the bookkeeping behind SqliteStore's row objects.
//
//  - Identity maps, one per Store::ObjectType: row id to the live row object. Plain pointers
//    that hold no reference; a row object enters itself when it is built (through the store)
//    and leaves in its destructor (SqliteStore::forgetObject).
//  - Monitoring registrations: which change monitor (a row object's Caching part) watches which
//    (type, id), kept also while that row has no live object, so that the monitor is attached
//    to the object whenever it is built again.
//  - The recently-used cache: strong handles to the 512 objects handed out last.
//
// An object whose last handle is gone is being destroyed even while its destructor has not yet
// taken it out of the identity map; lookups treat it as absent, so nobody is handed a handle to
// it, and its later removal only takes out the entry that still points at it.
//
// The identity maps and registrations belong to the GUI thread and take no lock; only the
// recently-used cache has a mutex (see InsertOnlyCache).

#include "store/engine/internal/InsertOnlyCache.h"
#include "model/foundation/JyxMonitorableObject.h"
#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QPair>

class ChangeMonitor;

class ObjectCache
{
public:
    using Key = QPair<Store::ObjectType, int>;

    static int const RECENTLY_USED_CAPACITY = 512;
    static int const OBJECT_TYPE_COUNT = 12;

    ObjectCache();
    ObjectCache(ObjectCache const&) = delete;
    ObjectCache& operator=(ObjectCache const&) = delete;
    ~ObjectCache();

    // The live object of (type, id): null when there is none or when its last handle is gone.
    JyxMonitorableObject* findLive(Store::ObjectType type, int id) const;
    // Enters the object under (type, id), replacing any earlier entry.
    void enter(Store::ObjectType type, int id, JyxMonitorableObject* object);
    // Removes the entry of (type, id) if it points at this object.
    void forget(Store::ObjectType type, int id, JyxMonitorableObject const* object);
    // Attaches every monitor registered for (type, id), in registration order, to the object.
    void attachRegistered(Store::ObjectType type, int id, JyxMonitorableObject* object);
    // The live objects of a type (as findLive), in id order.
    QList<JyxMonitorableObject*> liveObjects(Store::ObjectType type) const;
    // Number of identity-map entries of a type.
    int countEntries(Store::ObjectType type) const;

    // Registrations.
    void startMonitoring(ChangeMonitor* monitor, Store::ObjectType type, int id);
    // Removes one registration of the monitor for (type, id) and then detaches the monitor from
    // the live object; a registration that was never made changes nothing.
    void stopMonitoring(ChangeMonitor* monitor, Store::ObjectType type, int id);
    // Removes every registration of the monitor.
    void stopMonitoring(ChangeMonitor* monitor);
    QList<Key> getRegistrations(ChangeMonitor* monitor) const;
    QList<ChangeMonitor*> getMonitors(Store::ObjectType type, int id) const;
    int countRegistrations() const { return m_byMonitor.size(); }

    // The recently-used cache.
    void remember(JyxReference<JyxObject> const& object) { m_recentlyUsed.insert(object); }
    // Empties the recently-used cache; the objects it alone held are destroyed on return.
    void clearRecentlyUsed() { m_recentlyUsed.clear(); }
    InsertOnlyCache<JyxReference<JyxObject>> const& getRecentlyUsed() const { return m_recentlyUsed; }

private:
    static bool isValidType(Store::ObjectType type) { return type >= 0 && type < OBJECT_TYPE_COUNT; }

    QMap<int, JyxMonitorableObject*> m_identityMaps[OBJECT_TYPE_COUNT];
    QMultiMap<ChangeMonitor*, Key> m_byMonitor;
    QMultiMap<Key, ChangeMonitor*> m_byObject;
    InsertOnlyCache<JyxReference<JyxObject>> m_recentlyUsed;
};

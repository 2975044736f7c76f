/*
 * Finds live row objects by type and id, and keeps change monitors attached to them as the objects
 * come and go. Registrations are held in two multi-maps, one by monitor and one by row, which must
 * change together. Starting or stopping a registration also updates the object if it is live; for
 * an object built later, attachRegistered does the attaching, as enter only records the pointer.
 */
#include "store/engine/ObjectCache.h"

#include "model/foundation/ChangeMonitor.h"

ObjectCache::ObjectCache()
    : m_recentlyUsed(RECENTLY_USED_CAPACITY)
{
}

ObjectCache::~ObjectCache() = default;

JyxMonitorableObject* ObjectCache::findLive(Store::ObjectType type, int id) const
{
    if (!isValidType(type))
        return nullptr;
    JyxMonitorableObject* const object = m_identityMaps[type].value(id, nullptr);
    // No handle left: the object is on its way out.
    if (!object || object->getReferenceCount() <= 0)
        return nullptr;
    return object;
}

void ObjectCache::enter(Store::ObjectType type, int id, JyxMonitorableObject* object)
{
    if (isValidType(type))
        m_identityMaps[type].insert(id, object);
}

void ObjectCache::forget(Store::ObjectType type, int id, JyxMonitorableObject const* object)
{
    if (!isValidType(type))
        return;
    auto const found = m_identityMaps[type].find(id);
    // The iterator is compared with end() before it is read, as the id may have no entry.
    if (found != m_identityMaps[type].end() && found.value() == object)
        m_identityMaps[type].erase(found);
}

void ObjectCache::attachRegistered(Store::ObjectType type, int id, JyxMonitorableObject* object)
{
    // A multi-map returns the values of a key newest first; attach in registration order.
    QList<ChangeMonitor*> const monitors = m_byObject.values(Key(type, id));
    for (auto it = monitors.crbegin(); it != monitors.crend(); ++it)
        object->addMonitor(*it);
}

QList<JyxMonitorableObject*> ObjectCache::liveObjects(Store::ObjectType type) const
{
    QList<JyxMonitorableObject*> live;
    if (!isValidType(type))
        return live;
    for (JyxMonitorableObject* const object : m_identityMaps[type]) {
        if (object && object->getReferenceCount() > 0)
            live.append(object);
    }
    return live;
}

int ObjectCache::countEntries(Store::ObjectType type) const
{
    // Counts objects whose last handle is gone too, so the number can exceed the size of
    // liveObjects().
    return isValidType(type) ? m_identityMaps[type].size() : 0;
}

void ObjectCache::startMonitoring(ChangeMonitor* monitor, Store::ObjectType type, int id)
{
    Key const key(type, id);
    // Multi-map inserts do not replace: registering the same pair twice leaves two entries in each
    // map, and each single stop removes one of them.
    m_byMonitor.insert(monitor, key);
    m_byObject.insert(key, monitor);
    // With no live object the registration simply waits in the maps.
    if (JyxMonitorableObject* const object = findLive(type, id))
        object->addMonitor(monitor);
}

void ObjectCache::stopMonitoring(ChangeMonitor* monitor, Store::ObjectType type, int id)
{
    Key const key(type, id);
    auto const byMonitor = m_byMonitor.find(monitor, key);
    if (byMonitor == m_byMonitor.end())
        return;
    m_byMonitor.erase(byMonitor);
    // Removes the mirror entry by key and value, so other monitors of the same row keep theirs.
    auto const byObject = m_byObject.find(key, monitor);
    if (byObject != m_byObject.end())
        m_byObject.erase(byObject);
    if (JyxMonitorableObject* const object = findLive(type, id))
        object->removeMonitor(monitor);
}

void ObjectCache::stopMonitoring(ChangeMonitor* monitor)
{
    // A copy of the keys, because each call below erases from m_byMonitor. A row registered twice
    // is listed twice, so both entries go.
    QList<Key> const keys = m_byMonitor.values(monitor);
    for (Key const& key : keys)
        stopMonitoring(monitor, key.first, key.second);
}

QList<ObjectCache::Key> ObjectCache::getRegistrations(ChangeMonitor* monitor) const
{
    return m_byMonitor.values(monitor);
}

QList<ChangeMonitor*> ObjectCache::getMonitors(Store::ObjectType type, int id) const
{
    // Newest registration first, the reverse of the order in which attachRegistered attaches.
    return m_byObject.values(Key(type, id));
}

#include "store/engine/ObjectCache.h"

#include "model/foundation/ChangeMonitor.h"

#include <algorithm>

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
    if (found != m_identityMaps[type].end() && found.value() == object)
        m_identityMaps[type].erase(found);
}

void ObjectCache::attachRegistered(Store::ObjectType type, int id, JyxMonitorableObject* object)
{
    QList<ChangeMonitor*> const monitors = m_byObject.value(packed(type, id));
    for (ChangeMonitor* monitor : monitors)
        object->addMonitor(monitor);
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
    return isValidType(type) ? m_identityMaps[type].size() : 0;
}

void ObjectCache::startMonitoring(ChangeMonitor* monitor, Store::ObjectType type, int id)
{
    quint64 const key = packed(type, id);
    ++m_byMonitor[monitor][key];
    m_byObject[key].append(monitor);
    ++m_registrationCount;
    if (JyxMonitorableObject* const object = findLive(type, id))
        object->addMonitor(monitor);
}

void ObjectCache::stopMonitoring(ChangeMonitor* monitor, Store::ObjectType type, int id)
{
    auto const byMonitor = m_byMonitor.find(monitor);
    if (byMonitor == m_byMonitor.end())
        return;
    quint64 const key = packed(type, id);
    auto const count = byMonitor->find(key);
    if (count == byMonitor->end())
        return;
    if (--count.value() == 0) {
        byMonitor->erase(count);
        if (byMonitor->isEmpty())
            m_byMonitor.erase(byMonitor);
    }
    --m_registrationCount;
    auto const byObject = m_byObject.find(key);
    if (byObject != m_byObject.end()) {
        // The newest registration goes first, as the monitor's newest attachment does.
        byObject->removeAt(byObject->lastIndexOf(monitor));
        if (byObject->isEmpty())
            m_byObject.erase(byObject);
    }
    if (JyxMonitorableObject* const object = findLive(type, id))
        object->removeMonitor(monitor);
}

void ObjectCache::stopMonitoring(ChangeMonitor* monitor)
{
    for (Key const& key : getRegistrations(monitor))
        stopMonitoring(monitor, key.first, key.second);
}

QList<ObjectCache::Key> ObjectCache::getRegistrations(ChangeMonitor* monitor) const
{
    QList<Key> keys;
    QHash<quint64, int> const registrations = m_byMonitor.value(monitor);
    for (auto it = registrations.cbegin(); it != registrations.cend(); ++it) {
        for (int i = 0; i < it.value(); ++i)
            keys.append(unpacked(it.key()));
    }
    return keys;
}

QList<ChangeMonitor*> ObjectCache::getMonitors(Store::ObjectType type, int id) const
{
    QList<ChangeMonitor*> monitors = m_byObject.value(packed(type, id));
    std::reverse(monitors.begin(), monitors.end());
    return monitors;
}

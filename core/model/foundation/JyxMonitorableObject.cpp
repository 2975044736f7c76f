#include "model/foundation/JyxMonitorableObject.h"

#include "model/foundation/ChangeMonitor.h"

#include <atomic>

namespace {

// Counts the attachments and detachments of monitors on any object, so that a delivery sees
// whether an observer changed its object's list of monitors (a change elsewhere only costs the
// delivery a search from the start of its list).
std::atomic<quint64> monitorListChanges{0};

// The entries that detachments have looked at (see detachSearchSteps), and the values told to
// monitors (see deliveryCount).
std::atomic<quint64> detachSteps{0};
std::atomic<quint64> deliveries{0};

// Removes one entry of the value, looking from both ends of the list at once: objects are let go
// of in the order they were made or in the reverse one, so an entry is mostly found near an end,
// and a monitor of thousands of objects (a run watching its laps) does not search its whole list
// for each of them. False when there is none.
template <class T> bool removeNearAnEnd(QList<T*>& list, T* value)
{
    int front = 0;
    int back = list.size() - 1;
    int found = -1;
    for (; front <= back && found < 0; ++front, --back) {
        if (list.at(front) == value)
            found = front;
        else if (list.at(back) == value)
            found = back;
    }
    detachSteps.fetch_add(quint64(2 * front), std::memory_order_relaxed);
    if (found < 0)
        return false;
    list.removeAt(found);
    return true;
}

} // namespace

JyxMonitorableObject::JyxMonitorableObject() = default;

JyxMonitorableObject::JyxMonitorableObject(JyxMonitorableObject const& other)
    : JyxObject(other)
{
}

JyxMonitorableObject& JyxMonitorableObject::operator=(JyxMonitorableObject const&)
{
    return *this;
}

JyxMonitorableObject::~JyxMonitorableObject()
{
    QList<ChangeMonitor*> const monitors = m_monitors;
    for (ChangeMonitor* monitor : monitors)
        removeNearAnEnd(monitor->m_monitored, this);
    m_monitors.clear();
    m_pending.clear();
}

quint64 JyxMonitorableObject::detachSearchSteps()
{
    return detachSteps.load(std::memory_order_relaxed);
}

quint64 JyxMonitorableObject::deliveryCount()
{
    return deliveries.load(std::memory_order_relaxed);
}

void JyxMonitorableObject::addMonitor(ChangeMonitor* monitor)
{
    monitorListChanges.fetch_add(1, std::memory_order_relaxed);
    m_monitors.append(monitor);
    monitor->m_monitored.append(this);
}

void JyxMonitorableObject::removeMonitor(ChangeMonitor* monitor)
{
    if (!removeNearAnEnd(m_monitors, monitor))
        return;
    monitorListChanges.fetch_add(1, std::memory_order_relaxed);
    removeNearAnEnd(monitor->m_monitored, this);
}

void JyxMonitorableObject::removeMonitor(QList<JyxMonitorableObject*>* monitored)
{
    for (ChangeMonitor* monitor : qAsConst(m_monitors)) {
        if (&monitor->m_monitored == monitored) {
            removeMonitor(monitor);
            return;
        }
    }
}

void JyxMonitorableObject::forgetMonitor(ChangeMonitor* monitor)
{
    monitorListChanges.fetch_add(1, std::memory_order_relaxed);
    removeNearAnEnd(m_monitors, monitor);
    // A new monitor may later be allocated at the same address: it has not been told anything.
    if (!m_monitors.contains(monitor))
        m_told.remove(monitor);
}

void JyxMonitorableObject::callMonitors(QVariant const& value)
{
    m_pending.enqueue(value);
    if (m_dispatching)
        return;

    // Holds the object for the length of the loop and ends the dispatch also when an observer
    // throws (the values still pending then stay queued for the next call). An object that no
    // handle holds yet (a setter called while the object is being built) is not deleted at the
    // end: its creator still owns it.
    struct Dispatch
    {
        JyxMonitorableObject* object;
        bool owned;
        explicit Dispatch(JyxMonitorableObject* o)
            : object(o)
            , owned(o->getReferenceCount() > 0)
        {
            object->m_dispatching = true;
            object->retain();
        }
        ~Dispatch()
        {
            object->m_dispatching = false;
            object->m_told.clear();
            if (object->release() && owned)
                delete object;
        }
    } const dispatch(this);
    JyxReference<JyxMonitorableObject> const self(this);

    while (!m_pending.isEmpty()) {
        QVariant const current = m_pending.dequeue();
        m_told.clear();
        // Each turn goes to the first monitor of the list not told yet. While no observer
        // attaches or detaches a monitor, every monitor before the one just told has been told,
        // so the search goes on after it (an object that many monitors watch is not searched
        // from the start for every one of them); after a change to a list it starts over.
        int index = 0;
        while (index < m_monitors.size()) {
            ChangeMonitor* const monitor = m_monitors.at(index);
            if (m_told.contains(monitor)) {
                ++index;
                continue;
            }
            m_told.insert(monitor);
            deliveries.fetch_add(1, std::memory_order_relaxed);
            quint64 const changes = monitorListChanges.load(std::memory_order_relaxed);
            monitor->objectChanged(self, current);
            index = monitorListChanges.load(std::memory_order_relaxed) == changes ? index + 1 : 0;
        }
    }
}

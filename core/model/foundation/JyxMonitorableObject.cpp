#include "model/foundation/JyxMonitorableObject.h"

#include "model/foundation/ChangeMonitor.h"

#include <atomic>

namespace {

// Counts the attachments and detachments of monitors on any object, so that a delivery sees
// whether an observer changed its object's list of monitors (a change elsewhere only costs the
// delivery a search from the start of its list).
std::atomic<quint64> monitorListChanges{0};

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
        monitor->m_monitored.removeOne(this);
    m_monitors.clear();
    m_pending.clear();
}

void JyxMonitorableObject::addMonitor(ChangeMonitor* monitor)
{
    monitorListChanges.fetch_add(1, std::memory_order_relaxed);
    m_monitors.append(monitor);
    monitor->m_monitored.append(this);
}

void JyxMonitorableObject::removeMonitor(ChangeMonitor* monitor)
{
    if (!m_monitors.removeOne(monitor))
        return;
    monitorListChanges.fetch_add(1, std::memory_order_relaxed);
    monitor->m_monitored.removeOne(this);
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
    m_monitors.removeOne(monitor);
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
            quint64 const changes = monitorListChanges.load(std::memory_order_relaxed);
            monitor->objectChanged(self, current);
            index = monitorListChanges.load(std::memory_order_relaxed) == changes ? index + 1 : 0;
        }
    }
}

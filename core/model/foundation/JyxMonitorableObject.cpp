#include "model/foundation/JyxMonitorableObject.h"

#include "model/foundation/ChangeMonitor.h"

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
    m_monitors.append(monitor);
    monitor->m_monitored.append(this);
}

void JyxMonitorableObject::removeMonitor(ChangeMonitor* monitor)
{
    if (!m_monitors.removeOne(monitor))
        return;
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
        for (;;) {
            ChangeMonitor* next = nullptr;
            for (ChangeMonitor* monitor : qAsConst(m_monitors)) {
                if (!m_told.contains(monitor)) {
                    next = monitor;
                    break;
                }
            }
            if (!next)
                break;
            m_told.insert(next);
            next->objectChanged(self, current);
        }
    }
}
